// Brings the show's media files onto the playout servers' SMB shares: scan, copy, and copy on linking.
#pragma once

#include "SmbShare.h"
#include "SyncError.h"
#include "SyncFileStatus.h"
#include "model/Cue.h"
#include "model/Device.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SmbSession;

// Lives on the GUI thread, as does all its state. Every SMB and file operation runs on the manager's own
// worker thread, one at a time in the order asked, and reports back through queued calls; completions run
// on the GUI thread and are dropped when the manager goes first. A share counts as mounted once this
// manager has logged in to it (server, port, share, user); it then stays mounted for the manager's life.
class MediaSyncManager : public QObject {
    Q_OBJECT
public:
    explicit MediaSyncManager(QObject *parent = nullptr);
    // Stops a copy under way after its current block (its temporary file is removed, the file on the share
    // stays as it was) and waits for the worker.
    ~MediaSyncManager() override;

    const QList<SyncFileStatus> &syncItems() const { return m_syncItems; }
    // Stores a scan result for the list. Refused (false) while a sync runs: its rows stay in place until
    // it ends.
    bool setSyncItems(const QList<SyncFileStatus> &items);
    bool isSyncing() const { return m_isSyncing; }
    std::optional<QDateTime> lastSyncDate() const { return m_lastSyncDate; }

    // The share's address (without credentials) while it is mounted, else nothing.
    std::optional<QUrl> mountPoint(const Device &device) const;
    using MountCompletion =
        std::function<void(const std::optional<QUrl> &mountPoint, const std::optional<SyncError> &error)>;
    // Logs in to the device's share unless it is mounted; the password comes from the keychain.
    void mountShare(const Device &device, MountCompletion completion);
    // Where a media file of that name lies on the device's mounted share, else nothing.
    std::optional<QUrl> remoteURL(const QString &mediaName, const Device &device) const;

    // One row per media file of the show's Instart and Playlist cues on a CasparCG device with a share;
    // changes no published state. A share that is not mounted is logged in to first, with the login a sync
    // makes (which then stays); when that login fails, every row of the share is failed with its reason and
    // none counts as present.
    void scan(const QList<Cue> &cues, const QList<Device> &devices,
              std::function<void(const QList<SyncFileStatus> &)> completion);
    // Logs in to each share as the scan does, builds the rows again, publishes them, then copies every
    // missing file, replacing what is on the share; a share whose login fails gets nothing copied. Refused
    // (false, nothing happens) while a sync runs.
    bool sync(const QList<Cue> &cues, const QList<Device> &devices, std::function<void()> completion = {});

    static bool isAutoCopyTarget(const Device &device, const QUuid &targetDeviceID);
    // Copies a newly linked file into the device's share media folder unless a file of that name is there
    // already. Reports only through log lines; for the cue editor, with the first device of the hub's list
    // that passes isAutoCopyTarget for the cue's (or playlist clip's) target id.
    void autoCopy(const QString &path, const Device &device, std::function<void()> completion = {});

    // Time limit of one login to a share (scaled by the timer scale).
    static constexpr int mountTimeoutMs = 10000;

signals:
    // The whole list was replaced.
    void syncItemsChanged();
    // One row changed state in place (same position, same id).
    void syncItemChanged(const QUuid &id);
    void isSyncingChanged();
    void lastSyncDateChanged();
    // The keychain did not answer when a share's password was read; the login went ahead without it.
    void keychainNotAnswering();

private:
    struct PlannedFile;
    struct Credentials;
    struct WorkerLogins;

    QList<PlannedFile> planFiles(const QList<Cue> &cues, const QList<Device> &devices, bool forSync) const;
    std::optional<SyncError> shareError(const Device &device) const;
    // On the worker: waits for the keychain, which the GUI thread must never do.
    Credentials credentialsOnWorker(const Device &device, const SmbShare &share);
    // On the worker: logs in to the file's share unless it is mounted, with the device's user and password,
    // or as a guest when it has neither; whether a file is on a share is known only after this. One attempt
    // per share and run, kept in logins. The reason the login failed, else none.
    std::optional<SyncError> logInOnWorker(const PlannedFile &file, WorkerLogins &logins, int timeoutMs);
    void runOnWorker(std::function<void()> job);
    // From the worker: runs on the GUI thread later.
    void postToGui(std::function<void()> call);

    void setSyncing(bool syncing);
    void replaceRows(const QList<SyncFileStatus> &rows);
    void updateRow(const QUuid &id, const SyncState &state);
    void markMounted(const SmbShare &share);

    // Worker side.
    void syncOnWorker(QList<PlannedFile> files, std::function<void()> completion);
    void autoCopyOnWorker(const QString &path, const SmbShare &share, const Device &device,
                          std::function<void()> completion);

    QList<SyncFileStatus> m_syncItems;
    bool m_isSyncing = false;
    std::optional<QDateTime> m_lastSyncDate;
    // Mount keys of the shares the worker has logged in to, as it reported them.
    QSet<QString> m_mountedKeys;

    QThread m_thread;
    // Lives on the worker thread: queued jobs run in its event loop.
    std::unique_ptr<QObject> m_threadContext;
    // Used on the worker thread only.
    std::unique_ptr<SmbSession> m_session;
    std::atomic_bool m_stopping = false;
};
