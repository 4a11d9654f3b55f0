// Logging in to shares on the test Samba server: wrong passwords, a silent server, one login per server.
#include "SmbTestShare.h"
#include "support/LoopbackTcpPeer.h"
#include "support/StdoutCapture.h"
#include "support/TimerScaleGuard.h"
#include "sync/MediaSyncManager.h"

#include <gtest/gtest.h>

namespace {

struct MountResult {
    bool finished = false;
    std::optional<QUrl> mountPoint;
    std::optional<SyncError> error;
};

MountResult mountToEnd(MediaSyncManager &manager, const Device &device)
{
    auto result = std::make_shared<MountResult>();
    manager.mountShare(
        device, [result](const std::optional<QUrl> &mountPoint, const std::optional<SyncError> &error) {
            result->finished = true;
            result->mountPoint = mountPoint;
            result->error = error;
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result->finished; }, 60000));
    return *result;
}

} // namespace

TEST(MediaSyncManagerMountTest, TheRightPasswordMountsOnceAndWrongOnesAreRefused)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    MediaSyncManager manager;

    struct Case {
        const char *name;
        std::optional<QString> password;
    };
    for (const Case &c : {Case{"wrong password", QStringLiteral("not-the-password")},
                          Case{"no keychain item", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const Device refused =
            smb.device(QStringLiteral("Refused"), QStringLiteral("media"), QString(), c.password);
        const MountResult result = mountToEnd(manager, refused);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->kind, SyncError::Kind::mountFailed);
        EXPECT_TRUE(result.error->description().startsWith("Mount mislukt: "))
            << result.error->description().toStdString();
        EXPECT_FALSE(manager.mountPoint(refused).has_value());
    }

    const Device caspar = smb.device(QStringLiteral("Caspar"), QStringLiteral("media/shows"),
                                     QStringLiteral("/clips/"), smb.password);
    const MountResult mounted = mountToEnd(manager, caspar);
    ASSERT_FALSE(mounted.error.has_value()) << mounted.error->description().toStdString();
    const QString root = "smb://127.0.0.1:" + smb.port + "/media";
    EXPECT_EQ(mounted.mountPoint->toString(), root + "/shows");
    EXPECT_EQ(manager.mountPoint(caspar)->toString(), root + "/shows");
    EXPECT_EQ(manager.remoteURL("show/intro.mov", caspar)->toString(), root + "/shows/clips/intro.mov");

    // Mounted: the answer comes at once.
    bool answered = false;
    manager.mountShare(caspar,
                       [&](const std::optional<QUrl> &mountPoint, const std::optional<SyncError> &error) {
                           answered = mountPoint.has_value() && !error;
                       });
    EXPECT_TRUE(answered);
}

TEST(MediaSyncManagerMountTest, ASameNamedShareElsewhereNeedsItsOwnLogin)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    const QString clipFile = smb.localFile(QStringLiteral("shared.mov"));
    // Both addresses end in the share "media"; the second names another server (the same machine under
    // another name) whose login is refused.
    const Device first = smb.mediaDevice(QStringLiteral("First"), QString());
    Device second = smb.device(QStringLiteral("Second"), QStringLiteral("media"), smb.folder,
                               QStringLiteral("wrong"), QStringLiteral("localhost"));

    MediaSyncManager manager;
    ASSERT_TRUE(syncToEnd(manager, {instartCue("shared.mov", clipFile, first.id)}, {first, second}));
    EXPECT_EQ(describe(manager.syncItems()), QStringList{"shared.mov @ First: done"});

    EXPECT_FALSE(manager.mountPoint(second).has_value());
    EXPECT_EQ(describe(scanToEnd(manager, {instartCue("shared.mov", clipFile, second.id)}, {first, second})),
              QStringList{"shared.mov @ Second: failed: Mount mislukt: " + qt_error_string(EACCES)});
    ASSERT_TRUE(syncToEnd(manager, {instartCue("shared.mov", clipFile, second.id)}, {first, second}));
    EXPECT_EQ(describe(manager.syncItems()),
              QStringList{"shared.mov @ Second: failed: Mount mislukt: " + qt_error_string(EACCES)});
}

TEST(MediaSyncManagerMountTest, AScanLogsInFirstSoItKnowsWhatIsOnTheShare)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    SmbTestShare::writeFile(smb.onShare("clips/present.mov"), "on the server already");
    SmbTestShare::writeFile(smb.onGuestShare("clips/present.mov"), "on the server already");
    const QString present = smb.localFile(QStringLiteral("present.mov"));
    const QString absent = smb.localFile(QStringLiteral("absent.mov"));
    const QString failedLogin = QStringLiteral("failed: Mount mislukt: ") + qt_error_string(EACCES);

    struct Case {
        const char *name;
        QString share;
        std::optional<QString> password;
        QString user;
        QStringList rows;
        bool mountedAfterwards;
    };
    const QList<Case> cases = {
        {"user and password",
         QStringLiteral("media"),
         smb.password,
         QStringLiteral("root"),
         {"present.mov @ Caspar: alreadyPresent", "absent.mov @ Caspar: missing"},
         true},
        {"a wrong password",
         QStringLiteral("media"),
         QStringLiteral("not-the-password"),
         QStringLiteral("root"),
         {"present.mov @ Caspar: " + failedLogin, "absent.mov @ Caspar: " + failedLogin},
         false},
        // The guest login a copy would make is refused: nothing counts as present or missing.
        {"no credentials on a share for its users only",
         QStringLiteral("media"),
         std::nullopt,
         QString(),
         {"present.mov @ Caspar: " + failedLogin, "absent.mov @ Caspar: " + failedLogin},
         false},
        {"no credentials on a guest share",
         QStringLiteral("guest"),
         std::nullopt,
         QString(),
         {"present.mov @ Caspar: alreadyPresent", "absent.mov @ Caspar: missing"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Device caspar =
            smb.device(QStringLiteral("Caspar"), c.share, smb.folder + QStringLiteral("/clips"), c.password);
        caspar.smbUsername = c.user;
        const QList<Cue> cues = {instartCue("present.mov", present, caspar.id),
                                 instartCue("absent.mov", absent, caspar.id)};
        // A manager as the program has it right after it started: no share logged in to.
        MediaSyncManager manager;
        const StdoutCapture capture;
        EXPECT_EQ(describe(scanToEnd(manager, cues, {caspar})), c.rows);
        EXPECT_EQ(manager.mountPoint(caspar).has_value(), c.mountedAfterwards);
        EXPECT_EQ(capture.text().contains(QStringLiteral("Media sync: the scan could not log in to Caspar")),
                  c.rows.first().contains(failedLogin));
    }
}

TEST(MediaSyncManagerMountTest, AServerThatNeverAnswersTimesOut)
{
    SmbTestShare smb;
    LoopbackTcpPeer silent;
    ASSERT_TRUE(silent.isListening());
    // libsmbclient waits at least 1 s whatever its limit: a tenth of the 10 s limit.
    const TimerScaleGuard fast(0.1);
    Device device;
    device.name = QStringLiteral("Silent");
    device.smbSharePath = QStringLiteral("smb://127.0.0.1:%1/media").arg(silent.port());
    device.smbUsername = QStringLiteral("root");
    const QString file = smb.localFile(QStringLiteral("a.mov"));
    const QString timeoutText = QStringLiteral("Mount timeout voor Silent");

    MediaSyncManager manager;
    const MountResult result = mountToEnd(manager, device);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind, SyncError::Kind::mountTimeout);
    EXPECT_EQ(result.error->description(), timeoutText);
    EXPECT_GE(silent.connectionCount(), 1);

    // While the sync waits for the mount, no other sync or scan result replaces its rows.
    bool finished = false;
    const QList<Cue> cues = {instartCue("a.mov", file, device.id)};
    ASSERT_TRUE(manager.sync(cues, {device}, [&] { finished = true; }));
    QTest::qWait(200);
    ASSERT_FALSE(finished);
    EXPECT_FALSE(manager.sync(cues, {device}));
    EXPECT_FALSE(manager.setSyncItems({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_EQ(describe(manager.syncItems()), QStringList{"a.mov @ Silent: failed: " + timeoutText});

    StdoutCapture out;
    finished = false;
    manager.autoCopy(file, device, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_EQ(out.lines(), QStringList{"Auto-copy mount failed: " + timeoutText});
}
