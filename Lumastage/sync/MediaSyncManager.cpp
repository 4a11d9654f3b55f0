/*
 * Compares and copies the media files that cues play onto the SMB shares of CasparCG devices that
 * have a share path. Public calls run on the GUI thread and plan the files from cues and devices
 * there. The work is then queued onto one worker thread, where SmbSession logs in, tests presence
 * and copies. Results come back through postToGui, so rows, mounted keys and the syncing flag
 * change only on the GUI thread. scan reports each file's state; sync reports the states and then
 * copies the files that are missing; autoCopy puts one file onto one device without replacing
 * anything. m_stopping, set by the destructor, ends queued jobs and copies early.
 */
#include "MediaSyncManager.h"

#include "SmbSession.h"
#include "model/KeychainHelper.h"
#include "model/Log.h"
#include "model/ShareAddress.h"
#include "model/TimerScale.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Row texts shown to the user; sourceUnreachableText has the path appended to it.
const QString noLocalSourceText =
    QStringLiteral("Geen lokaal bronpad — koppel het bestand opnieuw aan de cue");
const QString sourceUnreachableText = QStringLiteral("Bronbestand niet bereikbaar: ");
const QString sourceNotFoundText = QStringLiteral("Bronbestand niet gevonden");

// What a media file's local source is.
enum class LocalSource {
    // The cue's linked file is this file's source.
    linked,
    // The cue has no linked file.
    notLinked,
    // The cue's linked file belongs to another clip of the same playlist.
    otherClip,
};

bool isEligible(const Device &device)
{
    // Only these devices take part in scans, syncs and auto-copies. Whether the share path parses
    // is checked later, by SmbShare::fromDevice.
    return device.deviceType == DeviceType::casparCG && !device.smbSharePath.isEmpty();
}

// A playlist cue links one local file for all its clips: it is the source of the clip that plays it (same
// file name, or the file name without its extension as the server names its media), of no other clip.
bool isClipOfFile(const QString &mediaName, const QString &localPath)
{
    // Example: a clip whose last component is INTRO matches the linked file /media/intro.mov on
    // the base name intro, case ignored. With /media/intro.final.mov the base name is intro.final,
    // so that clip does not match.
    const QString clip = lastPathComponent(mediaName);
    const QFileInfo file(localPath);
    return clip.compare(file.fileName(), Qt::CaseInsensitive) == 0 ||
           clip.compare(file.completeBaseName(), Qt::CaseInsensitive) == 0;
}

} // namespace

struct MediaSyncManager::Credentials {
    QString user;
    QString password;
};

// share is empty when the device's share path does not parse.
struct MediaSyncManager::PlannedFile {
    // Id, names and source of the row; its state is decided on the worker.
    SyncFileStatus row;
    Device device;
    std::optional<SmbShare> share;
    LocalSource localSource = LocalSource::linked;
    // Scan: the cue's linked file. Sync: the file to copy.
    QString localPath;
    // The name the presence test looks for on the share.
    QString mediaFileName;
};

// Made anew for each scan or sync, so credentials are read again on every run.
struct MediaSyncManager::WorkerLogins {
    // Read once per device and run: the keychain may keep its answer for seconds.
    QHash<QUuid, Credentials> credentials;
    // Each share's login in this run, by mount key: a refused login is not tried again for every file.
    QHash<QString, std::optional<SyncError>> outcomes;
};

MediaSyncManager::MediaSyncManager(QObject *parent)
    : QObject(parent), m_threadContext(std::make_unique<QObject>()), m_session(std::make_unique<SmbSession>())
{
    m_thread.setObjectName(QStringLiteral("MediaSync"));
    // Moving the context to the thread makes calls queued on it (runOnWorker) run on the worker.
    m_threadContext->moveToThread(&m_thread);
    m_thread.start();
}

MediaSyncManager::~MediaSyncManager()
{
    // m_stopping is set first so that a copy in progress and any jobs still queued end. The thread
    // is then joined before the context and session it uses are freed.
    m_stopping = true;
    m_thread.quit();
    m_thread.wait();
    m_threadContext.reset();
    m_session.reset();
}

bool MediaSyncManager::setSyncItems(const QList<SyncFileStatus> &items)
{
    // Refused during a sync, whose worker replaces the rows and then updates them by id.
    if (m_isSyncing)
        return false;
    replaceRows(items);
    return true;
}

std::optional<QUrl> MediaSyncManager::mountPoint(const Device &device) const
{
    const std::optional<SmbShare> share = SmbShare::fromDevice(device);
    // A share counts as mounted only after a mount succeeded and markMounted ran on the GUI
    // thread.
    if (!share || !m_mountedKeys.contains(share->mountKey()))
        return std::nullopt;
    return share->displayUrl(share->basePath);
}

std::optional<QUrl> MediaSyncManager::remoteURL(const QString &mediaName, const Device &device) const
{
    if (!mountPoint(device))
        return std::nullopt;
    // mountPoint returned a value, so fromDevice gave a share.
    const SmbShare share = *SmbShare::fromDevice(device);
    return share.displayUrl(share.mediaFolder(device.smbMediaSubfolder) +
                            QStringList{lastPathComponent(mediaName)});
}

std::optional<SyncError> MediaSyncManager::shareError(const Device &device) const
{
    // An empty path is reported before an unparsable one, and the password is stripped from the
    // path shown.
    if (device.smbSharePath.isEmpty())
        return SyncError::noShareConfigured(device.name);
    if (!SmbShare::fromDevice(device))
        return SyncError::invalidSharePath(ShareAddress::withoutPassword(device.smbSharePath));
    return std::nullopt;
}

// Runs on the worker. A keychain that does not answer is reported to the GUI, but the login goes
// on. If the keychain has no password or an empty one, the password from the share address is
// used.
MediaSyncManager::Credentials MediaSyncManager::credentialsOnWorker(const Device &device,
                                                                    const SmbShare &share)
{
    const KeychainHelper::Result stored =
        KeychainHelper::read(smbKeychainService(), smbKeychainAccount(device.id));
    if (!stored.answered)
        postToGui([this] { emit keychainNotAnswering(); });
    QString password = stored.value.value_or(QString());
    if (password.isEmpty())
        password = share.addressPassword;
    return {share.user, password};
}

std::optional<SyncError> MediaSyncManager::logInOnWorker(const PlannedFile &file, WorkerLogins &logins,
                                                         int timeoutMs)
{
    const SmbShare &share = *file.share;
    const QString key = share.mountKey();
    // A share already tried in this run returns its earlier outcome, so a refused login is tried
    // once per share and run.
    if (const auto tried = logins.outcomes.constFind(key); tried != logins.outcomes.constEnd())
        return tried.value();
    // A share the session already has mounted needs no login; this outcome is not recorded, so the
    // session is asked again for each file.
    if (m_session->isMounted(share))
        return std::nullopt;
    // Credentials are read once per device, even when several devices lead to the same share.
    if (!logins.credentials.contains(file.device.id))
        logins.credentials.insert(file.device.id, credentialsOnWorker(file.device, share));
    // Empty user and password: the library logs in as a guest, as for a copy.
    const Credentials credentials = logins.credentials.value(file.device.id);
    const std::optional<SyncError> error =
        m_session->mount(share, {credentials.user, credentials.password}, file.device.name, timeoutMs);
    logins.outcomes.insert(key, error);
    // The GUI learns of the mount only through markMounted, which mountPoint depends on.
    if (!error)
        postToGui([this, share] { markMounted(share); });
    return error;
}

// completion always runs on the GUI thread. It runs at once for a device that is already mounted
// or badly configured, and otherwise after the worker's attempt.
void MediaSyncManager::mountShare(const Device &device, MountCompletion completion)
{
    if (const std::optional<QUrl> mounted = mountPoint(device)) {
        completion(mounted, std::nullopt);
        return;
    }
    if (const std::optional<SyncError> error = shareError(device)) {
        completion(std::nullopt, error);
        return;
    }
    const SmbShare share = *SmbShare::fromDevice(device);
    const int timeoutMs = scaledMs(mountTimeoutMs);
    // The keychain may keep its answer for seconds: it is asked on the worker, never on the GUI thread.
    runOnWorker(
        [this, share, device, name = device.name, timeoutMs, completion = std::move(completion)] {
            // A share the session has mounted gets empty credentials, so the keychain is not read.
            const Credentials credentials =
                m_session->isMounted(share) ? Credentials{} : credentialsOnWorker(device, share);
            const std::optional<SyncError> error =
                m_session->mount(share, {credentials.user, credentials.password}, name, timeoutMs);
            postToGui([this, share, error, completion] {
                if (error) {
                    completion(std::nullopt, error);
                    return;
                }
                markMounted(share);
                completion(share.displayUrl(share.basePath), std::nullopt);
            });
        });
}

QList<MediaSyncManager::PlannedFile>
MediaSyncManager::planFiles(const QList<Cue> &cues, const QList<Device> &devices, bool forSync) const
{
    // Only the listed devices are used, and a missing or ineligible target gives no device.
    const auto eligibleDevice = [&](const std::optional<QUuid> &id) -> std::optional<Device> {
        if (!id)
            return std::nullopt;
        for (const Device &device : devices) {
            if (device.id == *id && isEligible(device))
                return device;
        }
        return std::nullopt;
    };

    QList<PlannedFile> files;
    for (const Cue &cue : cues) {
        struct MediaFile {
            QString mediaName;
            std::optional<QUuid> targetDeviceID;
            LocalSource localSource = LocalSource::linked;
        };
        QList<MediaFile> mediaFiles;
        const bool linked = !cue.localMediaPath.isEmpty();
        // Instart cues give one file. Playlist cues give one file per item, on the item's device
        // or else on the cue's. Other cue types give none.
        if (cue.cueType == CueType::instart) {
            mediaFiles.append(
                {cue.mediaName, cue.targetDeviceID, linked ? LocalSource::linked : LocalSource::notLinked});
        } else if (cue.cueType == CueType::playlist) {
            for (const MediaItem &item : cue.mediaItems) {
                const LocalSource source = !linked ? LocalSource::notLinked
                                           : isClipOfFile(item.mediaName, cue.localMediaPath)
                                               ? LocalSource::linked
                                               : LocalSource::otherClip;
                mediaFiles.append(
                    {item.mediaName, item.targetDeviceID ? item.targetDeviceID : cue.targetDeviceID, source});
            }
        }

        for (const MediaFile &mediaFile : mediaFiles) {
            if (mediaFile.mediaName.isEmpty())
                continue;
            const std::optional<Device> device = eligibleDevice(mediaFile.targetDeviceID);
            if (!device)
                continue;
            PlannedFile file;
            file.device = *device;
            file.share = SmbShare::fromDevice(*device);
            file.localSource = mediaFile.localSource;
            file.mediaFileName = lastPathComponent(mediaFile.mediaName);
            file.row.deviceID = device->id;
            file.row.deviceName = device->name;
            // A scan names every row after the media file and gives linked rows the cue's file as
            // their path. A sync names rows after the local file that will be copied. otherClip
            // rows have no local path in either case. Example: a playlist linked to /m/a.mov with
            // items a and b gives a the path /m/a.mov, while b is otherClip.
            if (file.localSource == LocalSource::otherClip ||
                (!forSync && file.localSource == LocalSource::notLinked)) {
                file.row.fileName = file.mediaFileName;
                file.row.sourceURL = QUrl::fromLocalFile(mediaFile.mediaName);
            } else if (!forSync) {
                file.localPath = cue.localMediaPath;
                file.row.fileName = file.mediaFileName;
                file.row.sourceURL = QUrl::fromLocalFile(file.localPath);
            } else {
                // Without a linked file the media name itself is tried as the source path.
                file.localPath = linked ? cue.localMediaPath : mediaFile.mediaName;
                file.row.fileName = QFileInfo(file.localPath).fileName();
                file.row.sourceURL = QUrl::fromLocalFile(file.localPath);
            }
            files.append(file);
        }
    }
    return files;
}

void MediaSyncManager::scan(const QList<Cue> &cues, const QList<Device> &devices,
                            std::function<void(const QList<SyncFileStatus> &)> completion)
{
    // Planned on the GUI thread; the worker gets its own copy of the list.
    QList<PlannedFile> files = planFiles(cues, devices, false);
    const int timeoutMs = scaledMs(mountTimeoutMs);
    runOnWorker([this, files = std::move(files), timeoutMs, completion = std::move(completion)]() mutable {
        // A share that is not mounted yet is logged in to first, with the login a sync makes, so that the
        // scan can tell which files are there (also right after the program started).
        WorkerLogins logins;
        QList<SyncFileStatus> rows;
        for (PlannedFile &file : files) {
            SyncFileStatus row = file.row;
            std::optional<SyncError> loginError;
            // A file whose share did not parse gets no login and no presence test, and falls
            // through to the local checks.
            if (file.share) {
                const bool firstAttempt = !logins.outcomes.contains(file.share->mountKey());
                loginError = logInOnWorker(file, logins, timeoutMs);
                // Only the first failure per share is logged, not one per file.
                if (firstAttempt && loginError)
                    postToGui([name = file.device.name, error = *loginError] {
                        logLine(QStringLiteral("Media sync: the scan could not log in to ") + name +
                                QStringLiteral(": ") + error.description());
                    });
            }
            const QStringList remote = file.share ? file.share->mediaFolder(file.device.smbMediaSubfolder) +
                                                        QStringList{file.mediaFileName}
                                                  : QStringList();
            if (loginError) {
                // Whether the file is on the share cannot be known: the row says why.
                row.state = SyncState::failed(loginError->description());
            } else if (file.share && isPlainFileName(file.mediaFileName) &&
                       m_session->exists(*file.share, remote)) {
                row.state = SyncState::alreadyPresent();
                row.sourceURL = file.share->displayUrl(remote);
            } else if (file.localSource != LocalSource::linked) {
                row.state = SyncState::failed(noLocalSourceText);
            } else if (QFileInfo::exists(file.localPath)) {
                row.state = SyncState::missing();
            } else {
                row.state = SyncState::failed(sourceUnreachableText + file.localPath);
            }
            rows.append(row);
        }
        // The rows are handed over on the GUI thread, all at once.
        postToGui([rows, completion] { completion(rows); });
    });
}

bool MediaSyncManager::sync(const QList<Cue> &cues, const QList<Device> &devices,
                            std::function<void()> completion)
{
    // Refused while a sync runs. Otherwise the rows are cleared and syncing is set before any work
    // starts.
    if (m_isSyncing)
        return false;
    setSyncing(true);
    replaceRows({});

    const bool anyEligible = std::any_of(devices.begin(), devices.end(), isEligible);
    // With no eligible device at all the sync ends at once, including its completion, and still
    // returns true.
    if (!anyEligible) {
        setSyncing(false);
        if (completion)
            completion();
        return true;
    }

    QList<PlannedFile> files = planFiles(cues, devices, true);
    runOnWorker([this, files = std::move(files), completion = std::move(completion)]() mutable {
        syncOnWorker(std::move(files), std::move(completion));
    });
    return true;
}

// Runs in two passes. The first decides every row's state and publishes all rows together; the
// second copies only the rows that are missing and reports each one by id.
void MediaSyncManager::syncOnWorker(QList<PlannedFile> files, std::function<void()> completion)
{
    const auto presentOnShare = [this](const PlannedFile &file) {
        return file.share && isPlainFileName(file.mediaFileName) &&
               m_session->exists(*file.share, file.share->mediaFolder(file.device.smbMediaSubfolder) +
                                                  QStringList{file.mediaFileName});
    };

    // What is on a share is known only once logged in: a share not yet logged in would read empty, and its
    // files would be copied over the ones the server may be playing.
    const int timeoutMs = scaledMs(mountTimeoutMs);
    WorkerLogins logins;
    QList<SyncFileStatus> rows;
    for (PlannedFile &file : files) {
        SyncFileStatus &row = file.row;
        const std::optional<SyncError> loginError =
            file.share ? logInOnWorker(file, logins, timeoutMs) : std::nullopt;
        // otherClip is tested before the local file because such a file has no local path to test.
        // A sync with no linked file tries the media name itself as the local path.
        if (loginError)
            row.state = SyncState::failed(loginError->description());
        else if (file.localSource == LocalSource::otherClip)
            row.state =
                presentOnShare(file) ? SyncState::alreadyPresent() : SyncState::failed(noLocalSourceText);
        else if (!QFileInfo::exists(file.localPath))
            row.state = SyncState::failed(sourceNotFoundText);
        else if (presentOnShare(file))
            row.state = SyncState::alreadyPresent();
        else
            row.state = SyncState::missing();
        rows.append(row);
    }
    // The queued calls run in order, so the GUI holds every row before updateRow looks one up by
    // id.
    postToGui([this, rows] { replaceRows(rows); });

    for (const PlannedFile &file : std::as_const(files)) {
        // On stop the worker returns between files, and no completion is posted.
        if (m_stopping)
            return;
        if (file.row.state.kind != SyncState::Case::missing)
            continue;
        const QUuid id = file.row.id;
        const auto report = [this, id](const SyncState &state) {
            postToGui([this, id, state] { updateRow(id, state); });
        };

        if (!file.share) {
            report(SyncState::failed(
                SyncError::invalidSharePath(ShareAddress::withoutPassword(file.device.smbSharePath))
                    .description()));
            continue;
        }
        const SmbShare &share = *file.share;
        // The row's name is the local file's name, which is the name the copy writes to, so it is
        // this name that is tested.
        if (!isPlainFileName(file.row.fileName)) {
            report(SyncState::failed(SyncError::invalidSharePath(file.row.fileName).description()));
            continue;
        }
        report(SyncState::copying(0));
        const QStringList folder = share.mediaFolder(file.device.smbMediaSubfolder);
        if (const std::optional<QString> error = m_session->makeFolders(share, folder)) {
            report(SyncState::failed(*error));
            continue;
        }
        int reportedPercent = 0;
        // Reports only when the whole percentage rises and stays below 100; done() reports the
        // end. Example: 250 of 1000 bytes gives 25, which is sent only if above the last percent
        // reported. A total of 0 counts as 100, so nothing is sent and nothing is divided by zero.
        const auto progress = [&](qint64 copiedBytes, qint64 totalBytes) {
            const int percent = totalBytes > 0 ? int(copiedBytes * 100 / totalBytes) : 100;
            if (percent > reportedPercent && percent < 100) {
                reportedPercent = percent;
                report(SyncState::copying(double(copiedBytes) / double(totalBytes)));
            }
        };
        const SmbSession::CopyResult result =
            m_session->copyFile(file.localPath, share, folder, file.row.fileName,
                                SmbSession::Replace::allowed, progress, m_stopping);
        switch (result.outcome) {
        case SmbSession::CopyResult::Outcome::copied:
            report(SyncState::done());
            break;
        // A cancelled copy ends the run without completion.
        case SmbSession::CopyResult::Outcome::cancelled:
            return;
        case SmbSession::CopyResult::Outcome::targetExists:
        case SmbSession::CopyResult::Outcome::failed:
            report(SyncState::failed(result.error));
            break;
        }
    }

    // The sync date is set even when some files failed.
    postToGui([this, completion] {
        setSyncing(false);
        m_lastSyncDate = QDateTime::currentDateTime();
        emit lastSyncDateChanged();
        if (completion)
            completion();
    });
}

bool MediaSyncManager::isAutoCopyTarget(const Device &device, const QUuid &targetDeviceID)
{
    return device.id == targetDeviceID && isEligible(device);
}

void MediaSyncManager::autoCopy(const QString &path, const Device &device, std::function<void()> completion)
{
    const auto finish = [completion] {
        if (completion)
            completion();
    };
    // A path that is empty or missing ends at once with completion only.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        finish();
        return;
    }
    // The mount goes from the GUI to the worker and back; the copy then runs on the worker again.
    mountShare(device, [this, path, device, finish](const std::optional<QUrl> &,
                                                    const std::optional<SyncError> &error) {
        if (error) {
            logLine(QStringLiteral("Auto-copy mount failed: ") + error->description());
            finish();
            return;
        }
        // The mount succeeded, so the device's share path parsed.
        const SmbShare share = *SmbShare::fromDevice(device);
        runOnWorker([this, path, share, device, finish] { autoCopyOnWorker(path, share, device, finish); });
    });
}

void MediaSyncManager::autoCopyOnWorker(const QString &path, const SmbShare &share, const Device &device,
                                        std::function<void()> completion)
{
    // The log line and completion run on the GUI thread; an empty line logs nothing.
    const auto finish = [this, completion](const QString &line) {
        postToGui([line, completion] {
            if (!line.isEmpty())
                logLine(line);
            if (completion)
                completion();
        });
    };
    const QString fileName = QFileInfo(path).fileName();
    const QStringList folder = share.mediaFolder(device.smbMediaSubfolder);
    if (const std::optional<QString> error = m_session->makeFolders(share, folder)) {
        finish(QStringLiteral("Auto-copy failed: ") + *error);
        return;
    }
    if (!isPlainFileName(fileName)) {
        finish(QStringLiteral("Auto-copy failed: ") + SyncError::invalidSharePath(fileName).description());
        return;
    }
    const SmbSession::CopyResult result =
        m_session->copyFile(path, share, folder, fileName, SmbSession::Replace::never, {}, m_stopping);
    switch (result.outcome) {
    case SmbSession::CopyResult::Outcome::copied:
        finish(QStringLiteral("Auto-copied ") + fileName + QStringLiteral(" → ") + device.name);
        break;
    case SmbSession::CopyResult::Outcome::failed:
        finish(QStringLiteral("Auto-copy failed: ") + result.error);
        break;
    case SmbSession::CopyResult::Outcome::targetExists:
        finish({});
        break;
    // A cancelled copy posts no completion.
    case SmbSession::CopyResult::Outcome::cancelled:
        break;
    }
}

void MediaSyncManager::runOnWorker(std::function<void()> job)
{
    // A job still queued when stopping begins is dropped without running.
    QMetaObject::invokeMethod(
        m_threadContext.get(),
        [this, job = std::move(job)] {
            if (!m_stopping)
                job();
        },
        Qt::QueuedConnection);
}

void MediaSyncManager::postToGui(std::function<void()> call)
{
    // The destructor joins the worker before this object goes, and calls still queued then are dropped
    // with it.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void MediaSyncManager::setSyncing(bool syncing)
{
    // isSyncingChanged is sent only on a change.
    if (m_isSyncing == syncing)
        return;
    m_isSyncing = syncing;
    emit isSyncingChanged();
}

void MediaSyncManager::replaceRows(const QList<SyncFileStatus> &rows)
{
    m_syncItems = rows;
    emit syncItemsChanged();
}

void MediaSyncManager::updateRow(const QUuid &id, const SyncState &state)
{
    // An id that is not among the rows is ignored.
    for (SyncFileStatus &row : m_syncItems) {
        if (row.id == id) {
            row.state = state;
            emit syncItemChanged(id);
            return;
        }
    }
}

void MediaSyncManager::markMounted(const SmbShare &share)
{
    m_mountedKeys.insert(share.mountKey());
}
