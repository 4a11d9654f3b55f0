/*
 * Checks how a loaded show file is applied to the cue list model, and how starting a new show and
 * exporting a callsheet change that model. The tests run against the fixture's model, fake clock,
 * settings store and documents object. They build files through documentWith and hand them to
 * applyShowFile. Each test then inspects the model's state, the settings entries written for
 * "loopItems" and "devices", and, in one test, the command lines a loopback CasparCG peer
 * received. Legacy two-server files are also checked for migration into device entries.
 */
#include "documents/ShowModelFile.h"

#include "DocumentsFixture.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/TimerScaleGuard.h"

#include <QTest>

namespace {

class ShowModelFileTest : public DocumentsFixture {
protected:
    // Builds a file named "Loaded" with no other fields set; both the creation and modification
    // stamps are the fake clock's current wall time. Each test fills in the fields it checks.
    ShowFile documentWith(const QList<Cue> &cues)
    {
        ShowFile show;
        show.showName = QStringLiteral("Loaded");
        show.createdAt = show.modifiedAt = clock.wallNow();
        show.cues = cues;
        return show;
    }
};

TEST_F(ShowModelFileTest, ApplyReplacesTheShowWithoutMarkingItChanged)
{
    model->setShowName(QStringLiteral("Old"));
    model->addCue();
    // An end time and an armed schedule are set first, so the test can see that applying the file
    // clears both.
    model->setShowEndTime(clock.wallNow());
    model->scheduleShowStart(clock.wallNow().addSecs(60));
    ASSERT_TRUE(model->isScheduleActive());

    ShowFile show = documentWith({makeDocCue(QStringLiteral("A")), makeDocCue(QStringLiteral("B"))});
    // Thirty seconds before now, so a started show is loaded.
    show.showStartTime = clock.wallNow().addSecs(-30);
    show.callsheetVersion = 6;
    show.plannedShowStartTime = clock.wallNow().addSecs(600);
    LoopItem loop;
    loop.name = QStringLiteral("Bumper");
    show.loopItems = {loop};
    applyShowFile(*model, show);

    EXPECT_EQ(model->showName(), "Loaded");
    EXPECT_EQ(model->cues().size(), 2);
    EXPECT_EQ(model->showStartTime(), show.showStartTime);
    // documentWith leaves the end time unset, so the earlier end time must not survive the apply.
    EXPECT_FALSE(model->showEndTime());
    EXPECT_EQ(model->callsheetVersion(), 6);
    EXPECT_EQ(model->plannedShowStartTime(), show.plannedShowStartTime);
    EXPECT_FALSE(model->isScheduleActive());
    // The apply itself leaves the show clean, but change tracking stays switched on, as the edit
    // below proves.
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_TRUE(model->isDirtyEnabled());
    // The looping list is stored as the file has it.
    EXPECT_EQ(loopItemsFromJson(settings.settings()->value("loopItems").toByteArray())->first().name,
              "Bumper");

    model->setShowName(QStringLiteral("Edited"));
    EXPECT_TRUE(model->hasUnsavedChanges());
}

TEST_F(ShowModelFileTest, DevicesComeFromTheFileOrFromTwoLegacyServers)
{
    Device kept;
    kept.name = QStringLiteral("Kept");
    Device fromFile;
    fromFile.name = QStringLiteral("From file");
    const ServerSettings video{QStringLiteral("10.0.0.1"), 5250, ConnectionType::webSocket,
                               QStringLiteral("eth1")};
    const ServerSettings gfx{QStringLiteral("10.0.0.2"), 5251, ConnectionType::tcp, QString()};

    struct Case {
        const char *what;
        QList<Device> devices;
        std::optional<ServerSettings> serverA;
        std::optional<ServerSettings> serverB;
        QStringList expectedNames;
    };
    // Devices listed in the file win even when both legacy servers are present. Two legacy servers
    // become two CasparCG devices. One server or none leaves the current list, here "Kept",
    // untouched.
    const std::vector<Case> cases = {
        {"devices of the file", {fromFile}, video, gfx, {"From file"}},
        {"both legacy servers", {}, video, gfx, {"CasparCG Video", "CasparCG GFX"}},
        {"only one legacy server", {}, video, std::nullopt, {"Kept"}},
        {"nothing", {}, std::nullopt, std::nullopt, {"Kept"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset to Kept on each round so one case's result does not leak into the next.
        model->casparClient()->setDevices({kept});
        ShowFile show = documentWith({});
        show.devices = c.devices;
        show.serverASettings = c.serverA;
        show.serverBSettings = c.serverB;
        applyShowFile(*model, show);
        QStringList names;
        for (const Device &device : model->casparClient()->devices())
            names.append(device.name);
        EXPECT_EQ(names, c.expectedNames);
        // Whatever list the client ends up with must also be what the "devices" settings entry
        // holds.
        EXPECT_EQ(devicesFromJson(settings.settings()->value("devices").toByteArray()),
                  model->casparClient()->devices());
    }

    // After the last case the list holds only Kept, so the device ids built below can be compared
    // against an existing one.
    const QList<Device> migrated = model->casparClient()->devices();
    applyShowFile(*model, [&] {
        ShowFile show = documentWith({});
        show.serverASettings = video;
        show.serverBSettings = gfx;
        return show;
    }());
    const Device videoDevice = model->casparClient()->devices().at(0);
    EXPECT_EQ(videoDevice.deviceType, DeviceType::casparCG);
    EXPECT_EQ(videoDevice.host, "10.0.0.1");
    EXPECT_EQ(videoDevice.port, 5250);
    EXPECT_EQ(videoDevice.connectionType, ConnectionType::webSocket);
    EXPECT_TRUE(videoDevice.isEnabled);
    // The legacy video server named "eth1", yet the migrated device carries an empty interface.
    EXPECT_EQ(videoDevice.networkInterface, "");
    EXPECT_EQ(videoDevice.scalingMode, ScalingMode::aspectFit);
    EXPECT_EQ(model->casparClient()->devices().at(1).port, 5251);
    // Migration creates a new device with its own id instead of reusing the current entry's.
    EXPECT_NE(videoDevice.id, migrated.at(0).id);
}

// A show replaced while a cue runs: the counting stops and nothing of the old show reaches the devices,
// neither a stop of what is on air nor the waiting preload of its next clip.
TEST_F(ShowModelFileTest, ApplyWhileACueRunsLeavesTheDevicesAlone)
{
    // Timers are scaled by 0.01 while this guard lives, so the 20 s clock advance below needs only
    // a short real wait.
    TimerScaleGuard scale(0.01);
    LoopbackTcpPeer peer;
    // Each received line is answered "202 <its first word> OK", so every command the client sends
    // succeeds.
    peer.setResponder([](const QString &line) {
        return QList<QByteArray>{"202 " + line.section(' ', 0, 0).toUtf8() + " OK\r\n"};
    });
    const Device server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
    model->casparClient()->setDevices({server});
    model->casparClient()->connectAll();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model->casparClient()->connectionStates().value(server.id); }, 5000));

    Cue first = makeDocCue(QStringLiteral("Film"), CueType::instart, 10, QStringLiteral("FILM"));
    // With preload and a stop at its end, a continued run would send the peer a preload of NEXT
    // and a stop.
    first.preloadNext = true;
    first.videoEndAction = VideoEndAction::stop;
    model->setCues({first, makeDocCue(QStringLiteral("Next"), CueType::instart, 10, QStringLiteral("NEXT"))});
    model->go();
    ASSERT_TRUE(peer.waitForLines(1));
    ASSERT_TRUE(model->isRunning());

    ShowFile show = documentWith({makeDocCue(QStringLiteral("Other"))});
    // The new show keeps the same device, so the connection stays open and any late command from
    // the old run would still reach the peer.
    show.devices = {server};
    applyShowFile(*model, show);
    EXPECT_FALSE(model->isRunning());
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_EQ(model->elapsedTime(), 0);

    // Well past the preload moment (8 s into the cue), on the engine's clock and its scaled timers.
    clock.advanceSeconds(20);
    QTest::qWait(300);
    // A marker command. Once it has arrived, anything sent earlier on the same connection has
    // arrived too.
    model->casparClient()->stopLayer(server.id, 999, 999);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.lines().contains("STOP 999-999"); }, 5000));
    QStringList lines = peer.lines();
    for (QString &line : lines)
        line = line.trimmed();
    // Only the first cue's PLAY and the marker were received: no preload and no stop came from the
    // replaced show.
    EXPECT_EQ(lines, (QStringList{"PLAY 1-10 \"FILM\"", "STOP 999-999"}));
}

// A new show resets every show field and the loop list. It leaves the device list alone, and it
// keeps the armed start moment stored but inactive.
TEST_F(ShowModelFileTest, NewShowEmptiesTheShowButKeepsDevicesAndTheArmedMoment)
{
    Device server;
    model->casparClient()->setDevices({server});
    model->setShowName(QStringLiteral("Old"));
    model->addCue();
    model->setCallsheetVersion(5);
    model->setPlannedShowStartTime(clock.wallNow());
    model->setShowStartTime(clock.wallNow());
    LoopItem loop;
    model->setLoopItems({loop});
    model->setCurrentProjectPath(QUrl::fromLocalFile(path(QStringLiteral("old.brevantor"))));
    const QDateTime armed = clock.wallNow().addSecs(60);
    model->scheduleShowStart(armed);

    documents->newShow();

    EXPECT_EQ(model->showName(), "Untitled Show");
    EXPECT_TRUE(model->cues().isEmpty());
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_FALSE(model->showStartTime() || model->showEndTime() || model->plannedShowStartTime());
    EXPECT_FALSE(model->currentProjectPath());
    EXPECT_EQ(model->callsheetVersion(), 1);
    EXPECT_TRUE(model->loopItems().isEmpty());
    EXPECT_EQ(loopItemsFromJson(settings.settings()->value("loopItems").toByteArray())->size(), 0);
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->isScheduleActive());
    // The schedule is no longer active, yet the moment it was armed for is still returned.
    EXPECT_EQ(model->scheduledStartTime(), armed);
    EXPECT_EQ(model->casparClient()->devices(), QList<Device>{server});
}

TEST_F(ShowModelFileTest, EachCallsheetExportAdvancesTheVersion)
{
    QStringList proposed;
    CallsheetExportHooks hooks;
    // Records the proposed file name and then cancels by answering with no path.
    hooks.chooseSavePath = [&](const QString &name, CallsheetExportHooks::PathChosen chosen) {
        proposed.append(name);
        chosen(std::nullopt);
    };
    model->setShowName(QStringLiteral("Gala"));
    // Starts clean, so the final check shows that the exports alone marked the show changed.
    model->setHasUnsavedChanges(false);

    exportCallsheet(*model, hooks);
    exportCallsheet(*model, hooks);

    EXPECT_EQ(proposed, (QStringList{QStringLiteral("Gala \u2014 Callsheet v1.pdf"),
                                     QStringLiteral("Gala \u2014 Callsheet v2.pdf")}));
    // Even when both saves are cancelled, each export proposes the current version and then raises
    // it: v1, v2, and finally 3.
    EXPECT_EQ(model->callsheetVersion(), 3);
    EXPECT_TRUE(model->hasUnsavedChanges());
}

} // namespace
