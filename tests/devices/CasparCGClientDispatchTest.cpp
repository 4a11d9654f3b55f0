// Switcher and router commands of a cue: which link they take, the bytes on the wire, the lines logged.
#include "DeviceCommands.h"
#include "devices/CasparCGClient.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"

#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

// Each test starts from one hub with eight devices: three with a live loopback peer, three with no
// link, and two pointed at a port nothing listens on. The hub is connected once in SetUp, and
// commands are then run against that shared state.
class CasparCGClientDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The playout peer answers every line with a success status built from the line's first
        // word. For example, "CLEAR 1" gets "202 CLEAR OK\r\n", so a raw command to the playout
        // link is met with a reply rather than silence.
        playoutPeer.setResponder([](const QString &line) {
            return QList<QByteArray>{"202 " + line.section(QLatin1Char(' '), 0, 0).toUtf8() + " OK\r\n"};
        });
        kFrame = loopbackDevice(QStringLiteral("Router KF"), DeviceType::kFrame, kFramePeer.port());
        cerebrum = loopbackDevice(QStringLiteral("Router CB"), DeviceType::cerebrum, cerebrumPeer.port());
        playout = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, playoutPeer.port());
        // These share the live peers' ports, but the trailing false leaves them with no link, as
        // the "without a link" cases expect. A command that wrongly went out for them would show
        // up as extra bytes on a live peer.
        kFrameOff = loopbackDevice(QStringLiteral("Router KF off"), DeviceType::kFrame, kFramePeer.port(),
                                   ConnectionType::tcp, false);
        cerebrumOff = loopbackDevice(QStringLiteral("Router CB off"), DeviceType::cerebrum,
                                     cerebrumPeer.port(), ConnectionType::tcp, false);
        atemOff =
            loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, 9910, ConnectionType::tcp, false);
        // Connecting to an unused loopback port fails, which gives FailedSendsWriteTheirErrorLines
        // devices whose sends can only fail.
        kFrameDown =
            loopbackDevice(QStringLiteral("Router KF down"), DeviceType::kFrame, unusedLoopbackPort());
        cerebrumDown =
            loopbackDevice(QStringLiteral("Router CB down"), DeviceType::cerebrum, unusedLoopbackPort());
        hub = std::make_unique<CasparCGClient>(settings.settings());
        hub->setDevices(
            {kFrame, cerebrum, playout, kFrameOff, cerebrumOff, atemOff, kFrameDown, cerebrumDown});
        hub->connectAll();
        // The three live links must report true, while the two unreachable devices only need a
        // state entry, meaning their failed attempt has been recorded. Without this wait the first
        // cases could run before any link is up.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                const auto &states = hub->connectionStates();
                return states.value(kFrame.id) && states.value(cerebrum.id) && states.value(playout.id) &&
                       states.contains(kFrameDown.id) && states.contains(cerebrumDown.id);
            },
            5000));
    }

    // Members are built in declaration order and destroyed in reverse, so the hub goes first and
    // anything it prints while shutting down still lands in the capture and reaches live peers.
    StdoutCapture capture;
    TempSettings settings;
    LoopbackTcpPeer kFramePeer;
    LoopbackTcpPeer cerebrumPeer;
    LoopbackTcpPeer playoutPeer;
    Device kFrame;
    Device cerebrum;
    Device playout;
    Device kFrameOff;
    Device cerebrumOff;
    Device atemOff;
    Device kFrameDown;
    Device cerebrumDown;
    std::unique_ptr<CasparCGClient> hub;
};

// Each case sends one command and then a K-Frame fence, and only the bytes and lines that arrived
// since the case began are compared. Because of this, a case expecting nothing on the K-Frame link
// can still prove that nothing was sent there.
TEST_F(CasparCGClientDispatchTest, CommandsReachTheRightLinkAsFramesOrText)
{
    // Once "END\r\n" has arrived on the K-Frame link, any bytes this case sent on that same link
    // before it have arrived too.
    const DeviceCommand fence =
        commandFor(kFrame.id, DeviceCommandAction::rawCommand, 0, 0, QStringLiteral("END"));
    const QByteArray fenceBytes = "END\r\n";
    const QString fenceLog = QStringLiteral("Sent K-Frame raw: END");
    struct Case {
        const char *name;
        DeviceCommand command;
        QByteArray kFrameBytes;
        QByteArray cerebrumBytes;
        QByteArray playoutBytes;
        QStringList logs;
    };
    // An empty QByteArray means that peer must receive nothing during the case. The two crosspoint
    // cases differ only in their numbers (12, 5 against 513, 300), and each pins the exact binary
    // frame sent. Recall sends its preset text with no line end, K-Frame raw text gains "\r\n",
    // and playout raw text gains "\n\r\n". The router routing lines read 0, 1 and 2 for program,
    // preview and aux, followed by the first number.
    const QList<Case> cases{
        {"no device",
         commandFor(std::nullopt, DeviceCommandAction::cut),
         {},
         {},
         {},
         {"DeviceCommand: No device ID set"}},
        {"crosspoint",
         commandFor(kFrame.id, DeviceCommandAction::kFrameSetXPT, 12, 5),
         QByteArray::fromHex("10020400 05000c09 1003"),
         {},
         {},
         {"Sent K-Frame command: Set Crosspoint (XPT)"}},
        {"crosspoint with high numbers",
         commandFor(kFrame.id, DeviceCommandAction::kFrameSetXPT, 513, 300),
         QByteArray::fromHex("10020411 2c02013e 1003"),
         {},
         {},
         {"Sent K-Frame command: Set Crosspoint (XPT)"}},
        {"preset recall",
         commandFor(kFrame.id, DeviceCommandAction::kFrameRecall, 0, 0, QStringLiteral("5")),
         "5",
         {},
         {},
         {"Sent K-Frame command: Recall Preset"}},
        {"preset recall without a preset",
         commandFor(kFrame.id, DeviceCommandAction::kFrameRecall),
         {},
         {},
         {},
         {"K-Frame command Recall Preset has no data to send"}},
        {"raw text to a K-Frame",
         commandFor(kFrame.id, DeviceCommandAction::rawCommand, 0, 0, "SALVO 3"),
         "SALVO 3\r\n",
         {},
         {},
         {"Sent K-Frame raw: SALVO 3"}},
        {"cut on a K-Frame",
         commandFor(kFrame.id, DeviceCommandAction::cut),
         {},
         {},
         {},
         {"K-Frame command Cut has no data to send"}},
        {"K-Frame without a link",
         commandFor(kFrameOff.id, DeviceCommandAction::kFrameSetXPT, 1, 2),
         {},
         {},
         {},
         {"K-Frame: No connection for device"}},
        {"program input on a router",
         commandFor(cerebrum.id, DeviceCommandAction::setProgramInput, 5, 1),
         {},
         "VIDEO OUTPUT ROUTING:\n0 5\n\r\n",
         {},
         {"Sent device command: Set Program Input"}},
        {"preview input on a router",
         commandFor(cerebrum.id, DeviceCommandAction::setPreviewInput, 3),
         {},
         "VIDEO OUTPUT ROUTING:\n1 3\n\r\n",
         {},
         {"Sent device command: Set Preview Input"}},
        {"aux source on a router",
         commandFor(cerebrum.id, DeviceCommandAction::setAuxSource, 7, 2),
         {},
         "VIDEO OUTPUT ROUTING:\n2 7\n\r\n",
         {},
         {"Sent device command: Set AUX Source"}},
        {"cut on a router",
         commandFor(cerebrum.id, DeviceCommandAction::cut),
         {},
         {},
         {},
         {"Command Cut not supported for this device"}},
        {"crosspoint on a router",
         commandFor(cerebrum.id, DeviceCommandAction::kFrameSetXPT, 1, 2),
         {},
         {},
         {},
         {"Command Set Crosspoint (XPT) not supported for this device"}},
        {"empty raw command on a router",
         commandFor(cerebrum.id, DeviceCommandAction::rawCommand),
         {},
         {},
         {},
         {"Command Raw Command not supported for this device"}},
        {"raw text to a playout server",
         commandFor(playout.id, DeviceCommandAction::rawCommand, 0, 0, "CLEAR 1"),
         {},
         {},
         "CLEAR 1\n\r\n",
         {"Sent device command: Raw Command"}},
        {"router without a link",
         commandFor(cerebrumOff.id, DeviceCommandAction::setProgramInput, 1),
         {},
         {},
         {},
         {"DeviceCommand: No connection for device"}},
        {"switcher without a link",
         commandFor(atemOff.id, DeviceCommandAction::setProgramInput, 5, 1),
         {},
         {},
         {},
         {"DeviceCommand: No connection for device"}},
        {"unknown device",
         commandFor(QUuid::createUuid(), DeviceCommandAction::setProgramInput, 5, 1),
         {},
         {},
         {},
         {"DeviceCommand: No connection for device"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The peers and the capture keep everything from earlier cases, so each count marks where
        // this case's slice begins.
        const qsizetype kFrameBefore = kFramePeer.received().size();
        const qsizetype cerebrumBefore = cerebrumPeer.received().size();
        const qsizetype playoutBefore = playoutPeer.received().size();
        const qsizetype logsBefore = capture.lines().size();
        hub->executeDeviceCommand(c.command);
        // The other links' bytes and every awaited line come first; the K-Frame fence then closes this case's
        // K-Frame bytes.
        EXPECT_TRUE(cerebrumPeer.waitForBytes(cerebrumBefore + c.cerebrumBytes.size()));
        EXPECT_TRUE(playoutPeer.waitForBytes(playoutBefore + c.playoutBytes.size()));
        // Expected lines may come in any order; this only waits until every one of them is
        // present.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList logs = capture.lines().mid(logsBefore);
                return std::all_of(c.logs.begin(), c.logs.end(),
                                   [&](const QString &l) { return logs.contains(l); });
            },
            5000));
        // The fence goes out only after the other links and the log have settled, so its arrival
        // bounds this case's K-Frame bytes.
        hub->executeDeviceCommand(fence);
        // Without the fence nothing below can be judged.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return kFramePeer.received().mid(kFrameBefore).endsWith(fenceBytes) &&
                       capture.lines().mid(logsBefore).contains(fenceLog);
            },
            5000));
        // The slice must be exactly the case's bytes followed by the fence, so a stray, repeated
        // or split frame fails here.
        EXPECT_EQ(kFramePeer.received().mid(kFrameBefore), c.kFrameBytes + fenceBytes);
        EXPECT_EQ(cerebrumPeer.received().mid(cerebrumBefore), c.cerebrumBytes);
        EXPECT_EQ(playoutPeer.received().mid(playoutBefore), c.playoutBytes);
        // Only the fence's own line is removed; everything else must match the expected list
        // exactly and in order, so any extra line fails the case.
        QStringList logs = capture.lines().mid(logsBefore);
        logs.removeOne(fenceLog);
        EXPECT_EQ(logs, c.logs);
    }
}

// Each command goes to a device whose link never came up. Exactly one line containing the case's
// prefix must appear, and no line may contain "Sent", since QStringList::filter matches
// substrings.
TEST_F(CasparCGClientDispatchTest, FailedSendsWriteTheirErrorLines)
{
    struct Case {
        const char *name;
        DeviceCommand command;
        QString prefix;
    };
    const QList<Case> cases{
        {"crosspoint", commandFor(kFrameDown.id, DeviceCommandAction::kFrameSetXPT, 1, 2),
         "K-Frame SW-P-08 error: "},
        {"raw text to a K-Frame", commandFor(kFrameDown.id, DeviceCommandAction::rawCommand, 0, 0, "SALVO"),
         "K-Frame raw command error: "},
        {"routing text", commandFor(cerebrumDown.id, DeviceCommandAction::setProgramInput, 1),
         "Device command error: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logsBefore = capture.lines().size();
        hub->executeDeviceCommand(c.command);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return capture.lines().mid(logsBefore).filter(c.prefix).size() == 1; }, 5000));
        EXPECT_TRUE(capture.lines().mid(logsBefore).filter(QStringLiteral("Sent")).isEmpty());
    }
}
