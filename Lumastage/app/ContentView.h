// The main window: owner of the show model and its managers, leading from the language choice through the
// start screen to the main content.
#pragma once

#include "ShellDocuments.h"
#include "model/Cue.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppLanguage;
class CMSShowPickerView;
class CloudDashboardPanel;
class CueListViewModel;
class EngineClock;
class HidTransport;
class LanguagePickerView;
class EditCueWindowController;
class MediaSyncManager;
class MediaSyncView;
class OnboardingView;
class QDialog;
class QFrame;
class QMessageBox;
class QPushButton;
class QSettings;
class QStackedWidget;
class ReplaceCuePickerView;
class RundownServerExchange;
class ServerSettingsView;
class SmbPasswordStore;
class StreamDeckManager;
class TabBarView;
class TimerWindowController;
class WebDashboardControl;
class WelcomeView;
class WindowNotices;

// Everything lives on the GUI thread. The window is built once; stages and sheets are switched in place.
class ContentView : public QMainWindow {
    Q_OBJECT
public:
    enum class Stage { languagePicker, welcome, main };
    enum class MainTab { showOverzicht, looping, channelControl };

    // What the window is built from; the program passes the real ones, tests their own.
    struct Services {
        QSettings *settings = nullptr;
        EngineClock *clock = nullptr;
        std::shared_ptr<HidTransport> hidTransport;
        // Null: the shell's own show-file operations.
        std::function<std::unique_ptr<ShellDocuments>(CueListViewModel *)> makeDocuments;
        // Null: the program's HTTP dashboard server.
        std::function<WebDashboardControl *(CueListViewModel *, QObject *parent)> makeWebServer;
        // Null: the timer window controller the window owns.
        std::function<void(CueListViewModel *)> showTimerWindow;
        // Null: the cue editor window controller the window owns. The sync manager copies a source file
        // chosen in the editor to the server's share.
        std::function<void(const Cue &, CueListViewModel *, MediaSyncManager *,
                           std::function<void()> onDismiss)>
            showCueEditor;
    };

    explicit ContentView(Services services, QWidget *parent = nullptr);
    ~ContentView() override;

    Stage stage() const;
    MainTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(MainTab tab);
    // The widget that shows the selected tab; replaced on every switch so a tab starts afresh.
    QWidget *tabContent() const { return m_tabContent; }

    CueListViewModel *viewModel() const { return m_viewModel; }
    ShellDocuments &documents() const { return *m_documents; }
    WebDashboardControl *webServer() const { return m_webServer; }
    StreamDeckManager *streamDeckManager() const { return m_streamDeckManager; }
    MediaSyncManager *mediaSyncManager() const { return m_mediaSyncManager; }
    LanguagePickerView *languagePicker() const { return m_languagePicker; }
    WelcomeView *welcomeView() const { return m_welcomeView; }
    WindowNotices *notices() const { return m_notices; }

    bool showingServerSettings() const { return m_showingServerSettings; }
    // The device settings sheet while it is shown, else nullptr.
    ServerSettingsView *serverSettingsView() const;
    SmbPasswordStore *smbPasswords() const { return m_smbPasswords; }
    bool showingSchedulePopover() const { return m_showingSchedulePopover; }
    bool showingOnboarding() const { return m_showingOnboarding; }
    OnboardingView *onboardingView() const { return m_onboardingSheet; }
    bool showingReplacePicker() const { return m_showingReplacePicker; }
    ReplaceCuePickerView *replacePicker() const { return m_replacePicker; }
    // Opens the replace-cue picker for the cue with this id (not the one on air).
    void showReplacePicker(const QUuid &targetCueID);
    bool showingMediaSync() const { return m_showingMediaSync; }
    // The media sync sheet while it is shown, else nullptr.
    MediaSyncView *mediaSyncView() const;
    bool showingCloudPushPopover() const { return m_showingCloudPushPopover; }
    // The cloud popover's panel, built with the main content.
    CloudDashboardPanel *cloudDashboardPanel() const { return m_cloudPanel; }
    RundownServerExchange *rundownExchange() const { return m_rundownExchange; }
    bool isDraaiboekSyncing() const;
    bool showingCMSPicker() const { return m_showingCMSPicker; }
    // The rundown server's show picker while it is shown, else nullptr.
    CMSShowPickerView *cmsPicker() const;
    const std::optional<Cue> &editingCue() const { return m_editingCue; }
    // The overview's edit callback: hands the cue to the editor window.
    void editCueAction(const Cue &cue);

    // A file named on the command line: opened as the start screen's Open Project opens a file, as soon as
    // the start screen is up (after the language choice when that is still pending). Relative to the folder
    // the program was started in.
    void openFileAtLaunch(const QString &path);

    // Asked before the window closes; false keeps it open. Null: it closes.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

signals:
    // Once, when the main content is first on screen and the menu actions are installed.
    void mainContentShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void languagePickerDone();
    void openPendingFile();
    void closeWelcome();
    void showMainContent();
    QWidget *buildMainContent();
    void retranslate();
    void setupAppActions();
    void setShowingServerSettings(bool showing);
    // The alert raised when the Stream Deck may not be opened.
    void showInputMonitoringAlert();
    void setShowingSchedulePopover(bool showing);
    void setShowingOnboarding(bool showing);
    void setShowingMediaSync(bool showing);
    void setShowingCloudPushPopover(bool showing);
    // The popover and its panel, built once: the panel must hear of a secret the keychain refuses at start.
    void buildCloudPushPopover();
    // Hangs the open popover above the cloud button, at whatever height its panel has now.
    void placeCloudPushPopover();
    void setShowingCMSPicker(bool showing);
    void showDraaiboekSyncAlert(const QString &message, bool success);
    void exportCallsheet();
    void exportDraaiboek();
    void importDraaiboek();
    void importDraaiboekFromServer();
    void pushDraaiboekToServer();

    Services m_services;
    AppLanguage &m_appLanguage;
    CueListViewModel *m_viewModel = nullptr;
    std::unique_ptr<ShellDocuments> m_documents;
    std::unique_ptr<TimerWindowController> m_timerWindowController;
    EditCueWindowController *m_editCueWindowController = nullptr;
    WebDashboardControl *m_webServer = nullptr;
    StreamDeckManager *m_streamDeckManager = nullptr;
    MediaSyncManager *m_mediaSyncManager = nullptr;
    // The sheet's passwords; kept by the window so a write typed just before the sheet closes is finished.
    SmbPasswordStore *m_smbPasswords = nullptr;

    QStackedWidget *m_stages = nullptr;
    WindowNotices *m_notices = nullptr;
    LanguagePickerView *m_languagePicker = nullptr;
    WelcomeView *m_welcomeView = nullptr;
    QWidget *m_mainContent = nullptr;
    QWidget *m_tabContent = nullptr;
    QList<QPushButton *> m_tabButtons;
    TabBarView *m_tabBar = nullptr;

    bool m_showingLanguagePicker = false;
    bool m_showWelcome = true;
    bool m_mainContentShownOnce = false;
    // The command line's file until the start screen can open it; absolute.
    QString m_pendingFile;
    MainTab m_selectedTab = MainTab::showOverzicht;
    std::optional<Cue> m_editingCue;
    bool m_showingServerSettings = false;
    bool m_showingSchedulePopover = false;
    bool m_showingOnboarding = false;
    bool m_showingMediaSync = false;
    bool m_showingCloudPushPopover = false;
    // One per presentation, deleted when it closes.
    QPointer<ServerSettingsView> m_serverSettingsSheet;
    QPointer<QMessageBox> m_inputMonitoringAlert;
    QFrame *m_schedulePopover = nullptr;
    OnboardingView *m_onboardingSheet = nullptr;
    bool m_showingReplacePicker = false;
    ReplaceCuePickerView *m_replacePicker = nullptr;
    QPointer<MediaSyncView> m_mediaSyncSheet;
    QFrame *m_cloudPushPopover = nullptr;
    CloudDashboardPanel *m_cloudPanel = nullptr;
    RundownServerExchange *m_rundownExchange = nullptr;
    bool m_showingCMSPicker = false;
    QPointer<CMSShowPickerView> m_cmsPicker;
    // The toolbar's cloud button, where the cloud popover hangs.
    QWidget *m_cloudButton = nullptr;
    std::function<bool()> m_closeGuard;
};
