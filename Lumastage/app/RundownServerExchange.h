// The main window's exchange of the show's rundown with the rundown server: the import through the CMS
// script's list of shows (or directly, when the server offers no list) and the push.
#pragma once

#include "CMSShowEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class CueListViewModel;
class QNetworkAccessManager;

// Lives on the GUI thread; every operation returns at once and its outcome comes later through
// alertRequested. The server's address and secret are asked for afresh at every step, so an edit in the
// cloud panel counts from the next request on.
class RundownServerExchange : public QObject {
    Q_OBJECT
public:
    struct Sources {
        CueListViewModel *viewModel = nullptr;
        std::function<QString()> serverURL;
        std::function<QString()> pushSecret;
    };

    // The list request's limit (before timer scaling); the same as the rundown's own requests.
    static int showListTimeoutMs();

    explicit RundownServerExchange(Sources sources, QObject *parent = nullptr);

    bool isDraaiboekSyncing() const { return m_isDraaiboekSyncing; }
    // True while the show list is asked for and read; no spinner shows for it.
    bool isLoadingShowList() const { return m_isLoadingShowList; }
    const QList<CMSShowEntry> &cmsShowList() const { return m_cmsShowList; }

    // The menu's and the cloud panel's actions. One exchange of a kind runs at a time: an import asked for
    // while a list or an import is under way, or a push while one runs, waits for that one's outcome.
    void importDraaiboekFromServer();
    void pushDraaiboekToServer();
    // The picker's selection: the window closes the picker before calling it. Returns at once.
    void cmsPickerSelectAction(const QString &showID);

signals:
    void isDraaiboekSyncingChanged();
    // The show list is in: the window opens the picker over cmsShowList().
    void cmsPickerRequested();
    // The rundown-sync alert: its message and whether it reports success.
    void alertRequested(const QString &message, bool success);

private:
    // The guard both operations start with; false (and the alert raised) without an address.
    bool hasServerURL();
    void loadCMSShowList();
    // The parsed list, or none when it is unusable (then the rundown is imported directly).
    void showListArrived(const std::optional<QList<CMSShowEntry>> &shows);
    void importDirectly();
    void importCMSShow(const QString &showID);
    void setDraaiboekSyncing(bool syncing);

    Sources m_sources;
    QPointer<CueListViewModel> m_viewModel;
    QNetworkAccessManager *m_network = nullptr;
    bool m_isDraaiboekSyncing = false;
    bool m_isLoadingShowList = false;
    QList<CMSShowEntry> m_cmsShowList;
};
