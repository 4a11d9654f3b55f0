/*
 * Tests how the CasparCGClient hub runs prompter devices. For a device of type autoscript it
 * creates an AutoscriptClient as its own child. It copies that client's up or down state and its
 * error text into connectionStates and connectionErrors on a periodic mirror tick, not at the
 * moment they change. Each test drives a LoopbackPrompter on local ports and polls the hub's maps.
 * The tests cover port checks made before any client exists, sending a cue's script only to
 * prompters that are up, and how disconnecting or connecting again removes or replaces the client.
 */
#include "devices/AutoscriptClient.h"
#include "devices/CasparCGClient.h"
#include "support/LinkEvents.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackPrompter.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

using Side = LoopbackPrompter::Side;

// The hub's share of the prompter link: one client per prompter device, its state copied into the hub.
class AutoscriptClientHubTest : public ::testing::Test {
protected:
    // The clients write their log to standard output, which capture holds. On a failure that log
    // goes to stderr so it shows next to the failed expectation.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // Polls until the hub holds a state for the device and that state equals up. A missing entry
    // counts as not yet, so waiting for false needs the mirror to have written an explicit false.
    bool waitForState(const QUuid &id, bool up)
    {
        return QTest::qWaitFor([&] {
            const auto state = hub->connectionStates().constFind(id);
            return state != hub->connectionStates().constEnd() && *state == up;
        });
    }
    // A device of type autoscript on the loopback, whose port is the lower port the client will
    // listen on.
    Device prompterDevice(const QString &name, quint16 port)
    {
        return loopbackDevice(name, DeviceType::autoscript, port);
    }

    TempSettings store;
    TimerScaleGuard timers{0.01};
    StdoutCapture capture;
    // Declared after store because the hub reads store.settings() when it is constructed, and
    // members are initialised in declaration order.
    std::unique_ptr<CasparCGClient> hub = std::make_unique<CasparCGClient>(store.settings());
};

} // namespace

TEST_F(AutoscriptClientHubTest, PrompterStateReachesTheHubThroughTheMirror)
{
    LoopbackPrompter prompter;
    Device device = prompterDevice(QStringLiteral("Prompter"), prompter.lowerPort());
    // The interface is set on the device so the test can check that the client takes it from
    // there.
    device.networkInterface = QStringLiteral("127.0.0.1");
    hub->setDevices({device});
    hub->connectAll();

    AutoscriptClient *client = hub->autoscriptClients().value(device.id);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->parent(), hub.get());
    EXPECT_EQ(client->host(), device.host);
    EXPECT_EQ(client->lowerPort(), prompter.lowerPort());
    EXPECT_EQ(client->networkInterface(), device.networkInterface);
    EXPECT_NE(client->heartbeatTimer(), nullptr);
    // The prompter device adds nothing to connectionIDs.
    EXPECT_TRUE(hub->connectionIDs().isEmpty());
    // Nothing reaches the hub but through the mirror's tick.
    EXPECT_FALSE(hub->connectionStates().contains(device.id));

    // The first tick after the upper port connects writes the up state.
    EXPECT_TRUE(waitForState(device.id, true));
    EXPECT_TRUE(client->isConnected());

    // The upper port goes and cannot come back: down, with the client's error text.
    prompter.stopListening();
    prompter.closeUpper();
    EXPECT_TRUE(waitForState(device.id, false));
    // The hub copies the client's error text as it is.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hub->connectionErrors().value(device.id) == QStringLiteral("Connection refused"); }));

    // The prompter's own connection alone brings it up again; the error stays until the upper port is back.
    prompter.connectLower();
    // Up again through the lower port alone, while the upper port still refuses.
    EXPECT_TRUE(waitForState(device.id, true));
    ASSERT_TRUE(prompter.listen());
    // Once the prompter listens again, the client's upper reconnect succeeds and the hub drops the
    // error entry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hub->connectionErrors().contains(device.id); }));
}

TEST_F(AutoscriptClientHubTest, PortsOutsideTheDeviceRangeAreHandled)
{
    // Port 0 falls back to the default lower port 10540, with the upper port one above at 10541.
    // 70000 does not fit in a 16-bit port, so the hub makes no client for it.
    Device defaultPort = prompterDevice(QStringLiteral("Default"), 0);
    Device tooHigh = prompterDevice(QStringLiteral("Too high"), 0);
    tooHigh.port = 70000;
    hub->setDevices({defaultPort, tooHigh});
    hub->connectAll();

    const AutoscriptClient *client = hub->autoscriptClients().value(defaultPort.id);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->lowerPort(), 10540);
    EXPECT_EQ(client->upperPort(), 10541);

    EXPECT_FALSE(hub->autoscriptClients().contains(tooHigh.id));
    // The default of true makes a missing entry fail, so the hub must record an explicit down
    // state for the refused device.
    EXPECT_FALSE(hub->connectionStates().value(tooHigh.id, true));
    EXPECT_EQ(hub->connectionErrors().value(tooHigh.id), QStringLiteral("Invalid port: 70000"));
    // The refusal is logged with the device's name and the error text that is stored in
    // connectionErrors.
    EXPECT_TRUE(capture.contains(QStringLiteral("Autoscript: Not connecting Too high: Invalid port: 70000")));
    hub->disconnectAll();
}

TEST_F(AutoscriptClientHubTest, ScriptGoesOnlyToConnectedPrompters)
{
    LoopbackPrompter live;
    LoopbackPrompter idle;
    // idle stops listening and its lower port is never dialled, so both its links stay down.
    idle.stopListening();
    const Device liveDevice = prompterDevice(QStringLiteral("Live"), live.lowerPort());
    const Device idleDevice = prompterDevice(QStringLiteral("Idle"), idle.lowerPort());
    hub->setDevices({liveDevice, idleDevice});
    hub->connectAll();
    ASSERT_TRUE(waitForState(liveDevice.id, true));
    ASSERT_TRUE(waitForState(idleDevice.id, false));

    Cue cue;
    cue.title = QStringLiteral("Opening");
    cue.prompterScript = QStringLiteral("Good evening.");
    // The index is zero-based, so 4 gives storyNum 5 on the live prompter. The "13 chars" logged
    // below counts "Good evening.".
    hub->sendPrompterScript(cue, 4);

    // The prompter with both links down says that its script did not go out, and keeps what it had. Read
    // before the event loop runs again: its next failed attempt to connect (or a refusal still on its way)
    // rightly replaces that status with its link's.
    const AutoscriptClient *down = hub->autoscriptClients().value(idleDevice.id);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(capture.lines().count(QStringLiteral("Autoscript: Script for 'Opening' was not sent")), 1);
    EXPECT_EQ(down->statusMessage(), QStringLiteral("Fout: script niet gestuurd: Opening"));
    EXPECT_EQ(down->lastSentCueTitle(), std::nullopt);
    EXPECT_EQ(hub->autoscriptClients().value(liveDevice.id)->statusMessage(),
              QStringLiteral("Script gestuurd: Opening"));

    // Waits for the take, which goes out after the story, so the story has arrived by then.
    ASSERT_TRUE(live.waitForMessages(Side::upper, QStringLiteral("<roElementAction operation=\"TAKE\">")));
    const QStringList stories = live.messagesWith(Side::upper, QStringLiteral("<roStorySend>"));
    ASSERT_EQ(stories.size(), 1);
    EXPECT_TRUE(stories.first().contains(QStringLiteral("<storyNum>5</storyNum>")));
    EXPECT_EQ(capture.lines().count(QStringLiteral("Autoscript: Sent script for 'Opening' (13 chars)")), 1);
    // No "Cannot send" line appears anywhere, so neither client wrote to an upper port that was
    // down.
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Cannot send")));
}

TEST_F(AutoscriptClientHubTest, DisconnectingStopsThePrompterAndMarksItDown)
{
    LoopbackPrompter prompter;
    const Device device = prompterDevice(QStringLiteral("Prompter"), prompter.lowerPort());

    // Both ways of taking the prompter away run against one LoopbackPrompter. Each pass sets up
    // and connects afresh, so the second pass also shows that a client can be made again after one
    // was removed.
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "disabled, then reconnect all" : "disconnect one");
        hub->setDevices({device});
        hub->connectAll();
        prompter.connectLower();
        ASSERT_TRUE(waitForState(device.id, true));
        // QPointer turns null when the client object is destroyed, which can happen after the call
        // returns; the wait below relies on that.
        const QPointer<AutoscriptClient> client = hub->autoscriptClients().value(device.id);

        if (all) {
            // The settings editor's reconnect after the operator switched the prompter off.
            Device off = device;
            off.isEnabled = false;
            hub->setDevices({off});
            hub->disconnectAll();
            hub->connectAll();
        } else {
            hub->disconnect(device);
        }
        EXPECT_TRUE(hub->autoscriptClients().isEmpty());
        // The default of true makes a missing entry fail, so the hub must hold an explicit down
        // state, not just forget the device.
        EXPECT_FALSE(hub->connectionStates().value(device.id, true));
        // A prompter taken away on purpose leaves no error behind.
        EXPECT_FALSE(hub->connectionErrors().contains(device.id));
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }));
        // The client's end closes the prompter's lower connection.
        EXPECT_TRUE(prompter.waitForLowerClosed());
        // No late tick brings the state back.
        QTest::qWait(scaledMs(CasparCGClient::prompterStateMirrorIntervalMs) * 5);
        // Five mirror intervals give any tick queued before the disconnect time to write the state
        // back, and none does.
        EXPECT_FALSE(hub->connectionStates().value(device.id, true));
    }
}

TEST_F(AutoscriptClientHubTest, ConnectingAgainReplacesTheClient)
{
    LoopbackPrompter prompter;
    const Device device = prompterDevice(QStringLiteral("Prompter"), prompter.lowerPort());
    hub->setDevices({device});
    hub->connect(device);
    const QPointer<AutoscriptClient> first = hub->autoscriptClients().value(device.id);
    // A second connect with no disconnect in between.
    hub->connect(device);
    AutoscriptClient *second = hub->autoscriptClients().value(device.id);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    // The first client is destroyed, and its listener with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    // The port was free for the new client.
    EXPECT_EQ(second->connectionError(), std::nullopt);
    prompter.connectLower();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->isConnected(); }));
    // The new client dials the upper port once.
    EXPECT_TRUE(prompter.waitForUpperConnections(1));
}
