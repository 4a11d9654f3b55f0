// A folder on a file system of its own that holds only a few pages, for writes that meet a full disk. It is
// a tmpfs mounted in a mount namespace private to the calling thread, so nothing outside the test sees it;
// that takes root with the right to mount (as the test machines run).
#pragma once

#include <QString>
#include <QTemporaryDir>

class SmallDisk {
public:
    explicit SmallDisk(qint64 sizeBytes = 64 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // False, with the reason, when the disk could not be mounted.
    bool isMounted() const { return m_mounted; }
    const QString &failure() const { return m_failure; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Fills the disk with a file of its own until only freeBytes (rounded down to whole pages) are left.
    bool fillLeaving(qint64 freeBytes);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_failure;
};
