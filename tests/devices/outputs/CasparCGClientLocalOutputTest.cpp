/*
 * Tests how CasparCGClient drives local-output devices: connecting, reconnecting and disconnecting
 * them, and sending cues and media items to the LocalMediaOutputManager that the client owns. Each
 * test builds a client over temporary settings with a server device and one local output on the
 * first external screen. It then checks the manager's windows, playback states and current media,
 * the captured log lines, and the colour at the screen's centre. White there is the bare root,
 * black an idle window, and red or blue the test clip. Set-up needs two screens and a white
 * centre; the captured output is printed only when a test fails.
 */
#include "OutputScreens.h"
#include "ScreenWatch.h"
#include "devices/CasparCGClient.h"
#include "devices/LocalMediaOutputManager.h"
#include "devices/LocalMediaOutputWindow.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// The screen index counts from zero over the external screens, while the log counts from one:
// index 3 is reported as "Scherm 4".
Device outputDevice(const QString &name, qint64 screenIndex = 0, bool enabled = true)
{
    Device device;
    device.name = name;
    device.deviceType = DeviceType::localOutput;
    device.screenIndex = screenIndex;
    device.isEnabled = enabled;
    return device;
}

class CasparCGClientLocalOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(QGuiApplication::screens().size(), 2)
            << "needs the test session's X server with two screens (scripts/with-test-services.sh)";
        // value(0) gives nullptr when there is no external screen, which the next assertion
        // catches.
        screen = manager()->externalScreens().value(0);
        ASSERT_NE(screen, nullptr);
        // A white centre means no window of an earlier test is still on the screen.
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
        server.name = QStringLiteral("Server");
        server.deviceType = DeviceType::casparCG;
        // Tests that need other devices call setDevices again, which replaces this list.
        hub->setDevices({server, output});
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }
    // The manager belongs to hub, so the pointer is valid only while hub lives.
    LocalMediaOutputManager *manager() const { return hub->localOutputManager(); }
    Cue localCue(VideoEndAction endAction, const QString &path = TestClips::redThenBlue()) const
    {
        Cue cue;
        cue.targetDeviceID = output.id;
        cue.localMediaPath = path;
        cue.videoEndAction = endAction;
        return cue;
    }

    StdoutCapture capture;
    TempSettings store;
    // Members are built in declaration order, so store exists before hub reads its settings, and
    // capture is recording before either is made.
    std::unique_ptr<CasparCGClient> hub = std::make_unique<CasparCGClient>(store.settings());
    Device server;
    Device output = outputDevice(QStringLiteral("Zaal"));
    QScreen *screen = nullptr;
};

} // namespace

TEST_F(CasparCGClientLocalOutputTest, ConnectAllSetsUpOutputsAndDisconnectAllRemovesThem)
{
    const Device disabled = outputDevice(QStringLiteral("Uit"), 0, false);
    const Device noScreen = outputDevice(QStringLiteral("Nergens"), 3);
    hub->setDevices({output, disabled, noScreen});

    hub->connectAll();
    // Up at once, with no report to wait for; also the one whose screen is missing.
    EXPECT_EQ(hub->connectionStates(), (QHash<QUuid, bool>{{output.id, true}, {noScreen.id, true}}));
    EXPECT_EQ(manager()->outputIDs(), QList<QUuid>{output.id});
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Lokale Output: Scherm 4 niet beschikbaar (1 extern(e) scherm(en))")));
    EXPECT_TRUE(waitForCentre(screen, Shade::black));

    hub->disconnectAll();
    EXPECT_TRUE(manager()->outputIDs().isEmpty());
    // After disconnectAll every known device has an entry, the disabled one included, and each
    // entry is false.
    EXPECT_EQ(hub->connectionStates(),
              (QHash<QUuid, bool>{{output.id, false}, {disabled.id, false}, {noScreen.id, false}}));
    EXPECT_TRUE(waitForCentre(screen, Shade::white));
}

// Reconnect on air: the audience sees the clip's picture and then the new window's black, never the desktop.
// The screen is watched off the GUI thread, which is busy while the windows are made and closed.
TEST_F(CasparCGClientLocalOutputTest, ReconnectWhileAClipPlaysNeverShowsTheDesktop)
{
    hub->connectAll();
    Cue looping = localCue(VideoEndAction::stop);
    looping.localMediaLoop = true;
    hub->playCueOnLocalOutput(looping);
    ASSERT_TRUE(waitForCentre(screen, Shade::red));
    // The QPointer turns null once the old window is destroyed, which is what the later wait
    // relies on.
    const QPointer<LocalMediaOutputWindow> earlier = manager()->output(output.id);
    ASSERT_TRUE(earlier);
    ScreenWatch watch(screen);
    ASSERT_TRUE(watch.isWatching());
    // Some grabs before the reconnect give the watch a baseline to compare against.
    ASSERT_TRUE(watch.waitForGrabs(3));

    hub->reconnectAll();
    EXPECT_EQ(hub->connectionStates().value(output.id), true);
    EXPECT_EQ(manager()->outputIDs(), QList<QUuid>{output.id});
    EXPECT_NE(manager()->output(output.id), earlier);
    // With true as the default, a missing entry fails this check; only an explicit false passes.
    EXPECT_EQ(manager()->playbackStates().value(output.id, true), false);
    EXPECT_FALSE(manager()->currentMedia().contains(output.id));
    // Silent, though it may still be on the screen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !earlier || earlier->playerState().playbackState != QMediaPlayer::PlayingState; },
        5000));

    // Until the new window stands alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return earlier.isNull(); }, 20000));
    EXPECT_TRUE(waitForCentre(screen, Shade::black));
    ASSERT_TRUE(watch.waitForGrabs(3));
    // A single grab of the root would mean the desktop showed between the old window and the new
    // one.
    EXPECT_EQ(watch.grabsShowingTheRoot(), 0) << "grabs that showed the desktop, of " << watch.grabs();
    // Only the new window is left as a top-level widget.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
}

// What a Reconnect does not set up again goes, as a disconnect-all would have taken it.
TEST_F(CasparCGClientLocalOutputTest, ReconnectTakesDownTheOutputsThatDoNotComeBack)
{
    Device disabled = outputDevice(QStringLiteral("Uit"));
    // Both extra devices start enabled on screen 0, so all three windows share one screen.
    Device moved = outputDevice(QStringLiteral("Verplaatst"));
    hub->setDevices({output, disabled, moved});
    hub->connectAll();
    ASSERT_EQ(manager()->outputIDs().size(), 3);
    ASSERT_TRUE(waitForCentre(screen, Shade::black));

    disabled.isEnabled = false;
    // Index 3 puts this device past the single external screen; it stays connected, but without a
    // window.
    moved.screenIndex = 3;
    hub->setDevices({output, disabled, moved});
    hub->reconnectAll();
    EXPECT_EQ(manager()->outputIDs(), QList<QUuid>{output.id});
    EXPECT_EQ(hub->connectionStates(),
              (QHash<QUuid, bool>{{output.id, true}, {disabled.id, false}, {moved.id, true}}));
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Lokale Output: Scherm 4 niet beschikbaar (1 extern(e) scherm(en))")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelWidgets().size() == 1; }, 20000));

    // Dropping the output from the list makes the next reconnect remove its window as well, so the
    // root shows white again.
    hub->setDevices({disabled, moved});
    hub->reconnectAll();
    EXPECT_TRUE(manager()->outputIDs().isEmpty());
    EXPECT_EQ(manager()->playbackStates().value(output.id, true), false);
    EXPECT_TRUE(waitForCentre(screen, Shade::white));
}

TEST_F(CasparCGClientLocalOutputTest, ConnectAndDisconnectOneOutput)
{
    hub->connect(output);
    EXPECT_EQ(hub->connectionStates().value(output.id), true);
    ASSERT_NE(manager()->output(output.id), nullptr);
    EXPECT_TRUE(waitForCentre(screen, Shade::black));

    hub->disconnect(output);
    EXPECT_EQ(hub->connectionStates().value(output.id, true), false);
    EXPECT_EQ(manager()->output(output.id), nullptr);
    EXPECT_EQ(manager()->playbackStates().value(output.id, true), false);
    EXPECT_TRUE(waitForCentre(screen, Shade::white));
}

TEST_F(CasparCGClientLocalOutputTest, CuesAndItemsThatAreNotForALocalOutputChangeNothing)
{
    Cue noTarget = localCue(VideoEndAction::stop);
    noTarget.targetDeviceID.reset();
    Cue unknownTarget = localCue(VideoEndAction::stop);
    unknownTarget.targetDeviceID = QUuid::createUuid();
    Cue serverTarget = localCue(VideoEndAction::stop);
    serverTarget.targetDeviceID = server.id;
    // This cue has a valid target but an empty path.
    const Cue noFile = localCue(VideoEndAction::stop, QString());

    for (const Cue &cue : {noTarget, unknownTarget, serverTarget, noFile}) {
        hub->playCueOnLocalOutput(cue);
        MediaItem item;
        item.targetDeviceID = cue.targetDeviceID;
        item.localMediaPath = cue.localMediaPath;
        hub->playMediaItemOnLocalOutput(item);
    }
    // noFile is left out here because stopping a fileless cue still clears its target by its end
    // action, as CueEndActionChoosesFreezeOrStop shows.
    for (const Cue &cue : {noTarget, unknownTarget, serverTarget}) {
        hub->stopCueOnLocalOutput(cue);
        MediaItem item;
        item.targetDeviceID = cue.targetDeviceID;
        hub->stopMediaItemOnLocalOutput(item);
    }
    EXPECT_TRUE(manager()->outputIDs().isEmpty());
    EXPECT_TRUE(manager()->playbackStates().isEmpty());
    EXPECT_TRUE(manager()->currentMedia().isEmpty());
    // Not a single log line is written for any of these cues or items.
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST_F(CasparCGClientLocalOutputTest, CueEndActionChoosesFreezeOrStop)
{
    const Cue freezing = localCue(VideoEndAction::freeze);
    // No connect comes first: playing the cue makes the output's window itself.
    hub->playCueOnLocalOutput(freezing);
    ASSERT_TRUE(waitForCentre(screen, Shade::red));
    EXPECT_EQ(manager()->playbackStates().value(output.id), true);

    hub->stopCueOnLocalOutput(freezing);
    EXPECT_EQ(manager()->playbackStates().value(output.id, true), false);
    // currentMedia holds the file's name, not its full path.
    EXPECT_EQ(manager()->currentMedia().value(output.id), QStringLiteral("red-then-blue.mp4"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Freeze keeps the clip loaded and paused rather than cleared.
            return manager()->output(output.id)->playerState().playbackState == QMediaPlayer::PausedState;
        },
        5000));

    // A cue without a file still clears the device by its own end action.
    hub->stopCueOnLocalOutput(localCue(VideoEndAction::stop, QString()));
    EXPECT_FALSE(manager()->currentMedia().contains(output.id));
    EXPECT_TRUE(waitForCentre(screen, Shade::black));
}

TEST_F(CasparCGClientLocalOutputTest, MediaItemsLoopAndAlwaysStopToBlack)
{
    MediaItem item;
    item.targetDeviceID = output.id;
    item.localMediaPath = TestClips::redThenBlue();
    item.localMediaLoop = true;

    hub->playMediaItemOnLocalOutput(item);
    ASSERT_NE(manager()->output(output.id), nullptr);
    // The item's loop flag reaches the window as a loop observer.
    EXPECT_TRUE(manager()->output(output.id)->hasLoopObserver());
    ASSERT_TRUE(waitForCentre(screen, Shade::red));

    // A media item carries no end action here, so stopping it clears to black even though it
    // looped.
    hub->stopMediaItemOnLocalOutput(item);
    EXPECT_EQ(manager()->playbackStates().value(output.id, true), false);
    EXPECT_FALSE(manager()->currentMedia().contains(output.id));
    EXPECT_TRUE(waitForCentre(screen, Shade::black));
}
