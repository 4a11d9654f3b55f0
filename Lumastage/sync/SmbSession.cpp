#include "SmbSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// This build of libsmbclient keeps process-wide state (its loadparm and temporary memory stack) without
// locks, and its thread hooks are not exported: only one thread may be inside the library at a time.
std::mutex &libraryLock()
{
    static std::mutex lock;
    return lock;
}

// Large blocks keep the share busy: each one goes out as few SMB2 writes as the server allows.
constexpr qsizetype copyBlockBytes = 8 * 1024 * 1024;

struct ContextDeleter {
    void operator()(SMBCCTX *context) const { smbc_free_context(context, 1); }
};
using ContextPointer = std::unique_ptr<SMBCCTX, ContextDeleter>;

void copyInto(char *buffer, int length, const QByteArray &value)
{
    if (length <= 0)
        return;
    const int count = std::min<int>(length - 1, int(value.size()));
    std::memcpy(buffer, value.constData(), size_t(count));
    buffer[count] = '\0';
}

QString systemText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

} // namespace

struct SmbSession::Mount {
    QByteArray host;
    QByteArray user;
    QByteArray password;
    ContextPointer context;

    ~Mount()
    {
        std::lock_guard guard(libraryLock());
        context.reset();
    }
};

namespace {

// The library asks for a login on every call; it only ever gets the one of the mount whose context it is,
// and nothing for another server (a referral elsewhere gets no password).
void provideCredentials(SMBCCTX *context, const char *server, const char * /*share*/, char * /*workgroup*/,
                        int /*workgroupLength*/, char *user, int userLength, char *password,
                        int passwordLength)
{
    const auto *mount = static_cast<const SmbSession::Mount *>(smbc_getOptionUserData(context));
    if (mount == nullptr || QByteArray(server).compare(mount->host, Qt::CaseInsensitive) != 0) {
        copyInto(user, userLength, {});
        copyInto(password, passwordLength, {});
        return;
    }
    copyInto(user, userLength, mount->user);
    copyInto(password, passwordLength, mount->password);
}

// timeoutMs 0 keeps the library's own limit for each request.
ContextPointer newContext(SmbSession::Mount *mount, int timeoutMs)
{
    ContextPointer context(smbc_new_context());
    if (!context)
        return {};
    SMBCCTX *raw = context.get();
    smbc_setDebug(raw, 0);
    smbc_setOptionUserData(raw, mount);
    smbc_setFunctionAuthDataWithContext(raw, provideCredentials);
    // A refused login must fail, never fall back to a guest or anonymous session.
    smbc_setOptionNoAutoAnonymousLogin(raw, true);
    smbc_setOptionUseKerberos(raw, false);
    smbc_setOptionProtocols(raw, "SMB2_02", nullptr);
    if (timeoutMs > 0)
        smbc_setTimeout(raw, timeoutMs);
    if (smbc_init_context(raw) == nullptr)
        return {};
    return context;
}

} // namespace

SmbSession::SmbSession() = default;

SmbSession::~SmbSession() = default;

SmbSession::Mount *SmbSession::mountFor(const SmbShare &share) const
{
    const auto found = m_mounts.constFind(share.mountKey());
    return found == m_mounts.constEnd() ? nullptr : found.value().get();
}

bool SmbSession::isMounted(const SmbShare &share) const
{
    return mountFor(share) != nullptr;
}

std::optional<SyncError> SmbSession::mount(const SmbShare &share, const Credentials &credentials,
                                           const QString &deviceName, int timeoutMs)
{
    if (isMounted(share))
        return std::nullopt;

    auto mount = std::make_shared<Mount>();
    mount->host = share.host.toUtf8();
    mount->user = credentials.user.toUtf8();
    mount->password = credentials.password.toUtf8();

    std::lock_guard guard(libraryLock());
    // The login is tried on a context of its own whose every wait ends at the mount's time limit; the
    // mount then keeps a context with the library's usual limits, so that a long write on a slow link is
    // not cut off by the shorter limit of the login.
    QElapsedTimer clock;
    clock.start();
    int failure = 0;
    {
        ContextPointer probe = newContext(mount.get(), timeoutMs);
        if (!probe)
            return SyncError::mountFailed(systemText(errno));
        errno = 0;
        SMBCFILE *folder = smbc_getFunctionOpendir(probe.get())(probe.get(), share.libraryUrl().append('/'));
        failure = errno;
        if (folder != nullptr) {
            smbc_getFunctionClosedir(probe.get())(probe.get(), folder);
            failure = 0;
        } else if (failure == 0) {
            failure = EIO;
        }
    }
    if (failure == ETIMEDOUT || (failure != 0 && clock.elapsed() >= timeoutMs))
        return SyncError::mountTimeout(deviceName);
    if (failure != 0)
        return SyncError::mountFailed(systemText(failure));

    mount->context = newContext(mount.get(), 0);
    if (!mount->context)
        return SyncError::mountFailed(systemText(errno));
    m_mounts.insert(share.mountKey(), mount);
    return std::nullopt;
}

bool SmbSession::exists(const SmbShare &share, const QStringList &segments)
{
    Mount *mount = mountFor(share);
    if (mount == nullptr)
        return false;
    std::lock_guard guard(libraryLock());
    SMBCCTX *context = mount->context.get();
    struct stat info {};
    return smbc_getFunctionStat(context)(context, share.libraryUrl(segments), &info) == 0;
}

std::optional<QString> SmbSession::makeFolders(const SmbShare &share, const QStringList &folder)
{
    Mount *mount = mountFor(share);
    if (mount == nullptr)
        return systemText(ENOTCONN);
    std::lock_guard guard(libraryLock());
    SMBCCTX *context = mount->context.get();
    QStringList path;
    for (const QString &segment : folder) {
        path.append(segment);
        const QByteArray url = share.libraryUrl(path);
        struct stat info {};
        if (smbc_getFunctionStat(context)(context, url, &info) == 0)
            continue;
        errno = 0;
        if (smbc_getFunctionMkdir(context)(context, url, 0755) != 0 && errno != EEXIST)
            return systemText(errno);
    }
    return std::nullopt;
}

SmbSession::CopyResult SmbSession::copyFile(const QString &localPath, const SmbShare &share,
                                            const QStringList &folder, const QString &fileName,
                                            Replace replace, const Progress &progress,
                                            const std::atomic_bool &cancel)
{
    using Outcome = CopyResult::Outcome;
    Mount *mount = mountFor(share);
    if (mount == nullptr)
        return {Outcome::failed, systemText(ENOTCONN)};

    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly))
        return {Outcome::failed, source.errorString()};
    const qint64 totalBytes = source.size();

    std::lock_guard guard(libraryLock());
    SMBCCTX *context = mount->context.get();
    const QByteArray targetUrl = share.libraryUrl(folder + QStringList{fileName});
    const auto targetExists = [&] {
        struct stat info {};
        return smbc_getFunctionStat(context)(context, targetUrl, &info) == 0;
    };
    if (replace == Replace::never && targetExists())
        return {Outcome::targetExists, {}};

    // A hidden name of its own per copy, so that two copies of one file never write into each other.
    const QString temporaryName = QStringLiteral(".%1.%2.part")
                                      .arg(fileName)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QByteArray temporaryUrl = share.libraryUrl(folder + QStringList{temporaryName});

    errno = 0;
    SMBCFILE *target =
        smbc_getFunctionOpen(context)(context, temporaryUrl, O_WRONLY | O_CREAT | O_EXCL | O_TRUNC, 0644);
    if (target == nullptr)
        return {Outcome::failed, systemText(errno ? errno : EIO)};

    const auto abandon = [&](CopyResult result) {
        if (target != nullptr)
            smbc_getFunctionClose(context)(context, target);
        smbc_getFunctionUnlink(context)(context, temporaryUrl);
        return result;
    };

    std::vector<char> block(static_cast<size_t>(copyBlockBytes));
    qint64 copiedBytes = 0;
    while (true) {
        if (cancel.load())
            return abandon({Outcome::cancelled, {}});
        const qint64 readBytes = source.read(block.data(), copyBlockBytes);
        if (readBytes < 0)
            return abandon({Outcome::failed, source.errorString()});
        if (readBytes == 0)
            break;
        qint64 offset = 0;
        while (offset < readBytes) {
            errno = 0;
            const ssize_t written = smbc_getFunctionWrite(context)(context, target, block.data() + offset,
                                                                   size_t(readBytes - offset));
            if (written <= 0)
                return abandon({Outcome::failed, systemText(errno ? errno : EIO)});
            offset += written;
        }
        copiedBytes += readBytes;
        if (progress)
            progress(copiedBytes, totalBytes);
    }

    errno = 0;
    const int closed = smbc_getFunctionClose(context)(context, target);
    target = nullptr;
    if (closed != 0)
        return abandon({Outcome::failed, systemText(errno ? errno : EIO)});
    if (replace == Replace::never && targetExists())
        return abandon({Outcome::targetExists, {}});
    errno = 0;
    if (smbc_getFunctionRename(context)(context, temporaryUrl, context, targetUrl) != 0)
        return abandon({Outcome::failed, systemText(errno ? errno : EIO)});
    return {Outcome::copied, {}};
}
