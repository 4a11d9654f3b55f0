// Blocking file access to SMB shares through libsmbclient, for one worker thread: one login per share.
#pragma once

#include "SmbShare.h"
#include "SyncError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Every member blocks; call them from the thread that owns the session only (a libsmbclient context is not
// thread-safe). A "mount" is an authenticated connection to (server, port, share, user) that stays open
// until the session ends; paths are folders and a file name inside the share.
class SmbSession {
public:
    struct Credentials {
        QString user;
        QString password;
    };

    enum class Replace { allowed, never };

    struct CopyResult {
        enum class Outcome { copied, targetExists, failed, cancelled };
        Outcome outcome = Outcome::failed;
        // The system's text for a failure.
        QString error;
    };

    // (bytes copied, total bytes) after every block written.
    using Progress = std::function<void(qint64 copiedBytes, qint64 totalBytes)>;

    // One login: the credentials and the library context that uses them (public for the library's
    // login callback only).
    struct Mount;

    SmbSession();
    ~SmbSession();
    SmbSession(const SmbSession &) = delete;
    SmbSession &operator=(const SmbSession &) = delete;

    bool isMounted(const SmbShare &share) const;
    // Logs in to the share unless already mounted. Gives up with mountTimeout (deviceName) when the server
    // does not answer within timeoutMs, and with mountFailed and the system's text when it refuses.
    std::optional<SyncError> mount(const SmbShare &share, const Credentials &credentials,
                                   const QString &deviceName, int timeoutMs);

    // Whether something exists at the path; false when the share is not mounted.
    bool exists(const SmbShare &share, const QStringList &segments);
    // Creates each missing folder of the path; an existing folder is no error. The failure's text.
    std::optional<QString> makeFolders(const SmbShare &share, const QStringList &folder);
    // Copies a local file to folder/fileName on a mounted share. The bytes go to a temporary name in the
    // same folder, which replaces the target only once complete, so the target never holds a partial
    // copy; a failed or cancelled copy removes the temporary file and leaves the target as it was. With
    // Replace::never an existing target is left alone (targetExists).
    CopyResult copyFile(const QString &localPath, const SmbShare &share, const QStringList &folder,
                        const QString &fileName, Replace replace, const Progress &progress,
                        const std::atomic_bool &cancel);

private:
    Mount *mountFor(const SmbShare &share) const;

    QHash<QString, std::shared_ptr<Mount>> m_mounts;
};
