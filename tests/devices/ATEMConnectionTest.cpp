// The ATEM link against a fake switcher over loopback UDP: the bytes on the wire, the state it mirrors, and
// how it loses and finds the switcher again.
#include "devices/ATEMConnection.h"
#include "support/LinkEvents.h"
#include "support/LoopbackAtemSwitcher.h"
#include "support/StdoutCapture.h"
#include "support/TimerScaleGuard.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// Turns a hex literal into raw bytes, so that expected datagrams can be compared byte for byte
// with what the fake switcher received. Adjacent string literals are joined by the compiler before
// the conversion.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Each test gets its own stdout capture, timer scale, fake switcher on its own port and event
// recorder. Links made inside a test body are locals there, so they are destroyed before any of
// these members.
class ATEMConnectionTest : public ::testing::Test {
protected:
    // Prints the captured log and the recorded events, joined by " | ", only when the test failed,
    // so passing runs stay quiet.
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString() << "events: " << events.events.join(" | ").toStdString()
                      << "\n";
    }

    // The empty third argument is the local interface, as
    // ASocketThatCannotOpenIsReportedAndTriedAgain shows. The recorder is attached before connect
    // is called, so the link's very first state change is recorded too.
    std::unique_ptr<ATEMConnection> makeLink(const QString &host = QStringLiteral("127.0.0.1"))
    {
        auto link = std::make_unique<ATEMConnection>(host, switcher.port(), QString());
        events.attach(*link);
        return link;
    }
    // A link through the handshake and the first state packet.
    std::unique_ptr<ATEMConnection> connectedLink()
    {
        // connect() only starts the handshake; completion is seen through the recorded
        // "state:true" event.
        auto link = makeLink();
        link->connect();
        // EXPECT rather than ASSERT: gtest's ASSERT macros only compile in functions returning
        // void. A failed wait therefore still hands back the link, and the test fails on its next
        // check.
        EXPECT_TRUE(events.waitFor(QStringLiteral("state:true")));
        return link;
    }

    // Declared first, so it is constructed before, and destroyed after, the timer guard, the
    // switcher and the recorder.
    StdoutCapture capture;
    // Seconds become tens of milliseconds; the switcher's heartbeat keeps well inside the silence limit.
    TimerScaleGuard timers{0.05};
    // Listens on loopback; port() is what every link in the fixture is pointed at.
    LoopbackAtemSwitcher switcher;
    // Records link events in arrival order as text such as "state:true" or "error:<text>".
    LinkEvents events;
};

} // namespace

TEST_F(ATEMConnectionTest, HandshakeAcknowledgesAndMirrorsTheSwitcherState)
{
    // The block index becomes the hash key and the number the value; the InCm block has no
    // mirrored field checked here.
    switcher.setInitialState({
        LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 5),
        LoopbackAtemSwitcher::sourceBlock("PrvI", 0, 6),
        LoopbackAtemSwitcher::sourceBlock("AuxS", 2, 10010),
        LoopbackAtemSwitcher::block("InCm", QByteArray(4, '\x01')),
    });
    auto link = connectedLink();
    const QString host = QStringLiteral("127.0.0.1");
    // The hello plus two further datagrams must have arrived before the byte comparisons below can
    // index them.
    ASSERT_TRUE(
        switcher.waitForReceived([](const QList<QByteArray> &received) { return received.size() >= 3; }));

    // The link reports down, then the connecting text naming the host. In these tests "error:-"
    // always comes right before each "state:true".
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:false"),
                                          QStringLiteral("error:Verbinden met ATEM 127.0.0.1..."),
                                          QStringLiteral("error:-"), QStringLiteral("state:true")}));
    ASSERT_GE(switcher.received().size(), 3);
    // The first datagram is compared as a whole 20-byte hello; the next two are fixed 12-byte
    // replies.
    EXPECT_EQ(switcher.received()[0], hex("1014133700000000003a00000100000000000000"));
    EXPECT_EQ(switcher.received()[1], hex("800c13370000000000030000"));
    EXPECT_EQ(switcher.received()[2], hex("800c80010001000000000000"));
    // sessionID() reports 0x8001 while the handshake log line names 0x1337, so the session the
    // link keeps is not the one it logs at the hello reply.
    EXPECT_EQ(link->sessionID(), 0x8001);
    EXPECT_EQ(link->lastReceivedRemoteID(), 1);
    EXPECT_EQ(link->handshakeState(), ATEMHandshakeState::connected);
    // The initial state packet alone fills all three mirrors.
    EXPECT_EQ(link->programInput(), (QHash<int, int>{{0, 5}}));
    EXPECT_EQ(link->previewInput(), (QHash<int, int>{{0, 6}}));
    EXPECT_EQ(link->auxSource(), (QHash<int, int>{{2, 10010}}));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: Sent hello to %1:%2").arg(host).arg(switcher.port())));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: Handshake complete, session=0x1337")));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: Connected to ") + host));

    // Every reliable packet is acknowledged at once with its own id.
    const quint16 id = switcher.sendReliable({LoopbackAtemSwitcher::sourceBlock("PrgI", 1, 3010)});
    // The acknowledgement is awaited before the mirror is read, relying on the link applying a
    // packet no later than it acknowledges it.
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().contains(id); }));
    // A block for a new index is merged into the hash; the entry for index 0 is kept.
    EXPECT_EQ(link->programInput(), (QHash<int, int>{{0, 5}, {1, 3010}}));
}

TEST_F(ATEMConnectionTest, TheLinkIsUpOnlyWithThePacketAfterTheHelloReply)
{
    // The switcher answers the hello but sends no state packet afterwards.
    switcher.setSendsStateAfterHello(false);
    auto link = makeLink();
    link->connect();
    // Two datagrams: the hello and the link's reply to the switcher's answer.
    ASSERT_TRUE(
        switcher.waitForReceived([](const QList<QByteArray> &received) { return received.size() >= 2; }));
    EXPECT_EQ(switcher.received()[1], hex("800c13370000000000030000"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return capture.contains(QStringLiteral("ATEM: Handshake complete, session=0x1337")); }));
    // Gives a premature "state:true" time to show up before its absence is checked.
    QTest::qWait(20);
    EXPECT_FALSE(events.events.contains(QStringLiteral("state:true")));
    // The hello answer alone does not complete the handshake; the state stays sentHello.
    EXPECT_EQ(link->handshakeState(), ATEMHandshakeState::sentHello);

    // The state packet gets id 5 instead of the next id, to show that the acknowledgement below
    // follows the id that arrived.
    switcher.setNextPacketID(5);
    switcher.sendReliable(
        {LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 5), LoopbackAtemSwitcher::sourceBlock("PrvI", 0, 6)});
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    // Only the last two events are compared, because earlier ones come from the connect call.
    EXPECT_EQ(events.events.mid(events.events.size() - 2),
              QStringList({QStringLiteral("error:-"), QStringLiteral("state:true")}));
    ASSERT_TRUE(
        switcher.waitForReceived([](const QList<QByteArray> &received) { return received.size() >= 3; }));
    EXPECT_EQ(switcher.received()[2], hex("800c80010005000000000000"));
    EXPECT_EQ(link->sessionID(), 0x8001);
    EXPECT_EQ(link->programInput().value(0), 5);
    EXPECT_EQ(link->previewInput().value(0), 6);
}

TEST_F(ATEMConnectionTest, HelloResultCodes)
{
    // A null result is passed to setHelloResult as it is; SCOPED_TRACE shows it as -1.
    struct Case {
        std::optional<quint8> result;
        bool accepted;
        QString logLine;
    };
    // Results 2 and 4 complete the handshake, and 4 also logs a reconnect request; result 3 is
    // refused with the full-switcher error.
    const QList<Case> cases = {
        {std::nullopt, true, {}},
        {quint8(2), true, {}},
        {quint8(4), true, QStringLiteral("ATEM: Reconnect requested")},
        {quint8(3), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result ? int(*c.result) : -1);
        // Each case uses its own switcher and link. The peer is declared first, so the link is
        // destroyed before its peer at the end of each iteration.
        LoopbackAtemSwitcher peer;
        peer.setHelloResult(c.result);
        ATEMConnection link(QStringLiteral("127.0.0.1"), peer.port(), QString());
        LinkEvents seen;
        seen.attach(link);
        link.connect();
        if (c.accepted) {
            ASSERT_TRUE(seen.waitFor(QStringLiteral("state:true")));
            // Only result 4 has a log line to look for.
            if (!c.logLine.isEmpty()) {
                EXPECT_TRUE(capture.contains(c.logLine));
            }
            continue;
        }
        // Refusal path: the full-switcher text must appear even though the link never comes up.
        ASSERT_TRUE(seen.waitFor(QStringLiteral("error:ATEM is vol (max clients bereikt)")));
        // Slicing from the error to the end proves that exactly one "state:false" followed it,
        // with nothing else, at that moment.
        EXPECT_EQ(
            seen.events.mid(seen.events.indexOf(QStringLiteral("error:ATEM is vol (max clients bereikt)"))),
            QStringList(
                {QStringLiteral("error:ATEM is vol (max clients bereikt)"), QStringLiteral("state:false")}));
        // No answer to a full switcher; later the time-out check replaces the text.
        ASSERT_TRUE(seen.waitFor(
            QStringLiteral("error:ATEM time-out: geen antwoord van 127.0.0.1:%1").arg(peer.port())));
        // The only datagram guaranteed is the fixed hello; the reply that normally follows the
        // hello answer must be absent.
        EXPECT_EQ(peer.received().first(), ATEMConnection::helloPacket());
        EXPECT_FALSE(peer.received().contains(hex("800c13370000000000030000")));
        EXPECT_FALSE(seen.events.contains(QStringLiteral("state:true")));
    }
}

TEST_F(ATEMConnectionTest, CommandsCarryIncreasingIdsAndTheirPayloads)
{
    auto link = connectedLink();
    // Drops the handshake datagrams so that only command datagrams are counted below.
    switcher.clearReceived();

    struct Case {
        std::function<void()> call;
        QByteArray expected;
    };
    // Every command datagram is 24 bytes and carries the next id, 1 to 6 in order. The payload is
    // the index byte, a zero byte and the source in two big-endian bytes: setPreviewInput(1, 1000)
    // gives 01 00 03 e8.
    const QList<Case> cases = {
        {[&] { link->setProgramInput(0, 3); }, hex("081880010000000000000001000c000043506749"
                                                   "00000003")},
        {[&] { link->setPreviewInput(1, 1000); }, hex("081880010000000000000002000c000043507649"
                                                      "010003e8")},
        {[&] { link->setAuxSource(2, 10010); }, hex("081880010000000000000003000c000043417553"
                                                    "0102271a")},
        {[&] { link->cut(1); }, hex("081880010000000000000004000c000044437574"
                                    "01000000")},
        {[&] { link->autoTransition(0); }, hex("081880010000000000000005000c000044417574"
                                               "00000000")},
        // Only the low 16 bits of a source number go on the wire.
        {[&] { link->setProgramInput(255, 65536 + 7); }, hex("081880010000000000000006000c000043506749"
                                                             "ff000007")},
    };
    // Each call is awaited before the next, so ids follow the list order.
    for (const Case &c : cases) {
        c.call();
        ASSERT_TRUE(switcher.waitForReceived([&](const QList<QByteArray> &) {
            return switcher.receivedCommands().contains(c.expected);
        })) << c.expected.toHex().toStdString();
    }
    // One datagram per command: nothing was repeated while the cases ran.
    EXPECT_EQ(switcher.receivedCommands().size(), cases.size());

    // An index that does not fit its byte is refused rather than sent to another mix effect.
    link->setProgramInput(256, 1);
    link->setAuxSource(-1, 1);
    link->cut(0);
    // Exactly one more command arrived, so the two refused calls sent nothing.
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.receivedCommands().size() == cases.size() + 1; }));
    // The cut carries the id right after the sixth command, so refused calls use up no id.
    EXPECT_EQ(switcher.receivedCommands().last(), hex("081880010000000000000007000c000044437574"
                                                      "00000000"));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: CPgI not sent: index 256 is outside 0-255")));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: CAuS not sent: index -1 is outside 0-255")));
}

TEST_F(ATEMConnectionTest, CommandsBeforeTheHandshakeAreDroppedForGood)
{
    // The switcher ignores hellos, which keeps the link in its handshake while commands are
    // issued.
    switcher.setSilent(true);
    auto link = makeLink();
    link->connect();
    // Both calls come before any answer, so both are dropped and logged as not connected.
    link->setProgramInput(0, 1);
    link->cut(0);
    // Waiting for the first retry shows that the handshake really was stalled when the commands
    // were dropped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains(QStringLiteral("ATEM: Retry hello 1/5")); }));
    switcher.setSilent(false);
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    // Issued after "state:true", so it is the first command allowed through.
    link->autoTransition(0);
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return !switcher.receivedCommands().isEmpty(); }));
    // The first command that goes out is the one asked for after the handshake, and it carries id 1.
    EXPECT_EQ(switcher.receivedCommands(), QList<QByteArray>{hex("08188001000000000000000100"
                                                                 "0c000044417574"
                                                                 "00000000")});
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: CPgI not sent: not connected")));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: DCut not sent: not connected")));
}

TEST_F(ATEMConnectionTest, PacketParsingKeepsWhatIsWellFormed)
{
    // One link receives every case in turn, so the mirrors carry values over between cases. Each
    // expected pair is the state after that case.
    auto link = connectedLink();
    struct Case {
        const char *what;
        QByteArray body;
        QHash<int, int> program;
        QHash<int, int> preview;
    };
    const QByteArray prg7 = LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 7);
    const QByteArray prv8 = LoopbackAtemSwitcher::sourceBlock("PrvI", 0, 8);
    // Case by case: parsing goes on past an empty block (program becomes 7); a short payload
    // changes nothing; a too-small length stops the packet, so the prv8 after it is lost; a block
    // running past the end is dropped while prv8 before it applies; an unknown name is skipped and
    // PrgI for index 2 is added.
    const QList<Case> cases = {
        {"two blocks",
         LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 5) + LoopbackAtemSwitcher::sourceBlock("PrvI", 0, 6),
         {{0, 5}},
         {{0, 6}}},
        {"an empty block is skipped", hex("0008ffff50726749") + prg7, {{0, 7}}, {{0, 6}}},
        {"a short payload is ignored", LoopbackAtemSwitcher::block("PrgI", hex("0100")), {{0, 7}}, {{0, 6}}},
        {"a length below 8 ends the packet", hex("0004ffff50727649") + prv8, {{0, 7}}, {{0, 6}}},
        {"a block past the end ends the packet", prv8 + hex("0040ffff5072674900000009"), {{0, 7}}, {{0, 8}}},
        {"other names are ignored",
         LoopbackAtemSwitcher::block("TlIn", hex("00000009")) +
             LoopbackAtemSwitcher::sourceBlock("PrgI", 2, 9),
         {{0, 7}, {2, 9}},
         {{0, 8}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each body goes in its own reliable packet, and its acknowledgement is awaited before the
        // mirrors are read.
        const quint16 id = switcher.sendReliable({c.body});
        ASSERT_TRUE(switcher.waitForReceived(
            [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().contains(id); }));
        EXPECT_EQ(link->programInput(), c.program);
        EXPECT_EQ(link->previewInput(), c.preview);
    }
}

// A switcher that floods us with reliable packets is read a batch at a time: the event loop turns between
// batches (a zero timer runs while the flood is half read), and every packet is still acknowledged.
TEST_F(ATEMConnectionTest, AFloodIsReadInBatchesWithTheEventLoopTurningBetween)
{
    auto link = connectedLink();
    // Waits for the handshake packet's acknowledgement, so that the flood starts from a settled
    // link.
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().contains(1); }));
    // All in the link's socket before it reads any; fewer than the 256 small datagrams Linux keeps for a
    // socket by default, so that none is lost.
    const int flood = 200;
    QList<quint16> ids;
    for (int i = 0; i < flood; ++i)
        ids.append(switcher.sendReliable({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, quint16(i))}));
    QList<quint16> seenBetweenTurns;
    QTimer turn;
    turn.setInterval(0);
    // A zero-interval timer fires once per event-loop turn and samples how far the link has read.
    QObject::connect(&turn, &QTimer::timeout, [&] { seenBetweenTurns.append(link->lastReceivedRemoteID()); });
    turn.start();
    // The acknowledgement of the last flood id marks the end of reading.
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().contains(ids.last()); }));
    turn.stop();

    const QList<quint16> acknowledged = switcher.acknowledgedIDs();
    for (const quint16 id : ids)
        EXPECT_TRUE(acknowledged.contains(id)) << id;
    // 200 packets with values 0 to 199 leave program 0 at 199, so they were applied in order.
    EXPECT_EQ(link->programInput(), (QHash<int, int>{{0, flood - 1}}));
    // A sample strictly between the first and last flood id shows that the loop turned while the
    // flood was only partly read.
    const auto midway = std::count_if(seenBetweenTurns.begin(), seenBetweenTurns.end(),
                                      [&](quint16 id) { return id >= ids.first() && id < ids.last(); });
    EXPECT_GE(midway, 1) << "the timer ran only before or after the whole flood";
}

TEST_F(ATEMConnectionTest, APacketFromAnotherSenderChangesNothing)
{
    switcher.setInitialState({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 1)});
    auto link = connectedLink();
    ASSERT_NE(link->socket(), nullptr);
    // The forged datagrams target the link's actual local port.
    const quint16 linkPort = link->socket()->localPort();

    // The same host, another port: what a stray or hostile sender on the network can do.
    QUdpSocket spoofer;
    // Port 0 lets the system pick a free port, which differs from the switcher's.
    ASSERT_TRUE(spoofer.bind(QHostAddress::LocalHost, 0));
    // A reliable packet under the switcher's session with a program change, and a hello reply.
    const QByteArray forged = hex("08188001000000000000"
                                  "0063") +
                              LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 9);
    // The first forged datagram claims to be a reliable state packet with id 0x63; the second has
    // the shape of a hello reply.
    spoofer.writeDatagram(forged, QHostAddress::LocalHost, linkPort);
    spoofer.writeDatagram(hex("1014abcd00000000000000000200000000000000"), QHostAddress::LocalHost, linkPort);

    // The switcher's own packet, sent after the forged ones, is the one that counts.
    const quint16 id = switcher.sendReliable({LoopbackAtemSwitcher::sourceBlock("PrvI", 0, 4)});
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().contains(id); }));
    // Leaves time for any late handling of the forged datagrams to show.
    QTest::qWait(50);
    // Program stays at the initial 1, while the switcher's own preview change is applied.
    EXPECT_EQ(link->programInput(), (QHash<int, int>{{0, 1}}));
    EXPECT_EQ(link->previewInput(), (QHash<int, int>{{0, 4}}));
    EXPECT_EQ(link->sessionID(), 0x8001);
    // Neither the switcher nor the spoofer got an acknowledgement for the forged id.
    EXPECT_FALSE(switcher.acknowledgedIDs().contains(0x63));
    EXPECT_FALSE(spoofer.hasPendingDatagrams());
}

TEST_F(ATEMConnectionTest, KeepAliveRepeatsTheLastAcknowledgement)
{
    auto link = connectedLink();
    // An empty reliable packet is enough to move the last received id forward.
    const quint16 id = switcher.sendReliable({});
    // Nothing more comes from the switcher: the same id is acknowledged again on every keep-alive tick.
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().count(id) >= 4; }));
    EXPECT_EQ(link->handshakeState(), ATEMHandshakeState::connected);
}

TEST_F(ATEMConnectionTest, ASilentSwitcherIsGivenUpAndFoundAgainWhenItReturns)
{
    // At the fixture's pace the five hellos fit well before the first time-out check on a busy machine.
    switcher.setSilent(true);
    // The link is created after the switcher goes silent, so no hello is ever answered.
    auto link = makeLink();
    link->connect();
    const QString target = QStringLiteral("127.0.0.1:%1").arg(switcher.port());
    const QString giveUp = QStringLiteral("error:ATEM reageert niet op %1 (na 5 pogingen)").arg(target);
    const QString timeOut = QStringLiteral("error:ATEM time-out: geen antwoord van %1").arg(target);
    ASSERT_TRUE(events.waitFor(timeOut));
    // The first six events: down, connecting, give-up after five attempts, down, time-out, down.
    EXPECT_EQ(
        events.events.mid(0, 6),
        QStringList({QStringLiteral("state:false"), QStringLiteral("error:Verbinden met ATEM 127.0.0.1..."),
                     giveUp, QStringLiteral("state:false"), timeOut, QStringLiteral("state:false")}));
    // Retry lines stop at 4/5 while the give-up text counts five attempts, so the first hello
    // counts as attempt one.
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: Retry hello %1/5").arg(attempt)));
    EXPECT_FALSE(capture.contains(QStringLiteral("ATEM: Retry hello 5/5")));

    // The link keeps looking: a fresh handshake with its own five attempts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return capture.lines().count(QStringLiteral("ATEM: Retry hello 4/5")) >= 2; }, 5000));
    EXPECT_GE(capture.lines().count(QStringLiteral("ATEM: Sent hello to ") + target), 2);

    switcher.setSilent(false);
    // The longer limit covers a handshake round that may have to restart before the switcher is
    // heard.
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true"), 10000));
    // The switcher saw nothing but the fixed hello until it answered.
    ASSERT_FALSE(switcher.receivedHellos().isEmpty());
    for (const QByteArray &hello : switcher.receivedHellos())
        EXPECT_EQ(hello, ATEMConnection::helloPacket());
}

TEST_F(ATEMConnectionTest, SilenceWhileConnectedRestartsTheHandshake)
{
    // Heartbeats every 50 ms keep the connected link fed until the switcher goes silent.
    switcher.setHeartbeatMs(50);
    auto link = connectedLink();
    // Uses id 1, so that the id carried after the reconnect can be checked below.
    link->setProgramInput(0, 2);
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.receivedCommands().size() == 1; }));
    // Cleared so that the expected loss events start at index 0.
    events.events.clear();
    switcher.setSilent(true);

    // Datagrams too short for a header do not count as contact.
    QTimer noise;
    // Eleven-byte datagrams reach the link throughout the silence, yet the connection must still
    // be declared lost.
    QObject::connect(&noise, &QTimer::timeout, [&] { switcher.sendRaw(QByteArray(11, '\x08')); });
    noise.start(20);

    ASSERT_TRUE(events.waitFor(QStringLiteral("error:ATEM verbinding verloren")));
    // The loss text comes first, then the link goes down.
    EXPECT_EQ(events.events.mid(0, 2),
              QStringList({QStringLiteral("error:ATEM verbinding verloren"), QStringLiteral("state:false")}));
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM: Connection lost (timeout)")));
    EXPECT_NE(link->handshakeState(), ATEMHandshakeState::connected);
    noise.stop();

    // Cleared so that the hello checked below belongs to the new handshake.
    switcher.clearReceived();
    switcher.setSilent(false);
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    ASSERT_FALSE(switcher.receivedHellos().isEmpty());
    EXPECT_EQ(switcher.receivedHellos().first(), ATEMConnection::helloPacket());
    // Packet ids go on from where they were.
    link->cut(0);
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return !switcher.receivedCommands().isEmpty(); }));
    // This cut carries id 2: the reconnect kept the counter. Compare
    // DisconnectStopsEverythingAndConnectStartsAfresh, where it restarts at 1.
    EXPECT_EQ(switcher.receivedCommands().first(), hex("081880010000000000000002000c000044437574"
                                                       "00000000"));
}

TEST_F(ATEMConnectionTest, TheTimeOutCountsAtTheFirstCheckTwelveSecondsAfterTheHello)
{
    switcher.setSilent(true);
    // A fake clock read by the link; it stays at 0 until moved below.
    qint64 nowMs = 0;
    auto link = makeLink();
    // Set before connect, so the hello is stamped with the fake time 0.
    link->setClockForTesting([&nowMs] { return nowMs; });
    link->connect();
    const QString target = QStringLiteral("127.0.0.1:%1").arg(switcher.port());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return capture.contains(QStringLiteral("ATEM: Sent hello to ") + target); }));
    // The clock stands still at exactly 12 s after the hello, as the first check finds it.
    nowMs = scaledMs(ATEMConnection::timeoutFirstCheckMs);
    // Reaching exactly the boundary, and no later, is enough for the time-out to be reported.
    EXPECT_TRUE(events.waitFor(QStringLiteral("error:ATEM time-out: geen antwoord van ") + target));
}

TEST_F(ATEMConnectionTest, AClosedSwitcherPortIsReadAsOneErrorAndTheSameSocketFindsTheSwitcherAgain)
{
    // Hellos 200 ms apart: the switcher is back well within the five attempts of the new handshake.
    TimerScaleGuard slower(0.2);
    // Heartbeats keep the link up until the switcher closes.
    switcher.setHeartbeatMs(50);
    auto link = connectedLink();
    // Kept to prove below that the link went on with the same socket object.
    QUdpSocket *socket = link->socket();
    ASSERT_NE(socket, nullptr);
    events.events.clear();

    // Switched off: every acknowledgement and hello comes back as ICMP port unreachable, until the link
    // gives the switcher up after 10 s of silence and says hello again.
    switcher.close();
    ASSERT_TRUE(events.waitFor(QStringLiteral("error:ATEM verbinding verloren")));
    // Restarted on the same port: it answers the next hello of the link.
    ASSERT_TRUE(switcher.reopen());
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));

    const QString refused = QStringLiteral("ATEM receive error: Connection refused");
    // Many datagrams bounce while the port is closed, yet the refusal appears once at the start of
    // the events and once in the log.
    EXPECT_EQ(events.events,
              QStringList({QStringLiteral("error:") + refused,
                           QStringLiteral("error:ATEM verbinding verloren"), QStringLiteral("state:false"),
                           QStringLiteral("error:-"), QStringLiteral("state:true")}));
    EXPECT_EQ(capture.lines().count(refused), 1);
    EXPECT_EQ(link->socket(), socket);
    // The link reads on.
    const quint16 id = switcher.sendReliable({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 4)});
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.acknowledgedIDs().contains(id); }));
    EXPECT_EQ(link->programInput().value(0), 4);
}

TEST_F(ATEMConnectionTest, ASocketThatCannotOpenIsReportedAndTriedAgain)
{
    TimerScaleGuard fast(0.01);
    struct Case {
        QString host;
        QString localInterface;
    };
    // Each case makes socket setup fail locally, so no datagram ever leaves.
    const QList<Case> cases = {
        // TEST-NET-1: never held by a local interface, so the bind fails.
        {QStringLiteral("127.0.0.1"), QStringLiteral("192.0.2.1")},
        {QStringLiteral("127.0.0.1"), QStringLiteral("not an address")},
        // An IPv4 socket cannot reach an IPv6 switcher address.
        {QStringLiteral("::1"), QStringLiteral("127.0.0.1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.host + QLatin1Char(' ') + c.localInterface).toStdString());
        ATEMConnection link(c.host, switcher.port(), c.localInterface);
        LinkEvents failing;
        failing.attach(link);
        link.connect();
        // Five "state:false" events cover the first one and at least two failed attempts, which
        // are checked pairwise below.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return failing.events.count(QStringLiteral("state:false")) >= 5; }));
        // Each attempt: the failure text and the link down, and never a hello.
        for (int i = 1; i < 5; i += 2) {
            EXPECT_TRUE(failing.events[i].startsWith(QStringLiteral("error:UDP mislukt: ")))
                << failing.events[i].toStdString();
            EXPECT_EQ(failing.events[i + 1], QStringLiteral("state:false"));
        }
        // A failed setup leaves no socket behind.
        EXPECT_EQ(link.socket(), nullptr);
        // The failure text carries a real reason, not Qt's generic one.
        EXPECT_FALSE(failing.events[1].contains(QStringLiteral("Unknown error")));
    }
    // No case sent anything to the switcher.
    EXPECT_TRUE(switcher.received().isEmpty());
}

TEST_F(ATEMConnectionTest, AHostNameIsResolvedToTheSwitcherAddress)
{
    auto link = makeLink(QStringLiteral("localhost"));
    link->connect();
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    // The name is resolved before the socket is connected, so the peer is the loopback address.
    EXPECT_EQ(link->socket()->peerAddress(), QHostAddress(QHostAddress::LocalHost));
    // The connecting text shows the host as it was given, not the resolved address.
    EXPECT_TRUE(events.events.contains(QStringLiteral("error:Verbinden met ATEM localhost...")));
}

TEST_F(ATEMConnectionTest, DisconnectStopsEverythingAndConnectStartsAfresh)
{
    switcher.setHeartbeatMs(50);
    switcher.setInitialState({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 3)});
    auto link = connectedLink();
    link->setProgramInput(0, 2);
    // One command raises the id counter to 1 before the disconnect.
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.receivedCommands().size() == 1; }));

    events.events.clear();
    link->disconnect();
    // disconnect reports down synchronously, exactly once.
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:false")}));
    EXPECT_EQ(link->socket(), nullptr);
    EXPECT_EQ(link->handshakeState(), ATEMHandshakeState::idle);
    // The mirror keeps what it knew until the next connect.
    EXPECT_FALSE(link->programInput().isEmpty());
    // Datagrams sent before the disconnect may still be on their way; after that, nothing more comes.
    QTest::qWait(20);
    const qsizetype seen = switcher.received().size();
    // Twice the first time-out check: no hello, keep-alive or time-out event may follow a
    // disconnect.
    QTest::qWait(scaledMs(ATEMConnection::timeoutFirstCheckMs) * 2);
    EXPECT_EQ(switcher.received().size(), seen);
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:false")}));

    switcher.clearReceived();
    // The next handshake delivers no state, so the mirror stays empty after the reconnect.
    switcher.setInitialState({});
    link->connect();
    // connect clears the mirror at once, before any reply.
    EXPECT_TRUE(link->programInput().isEmpty());
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    link->setProgramInput(0, 2);
    ASSERT_TRUE(switcher.waitForReceived(
        [&](const QList<QByteArray> &) { return switcher.receivedCommands().size() == 1; }));
    // Bytes 10 and 11 hold the packet id, which starts again at 1 after disconnect and connect.
    EXPECT_EQ(switcher.receivedCommands().first().mid(10, 2), hex("0001"));
}

TEST_F(ATEMConnectionTest, InvalidPortOpensNothing)
{
    // 0 and values outside 1-65535 are rejected before any socket is made.
    for (const qint64 port : {qint64(0), qint64(70000), qint64(-5)}) {
        SCOPED_TRACE(port);
        ATEMConnection link(QStringLiteral("127.0.0.1"), port, QString());
        LinkEvents invalid;
        invalid.attach(link);
        link.connect();
        // The port is printed as given, -5 and 70000 included, between two "state:false" events.
        EXPECT_EQ(invalid.events, QStringList({QStringLiteral("state:false"),
                                               QStringLiteral("error:Invalid ATEM port: %1").arg(port),
                                               QStringLiteral("state:false")}));
        EXPECT_EQ(link.socket(), nullptr);
    }
}

TEST_F(ATEMConnectionTest, TextRequestsFailWithTheAtemErrorAndSendNothing)
{
    auto link = connectedLink();
    const qsizetype seen = switcher.received().size();
    std::optional<LinkError> sendError;
    std::optional<LinkError> dataError;
    std::optional<LinkReply> reply;
    // The three text-style requests all fail through their callbacks.
    link->send(QStringLiteral("PLAY 1-10"), [&](const std::optional<LinkError> &e) { sendError = e; });
    link->sendData("\x01\x02", [&](const std::optional<LinkError> &e) { dataError = e; });
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    // Synchronous: no event loop ran in between.
    ASSERT_TRUE(reply.has_value());
    // The initializer list copies the three results, so each is checked by value.
    for (const std::optional<LinkError> &error : {sendError, dataError, reply->error}) {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, QStringLiteral("ATEM"));
        EXPECT_EQ(error->code, -1);
        EXPECT_EQ(error->description, QStringLiteral("ATEM uses binary protocol, not text commands"));
    }
    QTest::qWait(20);
    // No 24-byte command went out; only 12-byte datagrams, the size of the link's replies, may
    // follow.
    EXPECT_TRUE(switcher.receivedCommands().isEmpty());
    for (const QByteArray &datagram : switcher.received().mid(seen))
        EXPECT_EQ(datagram.size(), 12) << datagram.toHex().toStdString();
}

TEST(ATEMSourceNamesTest, NamesTheKnownSources)
{
    // Exactly 19 named sources; an unlisted number such as 42 has no entry.
    EXPECT_EQ(atemSourceNames().size(), 19);
    EXPECT_EQ(atemSourceNames().value(1000), QStringLiteral("Color Bars"));
    EXPECT_EQ(atemSourceNames().value(0), QStringLiteral("Black"));
    EXPECT_EQ(atemSourceNames().value(10011), QStringLiteral("Preview"));
    EXPECT_FALSE(atemSourceNames().contains(42));
}
