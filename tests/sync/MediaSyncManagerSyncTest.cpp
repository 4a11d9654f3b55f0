// Scan and sync against the test Samba server: copies, their checksums, progress, failures per row.
#include "SmbTestShare.h"
#include "sync/MediaSyncManager.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Every state each row passed through, as the list saw it.
struct RowHistory {
    QHash<QUuid, QList<SyncState>> states;

    void watch(MediaSyncManager &manager)
    {
        QObject::connect(&manager, &MediaSyncManager::syncItemChanged, &manager,
                         [this, &manager](const QUuid &id) {
                             for (const SyncFileStatus &row : manager.syncItems()) {
                                 if (row.id == id)
                                     states[id].append(row.state);
                             }
                         });
    }

    bool sawPartialProgress(const QUuid &id) const
    {
        for (const SyncState &state : states.value(id)) {
            if (state.kind == SyncState::Case::copying && state.progress > 0 && state.progress < 1)
                return true;
        }
        return false;
    }
};

QStringList filesIn(const QString &path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Local ports of this process's TCP connections to the given remote port.
QSet<int> ownConnectionPorts(int remotePort)
{
    QSet<QByteArray> inodes;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files)) {
        char target[128] = {};
        const QByteArray link = ("/proc/self/fd/" + fd).toLocal8Bit();
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 &&
            QByteArray(target).startsWith("socket:["))
            inodes.insert(QByteArray(target).mid(8).chopped(1));
    }
    QSet<int> ports;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 10 || !inodes.contains(fields[9]))
                continue;
            if (fields[2].split(':').value(1).toInt(nullptr, 16) == remotePort)
                ports.insert(fields[1].split(':').value(1).toInt(nullptr, 16));
        }
    }
    return ports;
}

// The server processes that serve this process's connections.
QList<int> ownServerProcesses(int port)
{
    const QSet<int> ownPorts = ownConnectionPorts(port);
    QProcess status;
    status.start(
        QStringLiteral("smbstatus"),
        {QStringLiteral("-s"), qEnvironmentVariable("LUMASTAGE_TEST_SMB_CONF"), QStringLiteral("-p")});
    status.waitForFinished(30000);
    QList<int> pids;
    const QRegularExpression session(QStringLiteral("^(\\d+)\\s.*:(\\d+)\\)"));
    for (const QString &line :
         QString::fromLocal8Bit(status.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = session.match(line);
        if (match.hasMatch() && ownPorts.contains(match.captured(2).toInt()))
            pids.append(match.captured(1).toInt());
    }
    return pids;
}

} // namespace

TEST(MediaSyncManagerSyncTest, SyncCopiesMissingFilesThatARescanThenFinds)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    const QString intro = smb.localFile(QStringLiteral("intro.mov"), 20 * 1024 * 1024 + 123);
    const QString clip2 = smb.localFile(QStringLiteral("clip 2.mov"));
    const Device caspar = smb.mediaDevice(QStringLiteral("Caspar"), QStringLiteral("/clips/deep/"));

    Cue playlist = instartCue("", clip2, caspar.id);
    playlist.cueType = CueType::playlist;
    playlist.mediaItems = {clip("clip 2.mov"), clip("other.mov")};
    const QList<Cue> cues = {instartCue("show/intro.mov", intro, caspar.id), playlist};

    MediaSyncManager manager;
    RowHistory history;
    history.watch(manager);
    const QString noSource = QStringLiteral("Geen lokaal bronpad — koppel het bestand opnieuw aan de cue");

    EXPECT_EQ(describe(scanToEnd(manager, cues, {caspar})),
              (QStringList{"intro.mov @ Caspar: missing", "clip 2.mov @ Caspar: missing",
                           "other.mov @ Caspar: failed: " + noSource}));

    ASSERT_TRUE(syncToEnd(manager, cues, {caspar}));
    EXPECT_FALSE(manager.isSyncing());
    EXPECT_TRUE(manager.lastSyncDate().has_value());
    const QList<SyncFileStatus> rows = manager.syncItems();
    EXPECT_EQ(describe(rows), (QStringList{"intro.mov @ Caspar: done", "clip 2.mov @ Caspar: done",
                                           "other.mov @ Caspar: failed: " + noSource}));
    // The missing folders were made; the copies are whole; no temporary file stays behind.
    EXPECT_EQ(SmbTestShare::checksum(smb.onShare("clips/deep/intro.mov")), SmbTestShare::checksum(intro));
    EXPECT_EQ(SmbTestShare::checksum(smb.onShare("clips/deep/clip 2.mov")), SmbTestShare::checksum(clip2));
    EXPECT_EQ(filesIn(smb.onShare("clips/deep")), (QStringList{"clip 2.mov", "intro.mov"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(history.sawPartialProgress(rows[0].id));
    EXPECT_EQ(history.states.value(rows[0].id).first().kind, SyncState::Case::copying);
    EXPECT_FALSE(history.states.contains(rows[2].id));

    ASSERT_TRUE(manager.mountPoint(caspar).has_value());
    EXPECT_EQ(manager.mountPoint(caspar)->toString(), "smb://127.0.0.1:" + smb.port + "/media");
    const QList<SyncFileStatus> rescan = scanToEnd(manager, cues, {caspar});
    EXPECT_EQ(describe(rescan),
              (QStringList{"intro.mov @ Caspar: alreadyPresent", "clip 2.mov @ Caspar: alreadyPresent",
                           "other.mov @ Caspar: failed: " + noSource}));
    ASSERT_EQ(rescan.size(), 3);
    EXPECT_EQ(rescan[0].sourceURL, *manager.remoteURL("show/intro.mov", caspar));
    EXPECT_TRUE(manager.setSyncItems(rescan));

    // Present files are not copied again.
    history.states.clear();
    ASSERT_TRUE(syncToEnd(manager, cues, {caspar}));
    EXPECT_EQ(describe(manager.syncItems()), describe(rescan));
    EXPECT_TRUE(history.states.isEmpty());
}

TEST(MediaSyncManagerSyncTest, ARowThatFailsLeavesTheNextOneToBeTried)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    const QString first = smb.localFile(QStringLiteral("first.mov"));
    const QString second = smb.localFile(QStringLiteral("second.mov"));
    const Device readOnly = smb.device(QStringLiteral("ReadOnly"), QStringLiteral("readonly"),
                                       QStringLiteral("new"), smb.password);
    const Device caspar = smb.mediaDevice(QStringLiteral("Caspar"), QString());

    const QList<Cue> cues = {instartCue("first.mov", first, readOnly.id),
                             instartCue("gone.mov", "/nonexistent/gone.mov", caspar.id),
                             instartCue("second.mov", second, caspar.id)};
    MediaSyncManager manager;
    ASSERT_TRUE(syncToEnd(manager, cues, {readOnly, caspar}));
    EXPECT_EQ(
        describe(manager.syncItems()),
        (QStringList{"first.mov @ ReadOnly: failed: " + qt_error_string(EACCES),
                     "gone.mov @ Caspar: failed: Bronbestand niet gevonden", "second.mov @ Caspar: done"}));
    EXPECT_FALSE(QFileInfo::exists(smb.readOnlyDir + "/new"));
    EXPECT_EQ(SmbTestShare::checksum(smb.onShare("second.mov")), SmbTestShare::checksum(second));
}

TEST(MediaSyncManagerSyncTest, ASyncLogsInBeforeItDecidesWhatIsOnTheShare)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    const QByteArray onAir = "the file the server is playing";
    SmbTestShare::writeFile(smb.onShare("clips/present.mov"), onAir);
    SmbTestShare::writeFile(smb.onGuestShare("clips/present.mov"), onAir);
    const QString present = smb.localFile(QStringLiteral("present.mov"));
    const QString absent = smb.localFile(QStringLiteral("absent.mov"));
    const QString failedLogin = QStringLiteral("failed: Mount mislukt: ") + qt_error_string(EACCES);

    struct Case {
        const char *name;
        QString share;
        std::optional<QString> password;
        QString user;
        QStringList rows;
    };
    const QList<Case> cases = {
        {"user and password",
         QStringLiteral("media"),
         smb.password,
         QStringLiteral("root"),
         {"present.mov @ Caspar: alreadyPresent", "absent.mov @ Caspar: done"}},
        {"no credentials on a guest share",
         QStringLiteral("guest"),
         std::nullopt,
         QString(),
         {"present.mov @ Caspar: alreadyPresent", "absent.mov @ Caspar: done"}},
        {"no credentials on a share for its users only",
         QStringLiteral("media"),
         std::nullopt,
         QString(),
         {"present.mov @ Caspar: " + failedLogin, "absent.mov @ Caspar: " + failedLogin}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Device caspar =
            smb.device(QStringLiteral("Caspar"), c.share, smb.folder + QStringLiteral("/clips"), c.password);
        caspar.smbUsername = c.user;
        const QString onShare = c.share == QStringLiteral("guest") ? smb.onGuestShare("clips/absent.mov")
                                                                   : smb.onShare("clips/absent.mov");
        QFile::remove(onShare);
        // A manager as the program has it right after it started: no share logged in to.
        MediaSyncManager manager;
        ASSERT_TRUE(syncToEnd(
            manager,
            {instartCue("present.mov", present, caspar.id), instartCue("absent.mov", absent, caspar.id)},
            {caspar}));
        EXPECT_EQ(describe(manager.syncItems()), c.rows);
        for (const QString &file :
             {smb.onShare("clips/present.mov"), smb.onGuestShare("clips/present.mov")}) {
            QFile kept(file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), onAir) << "copied over the file on the share";
        }
        const bool copied = c.rows.last().endsWith(QStringLiteral(": done"));
        EXPECT_EQ(QFileInfo::exists(onShare), copied);
        if (copied)
            EXPECT_EQ(SmbTestShare::checksum(onShare), SmbTestShare::checksum(absent));
    }
}

TEST(MediaSyncManagerSyncTest, ASyncReplacesTheFileOnlyWithAWholeCopy)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    // The server names the clips REPLACED and KEPT: the sync looks for those names, finds nothing and copies
    // replaced.mov and kept.mov over the files already there.
    SmbTestShare::writeFile(smb.onShare("replaced.mov"), "old contents");
    SmbTestShare::writeFile(smb.onShare("kept.mov"), "old contents");
    const QString replaced = smb.localFile(QStringLiteral("replaced.mov"));
    const QString kept = smb.localFile(QStringLiteral("kept.mov"), 160 * 1024 * 1024);
    const Device caspar = smb.mediaDevice(QStringLiteral("Caspar"), QString());

    {
        MediaSyncManager manager;
        ASSERT_TRUE(syncToEnd(manager, {instartCue("REPLACED", replaced, caspar.id)}, {caspar}));
        EXPECT_EQ(describe(manager.syncItems()), QStringList{"replaced.mov @ Caspar: done"});
        EXPECT_EQ(SmbTestShare::checksum(smb.onShare("replaced.mov")), SmbTestShare::checksum(replaced));
    }

    // The program ends in the middle of a copy: the copy stops, the old file stays whole.
    auto manager = std::make_unique<MediaSyncManager>();
    RowHistory history;
    history.watch(*manager);
    manager->sync({instartCue("KEPT", kept, caspar.id)}, {caspar});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !manager->syncItems().isEmpty() &&
                   history.sawPartialProgress(manager->syncItems().first().id);
        },
        60000));
    manager.reset();
    QFile old(smb.onShare("kept.mov"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    EXPECT_EQ(filesIn(smb.onShare(QString())), (QStringList{"kept.mov", "replaced.mov"}));
}

TEST(MediaSyncManagerSyncTest, ALostConnectionLeavesThePreviousFile)
{
    SmbTestShare smb;
    ASSERT_TRUE(smb.available());
    SmbTestShare::writeFile(smb.onShare("kept.mov"), "old contents");
    const QString kept = smb.localFile(QStringLiteral("kept.mov"), 160 * 1024 * 1024);
    const Device caspar = smb.mediaDevice(QStringLiteral("Caspar"), QString());

    // Log in and look at the share first, so that the server process behind the connection is known
    // before the copy starts and the connection can be cut at once in the middle of it. The server names
    // the clip KEPT: the sync looks for that name, finds nothing and copies kept.mov over the old file.
    const Cue cue = instartCue("KEPT", kept, caspar.id);
    MediaSyncManager manager;
    bool mounted = false;
    manager.mountShare(caspar, [&](const std::optional<QUrl> &mountPoint, const std::optional<SyncError> &) {
        mounted = mountPoint.has_value();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return mounted; }, 60000));
    EXPECT_EQ(describe(scanToEnd(manager, {cue}, {caspar})), QStringList{"KEPT @ Caspar: missing"});
    const QList<int> serverProcesses = ownServerProcesses(smb.port.toInt());
    ASSERT_FALSE(serverProcesses.isEmpty());

    RowHistory history;
    history.watch(manager);
    bool finished = false;
    manager.sync({cue}, {caspar}, [&] { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !manager.syncItems().isEmpty() &&
                   history.sawPartialProgress(manager.syncItems().first().id);
        },
        60000));
    for (const int pid : serverProcesses)
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));

    ASSERT_EQ(manager.syncItems().size(), 1);
    EXPECT_EQ(manager.syncItems().first().state.kind, SyncState::Case::failed);
    QFile old(smb.onShare("kept.mov"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    EXPECT_EQ(filesIn(smb.onShare(QString())), QStringList{"kept.mov"});
}
