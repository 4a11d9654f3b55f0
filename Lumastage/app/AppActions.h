// The bridge through which the menus and the quit confirmation reach what only the main window owns.
#pragma once

#include <QObject>
#include <functional>

// One instance for the process, used on the GUI thread only. It stores, reads and notifies; nothing else.
// Actions capture the objects they act on; those that must not keep an object alive capture a QPointer.
class AppActions : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    // Answers whether the show is on disk afterwards: the quit confirmation must not quit after a failed or
    // cancelled save, while the menu item ignores the answer.
    using SaveAction = std::function<bool()>;
    using Query = std::function<bool()>;
    // Holds something back until the returned action lets it go.
    using Hold = std::function<Action()>;

    static AppActions &shared();

    // Every action store notifies, also when the same action is stored again; the previous action is
    // released.
    Action exportShow, importShow, exportCallsheet, exportDraaiboek, importDraaiboek,
        importDraaiboekFromServer, pushDraaiboekToServer, timerWindow, webDashboard, scheduledStart,
        serverSettings, addCue, verifyAllMedia, showOnboarding, checkForUpdates;
    SaveAction quickSave;
    Query hasUnsavedChanges;
    // Keeps an open or import whose file has been read from replacing the show while the quit question is
    // answered.
    Hold holdDocumentReads;

    template <typename Member, typename Value> void store(Member AppActions::*member, Value value)
    {
        this->*member = std::move(value);
        emit actionsChanged();
    }

    bool webDashboardIsRunning() const { return m_webDashboardIsRunning; }
    // Notifies only when the value differs from the stored one.
    void setWebDashboardIsRunning(bool running);
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    void setCanCheckForUpdates(bool canCheck);

    // Tests only: every action absent and both flags false, as at the first access.
    void resetForTesting();

signals:
    void actionsChanged();
    void webDashboardIsRunningChanged(bool running);
    void canCheckForUpdatesChanged(bool canCheck);

private:
    AppActions() = default;
    bool m_webDashboardIsRunning = false;
    bool m_canCheckForUpdates = false;
};
