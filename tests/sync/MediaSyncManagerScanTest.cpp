// Which media files of a show get a row, and what a scan says of them once it has logged in to the share.
#include "SmbTestShare.h"
#include "sync/MediaSyncManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

Device deviceOf(const QString &name, DeviceType type, const QString &share)
{
    Device device;
    device.name = name;
    device.deviceType = type;
    device.smbSharePath = share;
    return device;
}

} // namespace

TEST(MediaSyncManagerScanTest, RowsFollowTheShowsVideoCuesOnDevicesWithAShare)
{
    SmbTestShare local;
    ASSERT_TRUE(local.available());
    const QString presentFile = local.localFile(QStringLiteral("a.mov"));
    const QString playlistFile = local.localFile(QStringLiteral("clip2.mov"));
    const QString goneFile = QStringLiteral("/nonexistent/lumastage/b.mov");

    const Device caspar = local.mediaDevice(QStringLiteral("Caspar"), QString());
    const Device noShare = deviceOf("NoShare", DeviceType::casparCG, "");
    const Device atem = deviceOf("Atem", DeviceType::atem, "smb://server.invalid/media");

    Cue talk = instartCue("talk.mov", presentFile, caspar.id);
    talk.cueType = CueType::talk;
    Cue countdown = instartCue("count.mov", presentFile, caspar.id);
    countdown.cueType = CueType::countdown;
    Cue playlist = instartCue("", playlistFile, caspar.id);
    playlist.cueType = CueType::playlist;
    playlist.mediaItems = {clip("CLIP1"), clip("clips/CLIP2"), clip("x.mov", atem.id)};

    const QList<Cue> cues = {
        instartCue("a.mov", presentFile, caspar.id),
        instartCue("show/B.mov", goneFile, caspar.id),
        instartCue("show/c.mov", "", caspar.id),
        instartCue("atem.mov", presentFile, atem.id),
        instartCue("noshare.mov", presentFile, noShare.id),
        instartCue("", presentFile, caspar.id),
        instartCue("notarget.mov", presentFile, std::nullopt),
        talk,
        countdown,
        playlist,
    };

    MediaSyncManager manager;
    const QList<SyncFileStatus> rows = scanToEnd(manager, cues, {atem, noShare, caspar});
    const QString noSource = QStringLiteral("Geen lokaal bronpad — koppel het bestand opnieuw aan de cue");
    EXPECT_EQ(describe(rows), (QStringList{
                                  "a.mov @ Caspar: missing",
                                  "B.mov @ Caspar: failed: Bronbestand niet bereikbaar: " + goneFile,
                                  "c.mov @ Caspar: failed: " + noSource,
                                  // The playlist's linked file belongs to its second clip only.
                                  "CLIP1 @ Caspar: failed: " + noSource,
                                  "CLIP2 @ Caspar: missing",
                              }));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].sourceURL, QUrl::fromLocalFile(presentFile));
    EXPECT_EQ(rows[2].sourceURL, QUrl::fromLocalFile("show/c.mov"));
    EXPECT_EQ(rows[4].sourceURL, QUrl::fromLocalFile(playlistFile));
    EXPECT_EQ(rows[4].deviceID, caspar.id);
    EXPECT_NE(rows[0].id, rows[1].id);
    // A scan publishes nothing; the list takes its result only when it is stored. Its login stays.
    EXPECT_TRUE(manager.syncItems().isEmpty());
    EXPECT_TRUE(manager.mountPoint(caspar).has_value());
}

TEST(MediaSyncManagerScanTest, SyncWithoutAnEligibleDeviceEmptiesTheListAndKeepsTheDate)
{
    MediaSyncManager manager;
    SyncFileStatus old;
    old.fileName = QStringLiteral("old.mov");
    ASSERT_TRUE(manager.setSyncItems({old}));

    const Device atem = deviceOf("Atem", DeviceType::atem, "smb://server.invalid/media");
    QSignalSpy syncing(&manager, &MediaSyncManager::isSyncingChanged);
    QList<bool> flags;
    QObject::connect(&manager, &MediaSyncManager::isSyncingChanged,
                     [&] { flags.append(manager.isSyncing()); });
    bool finished = false;
    EXPECT_TRUE(manager.sync({instartCue("a.mov", "/tmp/a.mov", atem.id)}, {atem}, [&] { finished = true; }));
    EXPECT_TRUE(finished);
    EXPECT_EQ(flags, (QList<bool>{true, false}));
    EXPECT_TRUE(manager.syncItems().isEmpty());
    EXPECT_FALSE(manager.lastSyncDate().has_value());
}

TEST(MediaSyncManagerScanTest, AutoCopyTargetIsTheCasparCGDeviceWithAShare)
{
    const Device caspar = deviceOf("Caspar", DeviceType::casparCG, "smb://server/media");
    const Device noShare = deviceOf("NoShare", DeviceType::casparCG, "");
    const Device atem = deviceOf("Atem", DeviceType::atem, "smb://server/media");
    EXPECT_TRUE(MediaSyncManager::isAutoCopyTarget(caspar, caspar.id));
    EXPECT_FALSE(MediaSyncManager::isAutoCopyTarget(caspar, atem.id));
    EXPECT_FALSE(MediaSyncManager::isAutoCopyTarget(noShare, noShare.id));
    EXPECT_FALSE(MediaSyncManager::isAutoCopyTarget(atem, atem.id));
}

TEST(MediaSyncManagerScanTest, MountShareReportsConfigurationFaultsWithoutTouchingTheNetwork)
{
    struct Case {
        const char *name;
        QString address;
        QString description;
    };
    const std::vector<Case> cases = {
        {"no share", "", "Geen SMB share geconfigureerd voor Server A"},
        {"no share name", "smb://server", "Ongeldig SMB pad: smb://server"},
        {"other scheme", "ftp://server/media", "Ongeldig SMB pad: ftp://server/media"},
        {"a password in the address is not shown", "smb://ops:s3cret@server",
         "Ongeldig SMB pad: smb://ops@server"},
        {"nor one holding a slash", "smb://ops:s3/cret@server", "Ongeldig SMB pad: smb://ops@server"},
        {"nor one holding an @", "smb://ops:s3@cret@server", "Ongeldig SMB pad: smb://ops@server"},
    };
    MediaSyncManager manager;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Device device = deviceOf("Server A", DeviceType::casparCG, c.address);
        std::optional<SyncError> error;
        bool called = false;
        manager.mountShare(device,
                           [&](const std::optional<QUrl> &mountPoint, const std::optional<SyncError> &e) {
                               called = true;
                               EXPECT_FALSE(mountPoint.has_value());
                               error = e;
                           });
        ASSERT_TRUE(called);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->description(), c.description);
    }
}
