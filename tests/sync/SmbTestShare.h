// The test Samba server started by scripts/services/50-samba.sh: devices pointing at it, its password in the
// keychain, a folder of its own per test on the writable share and on the guest share, and local source
// files.
#pragma once

#include "model/Device.h"
#include "model/KeychainHelper.h"
#include "sync/MediaSyncManager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class SmbTestShare {
public:
    SmbTestShare()
    {
        port = qEnvironmentVariable("LUMASTAGE_TEST_SMB_PORT");
        password = qEnvironmentVariable("LUMASTAGE_TEST_SMB_PASSWORD");
        shareDir = qEnvironmentVariable("LUMASTAGE_TEST_SMB_SHARE_DIR");
        readOnlyDir = qEnvironmentVariable("LUMASTAGE_TEST_SMB_RO_DIR");
        guestDir = qEnvironmentVariable("LUMASTAGE_TEST_SMB_GUEST_DIR");
        folder = QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    ~SmbTestShare()
    {
        for (const QString &account : m_accounts)
            KeychainHelper::deleteItem(QStringLiteral("nl.brevant.lumastage.smb"), account);
        for (const QString &dir : {shareDir, guestDir}) {
            if (!dir.isEmpty())
                QDir(dir + QLatin1Char('/') + folder).removeRecursively();
        }
    }

    // False (with a failure) when the tests do not run under scripts/with-test-services.sh.
    bool available() const
    {
        if (port.isEmpty() || password.isEmpty() || shareDir.isEmpty() || guestDir.isEmpty()) {
            ADD_FAILURE() << "No test Samba server: run the tests under scripts/with-test-services.sh";
            return false;
        }
        return true;
    }

    // A CasparCG device on the test server whose keychain item holds storedPassword.
    Device device(const QString &name, const QString &share, const QString &subfolder,
                  const std::optional<QString> &storedPassword,
                  const QString &host = QStringLiteral("127.0.0.1"))
    {
        Device device;
        device.name = name;
        device.deviceType = DeviceType::casparCG;
        device.smbSharePath = QStringLiteral("smb://%1:%2/%3").arg(host, port, share);
        device.smbUsername = QStringLiteral("root");
        device.smbMediaSubfolder = subfolder;
        if (storedPassword) {
            const QString account =
                QStringLiteral("smb-") + device.id.toString(QUuid::WithoutBraces).toUpper();
            EXPECT_TRUE(
                KeychainHelper::save(*storedPassword, QStringLiteral("nl.brevant.lumastage.smb"), account));
            m_accounts.append(account);
        }
        return device;
    }
    Device mediaDevice(const QString &name, const QString &subfolder)
    {
        return device(name, QStringLiteral("media"), folder + QLatin1Char('/') + subfolder, password);
    }

    // Path on the server's disk of a file in this test's folder of the writable share.
    QString onShare(const QString &relative) const
    {
        return shareDir + QLatin1Char('/') + folder + QLatin1Char('/') + relative;
    }
    // The same on the guest share.
    QString onGuestShare(const QString &relative) const
    {
        return guestDir + QLatin1Char('/') + folder + QLatin1Char('/') + relative;
    }

    // A local file of random bytes.
    QString localFile(const QString &name, qint64 bytes = 64 * 1024)
    {
        const QString path = m_local.filePath(name);
        writeFile(path, randomBytes(bytes));
        return path;
    }
    static QByteArray randomBytes(qint64 bytes)
    {
        QByteArray data(bytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        return data;
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    static QByteArray checksum(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        return hash.result().toHex();
    }

    QString port;
    QString password;
    QString shareDir;
    QString readOnlyDir;
    // The share open to a guest login, named "guest".
    QString guestDir;
    // This test's folder on the writable share and on the guest share.
    QString folder;

private:
    QTemporaryDir m_local;
    QStringList m_accounts;
};

inline Cue instartCue(const QString &mediaName, const QString &localPath, const std::optional<QUuid> &device)
{
    Cue cue;
    cue.cueType = CueType::instart;
    cue.mediaName = mediaName;
    cue.localMediaPath = localPath;
    cue.targetDeviceID = device;
    return cue;
}

inline MediaItem clip(const QString &mediaName, const std::optional<QUuid> &device = std::nullopt)
{
    MediaItem item;
    item.mediaName = mediaName;
    item.targetDeviceID = device;
    return item;
}

// Runs a sync to its end; false when it did not end in time.
inline bool syncToEnd(MediaSyncManager &manager, const QList<Cue> &cues, const QList<Device> &devices)
{
    bool finished = false;
    if (!manager.sync(cues, devices, [&] { finished = true; }))
        return false;
    return QTest::qWaitFor([&] { return finished; }, 60000);
}

inline QList<SyncFileStatus> scanToEnd(MediaSyncManager &manager, const QList<Cue> &cues,
                                       const QList<Device> &devices)
{
    std::optional<QList<SyncFileStatus>> rows;
    manager.scan(cues, devices, [&](const QList<SyncFileStatus> &result) { rows = result; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows.has_value(); }, 60000));
    return rows.value_or(QList<SyncFileStatus>());
}

inline QString describe(const SyncState &state)
{
    switch (state.kind) {
    case SyncState::Case::copying:
        return QStringLiteral("copying");
    case SyncState::Case::failed:
        return QStringLiteral("failed: ") + state.failureText;
    case SyncState::Case::missing:
        return QStringLiteral("missing");
    case SyncState::Case::done:
        return QStringLiteral("done");
    case SyncState::Case::alreadyPresent:
        return QStringLiteral("alreadyPresent");
    }
    return {};
}

inline QStringList describe(const QList<SyncFileStatus> &rows)
{
    QStringList lines;
    for (const SyncFileStatus &row : rows)
        lines.append(row.fileName + QStringLiteral(" @ ") + row.deviceName + QStringLiteral(": ") +
                     describe(row.state));
    return lines;
}
