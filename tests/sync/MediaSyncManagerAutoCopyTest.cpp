// Copying a newly linked file to the share at once: never over an existing file, one log line at most.
#include "SmbTestShare.h"
#include "support/StdoutCapture.h"
#include "sync/MediaSyncManager.h"

#include <gtest/gtest.h>

namespace {

void autoCopyToEnd(MediaSyncManager &manager, const QString &path, const Device &device)
{
    bool finished = false;
    manager.autoCopy(path, device, [&] { finished = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
}

} // namespace

TEST(MediaSyncManagerAutoCopyTest, CopiesIntoANewFolderButNeverReplacesAFile)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    const Device caspar = smb.mediaDevice(QStringLiteral("Caspar A"), QStringLiteral("auto/new/"));
    const QString linked = smb.localFile(QStringLiteral("linked.mov"), 3 * 1024 * 1024);
    const QString clash = smb.localFile(QStringLiteral("clash.mov"));
    SmbTestShare::writeFile(smb.onShare("auto/new/clash.mov"), "server's own");

    MediaSyncManager manager;
    StdoutCapture out;
    autoCopyToEnd(manager, linked, caspar);
    EXPECT_EQ(SmbTestShare::checksum(smb.onShare("auto/new/linked.mov")), SmbTestShare::checksum(linked));

    // Same name, other contents: both files on the share stay as they are, and nothing is said.
    const QByteArray copied = SmbTestShare::checksum(smb.onShare("auto/new/linked.mov"));
    SmbTestShare::writeFile(linked, "edited locally");
    autoCopyToEnd(manager, linked, caspar);
    autoCopyToEnd(manager, clash, caspar);
    autoCopyToEnd(manager, smb.onShare("gone.mov"), caspar);
    EXPECT_EQ(SmbTestShare::checksum(smb.onShare("auto/new/linked.mov")), copied);
    QFile kept(smb.onShare("auto/new/clash.mov"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "server's own");
    EXPECT_EQ(QDir(smb.onShare("auto/new")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"clash.mov", "linked.mov"}));

    EXPECT_EQ(out.lines(), QStringList{"Auto-copied linked.mov → Caspar A"});
    EXPECT_TRUE(manager.syncItems().isEmpty());
    EXPECT_FALSE(manager.lastSyncDate().has_value());
}

TEST(MediaSyncManagerAutoCopyTest, AFailureIsOneLogLine)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    const Device readOnly =
        smb.device(QStringLiteral("ReadOnly"), QStringLiteral("readonly"), QString(), smb.password);
    const Device refused =
        smb.device(QStringLiteral("Refused"), QStringLiteral("media"), QString(), QStringLiteral("wrong"));
    const QString file = smb.localFile(QStringLiteral("file.mov"));

    MediaSyncManager manager;
    StdoutCapture out;
    autoCopyToEnd(manager, file, readOnly);
    autoCopyToEnd(manager, file, refused);
    EXPECT_EQ(out.lines(),
              (QStringList{"Auto-copy failed: " + qt_error_string(EACCES),
                           "Auto-copy mount failed: Mount mislukt: " + qt_error_string(EACCES)}));
    EXPECT_FALSE(QFileInfo::exists(smb.readOnlyDir + "/file.mov"));
}
