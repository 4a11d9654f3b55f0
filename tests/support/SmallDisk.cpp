/*
 * Mounts a tmpfs of the given size over a temporary folder, inside a mount namespace that only the
 * calling thread enters, so tests can run out of disk space. Failures are kept in m_failure as
 * text instead of being thrown. fillLeaving then writes a filler file until only the asked number
 * of bytes stay free.
 */
#include "SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

// The mounts of this thread stay apart from the machine's once the thread has a namespace of its own.
bool enterPrivateMountNamespace(QString *failure)
{
    // Per thread, since unshare moves only the calling thread; a later disk on the same thread
    // skips it.
    thread_local bool entered = false;
    if (entered)
        return true;
    if (::unshare(CLONE_NEWNS) != 0) {
        *failure = QStringLiteral("unshare: ") + qt_error_string(errno);
        return false;
    }
    // Private propagation keeps the tmpfs mount from reaching the machine's mount peers.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *failure = QStringLiteral("making mounts private: ") + qt_error_string(errno);
        return false;
    }
    entered = true;
    return true;
}

} // namespace

SmallDisk::SmallDisk(qint64 sizeBytes)
{
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    if (!enterPrivateMountNamespace(&m_failure))
        return;
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("lumastage-small-disk", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_failure = QStringLiteral("mount: ") + qt_error_string(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fillLeaving(qint64 freeBytes)
{
    struct statvfs info {};
    if (!m_mounted || ::statvfs(QFile::encodeName(m_dir.path()).constData(), &info) != 0)
        return false;
    // Blocks free to unprivileged writers, in bytes: 100 blocks of 4096 give 409600.
    const qint64 available = qint64(info.f_bavail) * qint64(info.f_frsize);
    const qint64 fillBytes = available - freeBytes;
    // Leaving more than is free fails; leaving exactly what is free succeeds with nothing written.
    if (fillBytes <= 0)
        return fillBytes == 0;
    QFile filler(filePath(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(qsizetype(fillBytes), 'f');
    return filler.write(block) == block.size() && filler.flush();
}
