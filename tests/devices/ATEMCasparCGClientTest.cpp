// The hub's ATEM share against fake switchers: links made and dropped, the states and errors it publishes,
// the connected switcher, and the switcher commands of a cue.
#include "DeviceCommands.h"
#include "devices/ATEMConnection.h"
#include "devices/CasparCGClient.h"
#include "support/LoopbackAtemSwitcher.h"
#include "support/LoopbackDevice.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QTest>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// Each test gets one fake switcher that beats every 50 ms and starts with program input 2, and a
// fresh hub over temporary settings. Timers are scaled to 0.05 so reconnect and timeout delays
// pass quickly. All output is captured and printed only when a test fails.
class CasparCGClientAtemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        switcher.setHeartbeatMs(50);
        switcher.setInitialState({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 2)});
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // Polls the hub's published state for id until it equals up. A missing entry counts as not
    // reached, so waiting for false needs the device to have been given a state.
    bool waitForState(const QUuid &id, bool up, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                const auto state = hub->connectionStates().constFind(id);
                return state != hub->connectionStates().constEnd() && *state == up;
            },
            timeoutMs);
    }
    bool waitForLine(const QString &line)
    {
        return QTest::qWaitFor([&] { return capture.contains(line); });
    }

    // Members are destroyed in reverse order, so the hub goes first while the capture, timer guard
    // and switcher still exist.
    StdoutCapture capture;
    TempSettings store;
    TimerScaleGuard timers{0.05};
    LoopbackAtemSwitcher switcher;
    std::unique_ptr<CasparCGClient> hub = std::make_unique<CasparCGClient>(store.settings());
};

} // namespace

TEST_F(CasparCGClientAtemTest, TheHubFollowsTheSwitcher)
{
    const Device atem = loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, switcher.port());
    hub->setDevices({atem});
    EXPECT_EQ(hub->connectedATEM(), nullptr);
    hub->connectAll();

    ASSERT_TRUE(waitForState(atem.id, true));
    ASSERT_TRUE(waitForLine(QStringLiteral("Connected ATEM Switcher")));
    // The connecting message is first logged as an error line, then dropped from connectionErrors
    // once the link is up.
    EXPECT_TRUE(capture.contains(QStringLiteral("Error ATEM Switcher: Verbinden met ATEM 127.0.0.1...")));
    EXPECT_FALSE(hub->connectionErrors().contains(atem.id));
    ATEMConnection *link = hub->atemConnections().value(atem.id);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(hub->connection(atem.id), link);
    // The link is a child of the hub, so the hub deletes it.
    EXPECT_EQ(link->parent(), hub.get());
    ASSERT_EQ(hub->connectedATEM(), link);
    EXPECT_EQ(hub->connectedATEM()->programInput().value(0), 2);

    // A change of the program value to 3010, sent reliably, must reach the hub's copy.
    switcher.sendReliable({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 3010)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->connectedATEM()->programInput().value(0) == 3010; }));

    // The switcher goes away: the hub shows it down with the link's text, then up again without anyone
    // reconnecting.
    switcher.setSilent(true);
    // Silencing the switcher stops its heartbeats, which the scaled timers turn into a quick loss.
    ASSERT_TRUE(waitForState(atem.id, false));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return hub->connectionErrors().value(atem.id) == QStringLiteral("ATEM verbinding verloren");
    }));
    EXPECT_EQ(hub->connectedATEM(), nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("Disconnected ATEM Switcher")));
    switcher.setSilent(false);
    ASSERT_TRUE(waitForState(atem.id, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->connectionErrors().contains(atem.id); }));
    // The same link object comes back; the hub made no new one.
    EXPECT_EQ(hub->connectedATEM(), link);
}

TEST_F(CasparCGClientAtemTest, ConnectedATEMIsTheFirstConnectedSwitcherInTheList)
{
    // A silent switcher never answers, so the first device stays down while the second connects,
    // and connectedATEM skips the first.
    LoopbackAtemSwitcher offSwitcher;
    offSwitcher.setSilent(true);
    const Device first = loopbackDevice(QStringLiteral("Off"), DeviceType::atem, offSwitcher.port());
    const Device second = loopbackDevice(QStringLiteral("On"), DeviceType::atem, switcher.port());
    hub->setDevices({first, second});
    hub->connectAll();
    ASSERT_TRUE(waitForState(second.id, true));
    EXPECT_EQ(hub->atemConnections().size(), 2);
    EXPECT_EQ(hub->connectedATEM(), hub->atemConnections().value(second.id));

    switcher.setSilent(true);
    ASSERT_TRUE(waitForState(second.id, false));
    // With its only connected switcher down the hub reports none, though both links still exist.
    EXPECT_EQ(hub->connectedATEM(), nullptr);
}

TEST_F(CasparCGClientAtemTest, PortsOutsideTheLinkRangeAreDefaultedOrRefused)
{
    // Port 0 falls back to 9910. Port 70000 is above 65535, the largest port, and is refused with
    // an error that is published and logged.
    const Device noPort = loopbackDevice(QStringLiteral("Default"), DeviceType::atem, 0);
    Device badPort = loopbackDevice(QStringLiteral("Bad"), DeviceType::atem, 0);
    badPort.port = 70000;
    hub->setDevices({noPort, badPort});
    hub->connectAll();
    ASSERT_NE(hub->atemConnections().value(noPort.id), nullptr);
    EXPECT_EQ(hub->atemConnections().value(noPort.id)->port(), 9910);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return hub->connectionErrors().value(badPort.id) == QStringLiteral("Invalid ATEM port: 70000");
    }));
    EXPECT_TRUE(waitForState(badPort.id, false));
    EXPECT_TRUE(waitForLine(QStringLiteral("Error ATEM Bad: Invalid ATEM port: 70000")));
}

TEST_F(CasparCGClientAtemTest, DeviceCommandsBecomeSwitcherCommands)
{
    const Device atem = loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, switcher.port());
    // Built with false as its last argument; the last check shows it has no connection after
    // connectAll.
    const Device atemOff = loopbackDevice(QStringLiteral("Spare"), DeviceType::atem, switcher.port(),
                                          ConnectionType::tcp, false);
    hub->setDevices({atem, atemOff});
    hub->connectAll();
    ASSERT_TRUE(waitForState(atem.id, true));

    struct Case {
        DeviceCommand command;
        // The command block on the wire (length, two zero bytes, name, payload); empty: nothing is sent.
        QByteArray block;
    };
    const QList<Case> cases = {
        {commandFor(atem.id, DeviceCommandAction::setProgramInput, 5, 1),
         QByteArray::fromHex("000c000043506749"
                             "01000005")},
        {commandFor(atem.id, DeviceCommandAction::setPreviewInput, 3010, 0),
         QByteArray::fromHex("000c000043507649"
                             "00000bc2")},
        {commandFor(atem.id, DeviceCommandAction::setAuxSource, 10010, 2),
         QByteArray::fromHex("000c000043417553"
                             "0102271a")},
        // The input of a cut or an auto transition plays no part.
        {commandFor(atem.id, DeviceCommandAction::cut, 9, 1), QByteArray::fromHex("000c000044437574"
                                                                                  "01000000")},
        {commandFor(atem.id, DeviceCommandAction::autoTransition, 9, 0),
         QByteArray::fromHex("000c000044417574"
                             "00000000")},
        {commandFor(atem.id, DeviceCommandAction::rawCommand, 0, 0, QStringLiteral("PGM 1")), {}},
        {commandFor(atem.id, DeviceCommandAction::kFrameSetXPT, 1, 1), {}},
        {commandFor(atem.id, DeviceCommandAction::kFrameRecall, 0, 0, QStringLiteral("1")), {}},
    };
    // Counts commands that reach the wire; rawCommand and the two kFrame actions send nothing.
    qsizetype sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(toString(c.command.action).toStdString());
        const QStringList linesBefore = capture.lines();
        hub->executeDeviceCommand(c.command);
        if (c.block.isEmpty())
            continue;
        ++sent;
        // Waits until the fake has received exactly sent commands, so each case checks its own
        // datagram.
        ASSERT_TRUE(switcher.waitForReceived(
            [&](const QList<QByteArray> &) { return switcher.receivedCommands().size() == sent; }));
        const QByteArray datagram = switcher.receivedCommands().last();
        // The first 12 bytes of each datagram come before the command block, which must match byte
        // for byte.
        EXPECT_EQ(datagram.mid(12), c.block);
        // Bytes 10 and 11, read big-endian, must equal the running count: 1 for the first command
        // sent, 5 for the fifth.
        EXPECT_EQ(quint16((quint8(datagram[10]) << 8) | quint8(datagram[11])), quint16(sent));
    }
    // A short pause lets any late datagram arrive, so the count proves the three skipped actions
    // sent nothing.
    QTest::qWait(50);
    EXPECT_EQ(switcher.receivedCommands().size(), sent);
    // Nothing the hub sent to the switcher is reported as a device command line.
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Sent device command")));
    EXPECT_FALSE(capture.text().contains(QStringLiteral("not supported for this device")));

    hub->executeDeviceCommand(commandFor(atemOff.id, DeviceCommandAction::setProgramInput, 1, 0));
    EXPECT_TRUE(capture.contains(QStringLiteral("DeviceCommand: No connection for device")));
}

TEST_F(CasparCGClientAtemTest, PlayoutCommandsToASwitcherSayTheyWereNotSent)
{
    const Device atem = loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, switcher.port());
    hub->setDevices({atem});
    hub->connectAll();
    ASSERT_TRUE(waitForState(atem.id, true));
    // A text playout command to a switcher is refused with a send error, and no Sent line appears.
    hub->send(CasparCGCommand{atem.id, 1, 10, QStringLiteral("AMB")});
    EXPECT_TRUE(capture.contains(QStringLiteral("Send error: ATEM uses binary protocol, not text commands")));
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Sent: PLAY")));
}

TEST_F(CasparCGClientAtemTest, DisconnectingDropsTheSwitcherLinks)
{
    LoopbackAtemSwitcher other;
    other.setHeartbeatMs(50);
    const Device atem = loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, switcher.port());
    const Device second = loopbackDevice(QStringLiteral("Second"), DeviceType::atem, other.port());
    hub->setDevices({atem, second});
    hub->connectAll();
    ASSERT_TRUE(waitForState(atem.id, true));
    ASSERT_TRUE(waitForState(second.id, true));

    // Reconnecting one device replaces its link in both tables.
    ATEMConnection *before = hub->atemConnections().value(atem.id);
    // Connecting a device that already has a link builds a different link object, which both
    // tables then return.
    hub->connect(atem);
    ATEMConnection *after = hub->atemConnections().value(atem.id);
    EXPECT_NE(after, before);
    EXPECT_EQ(hub->connection(atem.id), after);
    ASSERT_TRUE(waitForState(atem.id, true));

    hub->disconnect(second);
    EXPECT_FALSE(hub->atemConnections().contains(second.id));
    EXPECT_EQ(hub->connection(second.id), nullptr);
    // value() also gives false for a missing key, so this holds whether the state was set to false
    // or removed.
    EXPECT_FALSE(hub->connectionStates().value(second.id));

    hub->disconnectAll();
    EXPECT_TRUE(hub->atemConnections().isEmpty());
    EXPECT_TRUE(hub->connectionIDs().isEmpty());
    EXPECT_FALSE(hub->connectionStates().value(atem.id));
    EXPECT_EQ(hub->connectedATEM(), nullptr);
    // A switcher device turned into another kind leaves no switcher link behind.
    Device retyped = atem;
    retyped.deviceType = DeviceType::cerebrum;
    hub->setDevices({retyped});
    // Connecting the old switcher record and then the retyped one leaves no switcher link, and a
    // cut sent to the id is refused as unsupported.
    hub->connect(atem);
    hub->connect(retyped);
    EXPECT_FALSE(hub->atemConnections().contains(atem.id));
    hub->executeDeviceCommand(commandFor(atem.id, DeviceCommandAction::cut, 0, 0));
    EXPECT_TRUE(waitForLine(QStringLiteral("Command Cut not supported for this device")));
}
