/*
 * Tests TCPConnection against a loopback peer that listens on a local port, records what it
 * receives and writes back scripted reply chunks. LinkEvents records each link report as
 * "error:<text>" or "state:<bool>", and most checks compare those lists. The tests cover the
 * connecting and restart cycle, requests that fail at once without a connection, and raw and line
 * sends. They also check how replies are framed by their return codes and handed to requests in
 * order, and how timeouts, the cap on awaited replies and size bounds behave. Long replies are
 * decoded on the global thread pool, and PoolHold keeps that pool busy so the ordering can be
 * observed.
 */
#include "devices/TCPConnection.h"
#include "devices/CasparCGClient.h"
#include "support/LinkEvents.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/PoolHold.h"
#include "support/TimerScaleGuard.h"

#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every link in these tests aims at the loopback address over TCP. A non-empty networkInterface is
// the local address that the binding cases expect the link to use.
ServerSettings settingsFor(quint16 port, const QString &networkInterface = {})
{
    ServerSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.connectionType = ConnectionType::tcp;
    settings.networkInterface = networkInterface;
    return settings;
}

QString connectingText(quint16 port)
{
    return QStringLiteral("error:Connecting to 127.0.0.1:%1...").arg(port);
}

// A media list of 10,000 clips: far more than the link decodes on the GUI thread.
QByteArray listDecodedOnThePool()
{
    // Each entry is about 55 bytes, so 10,000 of them make roughly 550 KB. The 200 status and the
    // closing empty line make it one complete list reply.
    QByteArray list = "200 CLS OK\r\n";
    for (int i = 0; i < 10000; ++i)
        list += "\"SHOW/CLIP_" + QByteArray::number(i) + "\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    return list + "\r\n";
}

// Each test gets its own listening peer and its own event recorder.
class TCPConnectionTest : public ::testing::Test {
protected:
    // Connects a fresh link to the peer and waits until it is up.
    std::unique_ptr<TCPConnection> connectedLink(ReplyFraming framing = ReplyFraming::amcp)
    {
        // The link is on the heap so a test can release it early with reset().
        auto link = std::make_unique<TCPConnection>(settingsFor(peer.port()), framing);
        // Attached before connect(), so the connecting event is recorded too.
        events.attach(*link);
        link->connect();
        // EXPECT rather than ASSERT, because a fatal assertion cannot return a value from this
        // helper. On failure the test goes on with a link that is not up.
        EXPECT_TRUE(events.waitFor(QStringLiteral("state:true")));
        return link;
    }

    LoopbackTcpPeer peer;
    LinkEvents events;
};

TEST_F(TCPConnectionTest, ReportsConnectingThenUpAndDisconnectEndsWithoutRestart)
{
    TimerScaleGuard fast(0.01);
    auto link = connectedLink();
    // "error:-" is what the link reports when a connection clears the earlier error, just before
    // the state turns true.
    EXPECT_EQ(events.events, QStringList({connectingText(peer.port()), QStringLiteral("error:-"),
                                          QStringLiteral("state:true")}));
    ASSERT_NE(link->socket(), nullptr);

    link->disconnect();
    // disconnect() drops the socket and reports state:false before it returns, with no event loop
    // run.
    EXPECT_EQ(link->socket(), nullptr);
    EXPECT_EQ(events.events.last(), QStringLiteral("state:false"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.openConnectionCount() == 0; }, 5000));
    // Several restart delays pass; a link the owner closed stays closed.
    QTest::qWait(scaledMs(TCPConnection::restartDelayMs) * 5);
    // Only the first connection ever reached the peer, so the link made no restart after its owner
    // closed it.
    EXPECT_EQ(peer.connectionCount(), 1);
    EXPECT_EQ(events.events.count(QStringLiteral("state:false")), 1);
}

TEST_F(TCPConnectionTest, InvalidPortOpensNothing)
{
    // 70000 and 65536 are above the 16-bit port range and -1 is below it. Each must give "Invalid
    // port" and state:false without opening a socket.
    for (const qint64 port : {qint64(70000), qint64(-1), qint64(65536)}) {
        SCOPED_TRACE(port);
        // The bad port is set after the call, because settingsFor takes a quint16 that would wrap
        // it: 70000 would become 4464, which is a valid port.
        ServerSettings settings = settingsFor(0);
        settings.port = port;
        TCPConnection link(settings);
        LinkEvents invalid;
        invalid.attach(link);
        link.connect();
        EXPECT_EQ(invalid.events, QStringList({QStringLiteral("error:Invalid port: %1").arg(port),
                                               QStringLiteral("state:false")}));
        EXPECT_EQ(link.socket(), nullptr);
    }
}

TEST_F(TCPConnectionTest, RequestsWithoutConnectionFailAtOnce)
{
    // Three links that are not connected: one that was never connected, one closed by its owner,
    // and one whose invalid port failed at connect().
    TCPConnection neverConnected(settingsFor(peer.port()));
    auto closed = connectedLink();
    closed->disconnect();
    ServerSettings badPort = settingsFor(0);
    badPort.port = 70000;
    TCPConnection refusedPort(badPort);
    refusedPort.connect();

    for (TCPConnection *link : {&neverConnected, closed.get(), &refusedPort}) {
        std::optional<LinkError> sendError;
        std::optional<LinkError> dataError;
        std::optional<LinkReply> reply;
        // Each completion must run before its call returns, with domain "CasparCG", code -1 and
        // "Not connected".
        link->send(QStringLiteral("PLAY 1-10"), [&](const std::optional<LinkError> &e) { sendError = e; });
        link->sendData("\x01\x02", [&](const std::optional<LinkError> &e) { dataError = e; });
        link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
        // Synchronous: no event loop ran in between.
        for (const std::optional<LinkError> &error :
             {sendError, dataError, reply ? reply->error : std::nullopt}) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->domain, QStringLiteral("CasparCG"));
            EXPECT_EQ(error->code, -1);
            EXPECT_EQ(error->description, QStringLiteral("Not connected"));
        }
    }
    // No command from any of the three links reached the peer.
    EXPECT_EQ(peer.received(), QByteArray());
}

TEST_F(TCPConnectionTest, FailureRestartsUntilTheServerAppearsAndAfterTheServerDrops)
{
    TimerScaleGuard fast(0.01);
    // Nothing listens on this port, so each attempt is refused.
    const quint16 port = unusedLoopbackPort();
    TCPConnection link(settingsFor(port));
    events.attach(link);
    link.connect();
    ASSERT_TRUE(events.waitFor(QStringLiteral("error:Failed: Connection refused")));
    // Each failure reports its reason and then state:false, and the link schedules a new attempt
    // by itself.
    EXPECT_EQ(events.events.mid(0, 3),
              QStringList({connectingText(port), QStringLiteral("error:Failed: Connection refused"),
                           QStringLiteral("state:false")}));
    // Still retrying on the same link.
    ASSERT_TRUE(events.waitForCount(QStringLiteral("error:Failed: Connection refused"), 2));
    std::optional<LinkReply> whileDown;
    // While the link is between attempts, a request fails at once, just as on a link that never
    // connected.
    link.sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { whileDown = r; });
    ASSERT_TRUE(whileDown.has_value());
    EXPECT_EQ(whileDown->error->description, QStringLiteral("Not connected"));

    // A server now listens on the same port, and the link's next retry reaches it without any call
    // from the test.
    LoopbackTcpPeer lateServer(port);
    ASSERT_TRUE(lateServer.isListening());
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    EXPECT_EQ(events.events.mid(events.events.size() - 2),
              QStringList({QStringLiteral("error:-"), QStringLiteral("state:true")}));

    // Cleared so the next check sees the exact sequence after the drop.
    events.events.clear();
    // A drop from the server side must lead to a failure, state:false, and a full reconnect cycle.
    lateServer.closeConnections();
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    EXPECT_EQ(events.events,
              QStringList({QStringLiteral("error:Failed: The remote host closed the connection"),
                           QStringLiteral("state:false"), connectingText(port), QStringLiteral("error:-"),
                           QStringLiteral("state:true")}));
    // Two connections: the first one and the one after the drop.
    EXPECT_EQ(lateServer.connectionCount(), 2);
}

TEST_F(TCPConnectionTest, BindsToTheChosenLocalAddress)
{
    TCPConnection link(settingsFor(peer.port(), QStringLiteral("127.0.0.2")));
    events.attach(link);
    link.connect();
    if (!QTest::qWaitFor(
            [&] {
                return events.events.contains(QStringLiteral("state:true")) ||
                       events.events.contains(QStringLiteral("state:false"));
            },
            5000) ||
        !events.events.contains(QStringLiteral("state:true")))
        GTEST_SKIP() << "this machine does not route 127.0.0.2: " << events.events.join(" | ").toStdString();
    ASSERT_TRUE(peer.waitForConnections(1));
    // The peer sees the connection come from the chosen local address.
    EXPECT_EQ(peer.lastPeerAddress(), QHostAddress(QStringLiteral("127.0.0.2")));
}

TEST_F(TCPConnectionTest, AnAddressNoInterfaceHoldsFailsAndIsRetried)
{
    TimerScaleGuard fast(0.01);
    // TEST-NET-1: documentation addresses, never assigned to a local interface.
    TCPConnection link(settingsFor(peer.port(), QStringLiteral("192.0.2.1")));
    events.attach(link);
    // The bind fails before any connection is tried, so the peer never sees one.
    link.connect();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return events.events.count(QStringLiteral("state:false")) >= 2; }, 5000));
    EXPECT_EQ(events.events.mid(0, 4),
              QStringList({QStringLiteral("error:Failed: The address is not available"),
                           QStringLiteral("state:false"),
                           QStringLiteral("error:Failed: The address is not available"),
                           QStringLiteral("state:false")}));
    EXPECT_FALSE(events.events.contains(QStringLiteral("state:true")));
    EXPECT_EQ(peer.connectionCount(), 0);
}

TEST_F(TCPConnectionTest, SendsLinesAndBytesAtOnce)
{
    // ReplyFraming::none gives a link that writes but reads no replies.
    auto link = connectedLink(ReplyFraming::none);
    std::vector<std::optional<LinkError>> completions;
    // The text goes out as UTF-8 with CRLF appended, so É becomes two bytes.
    link->send(QStringLiteral("PLAY 1-10 \"CLIPÉ\""),
               [&](const std::optional<LinkError> &e) { completions.push_back(e); });
    // Raw bytes, including NUL and a lone CR, go out unchanged with no line ending added.
    link->sendData(QByteArray("\x00\xff\r", 3),
                   [&](const std::optional<LinkError> &e) { completions.push_back(e); });
    // On a connected link the completions come later from the event loop, not during the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions.size() == 2; }, 5000));
    for (const std::optional<LinkError> &error : completions)
        EXPECT_FALSE(error.has_value()) << error->description.toStdString();

    const QByteArray expected =
        QStringLiteral("PLAY 1-10 \"CLIPÉ\"\r\n").toUtf8() + QByteArray("\x00\xff\r", 3);
    ASSERT_TRUE(peer.waitForBytes(expected.size()));
    EXPECT_EQ(peer.received(), expected);
}

TEST_F(TCPConnectionTest, RouterLinkReadsNoReplies)
{
    auto link = connectedLink(ReplyFraming::none);
    // An unsolicited status line on a link that reads no replies must not disturb it.
    peer.sendToAll("202 PLAY OK\r\n");
    std::optional<LinkReply> reply;
    // A request on this link fails at once instead of waiting.
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    ASSERT_TRUE(reply.has_value());
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error->description, QStringLiteral("Replies are not read on this link"));
    // The request is not written at all: no byte reaches the peer within 100 ms.
    EXPECT_FALSE(peer.waitForBytes(1, 100));
    EXPECT_EQ(events.events.last(), QStringLiteral("state:true"));
}

TEST_F(TCPConnectionTest, SendsMadeWhileConnectingLeaveOnceConnected)
{
    TCPConnection link(settingsFor(peer.port()));
    events.attach(link);
    // The reply is scripted before the link connects, so it is ready when the command arrives.
    peer.setReplies(
        {{QStringLiteral("CINF"), {"201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n"}}});
    link.connect();
    std::optional<LinkReply> reply;
    // Made right after connect(), before state:true. The request is held and written once the link
    // is up.
    link.sendWithResponse(QStringLiteral("CINF \"AMB\""), [&](const LinkReply &r) { reply = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    EXPECT_EQ(reply->text, QStringLiteral("201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n"));
    // The held command was written exactly once.
    EXPECT_EQ(peer.lines(), QStringList({QStringLiteral("CINF \"AMB\"")}));
}

// Each command the peer receives is answered by its own scripted chunks; the link must hand every request
// exactly its own reply, whatever the chunking and whatever plain sends went before.
TEST_F(TCPConnectionTest, RepliesAreFramedByReturnCodeAndMatchedInOrder)
{
    // A step with request false is a plain send with no callback. Its chunks are still what the
    // peer writes back, and the link must consume them. expectedReply matters only for requests.
    struct Step {
        QString command;
        bool request = false;
        QList<QByteArray> chunks;
        QString expectedReply;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const QString clsReply = QStringLiteral("200 CLS OK\r\n"
                                            "\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n"
                                            "\"STILL\"  STILL  11194 20261214045822 0 0/1\r\n"
                                            "\r\n");
    const QString cinfReply =
        QStringLiteral("201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n");
    // Together the cases expect these rules. 200 replies run to an empty line. 201 and 400 replies
    // carry one more line. 202 and 501 replies are one line. Text without a return code before a
    // status line is dropped. Bare LF endings come back as CRLF.
    const std::vector<Case> cases = {
        {"plain send answered before the request",
         {{"PLAY 1-10 \"AMB\"", false, {"202 PLAY OK\r\n"}, {}},
          {"CLS", true, {clsReply.toUtf8()}, clsReply}}},
        {"reply split over several chunks",
         {{"CINF \"AMB\"",
           true,
           {"201 CI", "NF OK\r", "\n\"AMB\"  MOVIE  71231 2026121404", "5821 50 1/25\r\n"},
           cinfReply}}},
        {"two replies in one chunk",
         {{"PLAY 1-10 \"AMB\"", false, {("202 PLAY OK\r\n" + cinfReply).toUtf8()}, {}},
          {"CINF \"AMB\"", true, {}, cinfReply}}},
        {"list reply split inside its lines, then a short reply",
         {{"CLS",
           true,
           {clsReply.toUtf8().left(20), clsReply.toUtf8().mid(20, 50), clsReply.toUtf8().mid(70)},
           clsReply},
          {"STOP 1-10", true, {"202 STOP OK\r\n"}, "202 STOP OK\r\n"}}},
        {"empty list",
         {{"TLS", true, {"200 TLS OK\r\n\r\n"}, "200 TLS OK\r\n\r\n"},
          {"PAUSE 1-10", true, {"202 PAUSE OK\r\n"}, "202 PAUSE OK\r\n"}}},
        {"error reply carrying the offending line",
         // The echoed line looks like a status line itself and must still belong to the 400 reply.
         {{"202 BOGUS", false, {"400 ERROR\r\n202 BOGUS\r\n"}, {}},
          {"CINF \"NOPE\"", true, {"501 CINF FAILED\r\n"}, "501 CINF FAILED\r\n"},
          {"CINF \"AMB\"", true, {cinfReply.toUtf8()}, cinfReply}}},
        {"text without a return code before a reply",
         {{"CLS", true, {"garbage\r\n" + clsReply.toUtf8()}, clsReply}}},
        {"bare line feeds",
         {{"PLAY 1-10", false, {"202 PLAY OK\n"}, {}},
          {"TLS",
           true,
           {"200 TLS OK\nLOWER_THIRD\nNEWS/STRAP\n\n"},
           "200 TLS OK\r\nLOWER_THIRD\r\nNEWS/STRAP\r\n\r\n"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackTcpPeer server;
        int answered = 0;
        server.setResponder([&](const QString &) {
            // Each command received takes the next step's chunks. An empty list is sent where an
            // earlier chunk already carried this step's reply, as in "two replies in one chunk".
            return answered < int(c.steps.size()) ? c.steps[answered++].chunks : QList<QByteArray>{};
        });
        TCPConnection link(settingsFor(server.port()));
        LinkEvents linkEvents;
        linkEvents.attach(link);
        link.connect();
        ASSERT_TRUE(linkEvents.waitFor(QStringLiteral("state:true")));

        // Replies are indexed by step, and i is captured by value, so each callback fills its own
        // slot.
        std::vector<std::optional<LinkReply>> replies(c.steps.size());
        // Every command is issued without waiting, so only reply order can match replies to
        // requests.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i].request)
                link.sendWithResponse(c.steps[i].command,
                                      [&replies, i](const LinkReply &r) { replies[i] = r; });
            else
                link.send(c.steps[i].command, {});
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (size_t i = 0; i < c.steps.size(); ++i) {
                    if (c.steps[i].request && !replies[i])
                        return false;
                }
                return true;
            },
            5000));
        for (size_t i = 0; i < c.steps.size(); ++i) {
            if (!c.steps[i].request)
                continue;
            SCOPED_TRACE(c.steps[i].command.toStdString());
            // The error is only read in the message, which is built when ok() is false.
            ASSERT_TRUE(replies[i]->ok()) << replies[i]->error->description.toStdString();
            EXPECT_EQ(replies[i]->text, c.steps[i].expectedReply);
        }
    }
}

TEST_F(TCPConnectionTest, SilentServerTimesOutAndItsLateReplyKeepsItsPlace)
{
    auto link = connectedLink();
    std::optional<LinkReply> first;
    {
        // The scale applies only inside this block, so only the first request's timeout is
        // shortened. The error text still names the unscaled 5 s limit.
        TimerScaleGuard fast(0.01);
        link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { first = r; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    }
    ASSERT_FALSE(first->ok());
    EXPECT_EQ(first->error->description, QStringLiteral("No reply within 5 s"));

    std::optional<LinkReply> second;
    // Sent after the guard ended, so this request has the full time limit.
    link->sendWithResponse(QStringLiteral("CINF \"AMB\""), [&](const LinkReply &r) { second = r; });
    ASSERT_TRUE(peer.waitForLines(2));
    // The late CLS reply still belongs to the timed-out request in order. It is consumed there,
    // not handed to CINF.
    peer.sendToAll("200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n");
    peer.sendToAll("201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 5000));
    ASSERT_TRUE(second->ok()) << second->error->description.toStdString();
    EXPECT_EQ(second->text,
              QStringLiteral("201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n"));
    // The late reply does not run the first callback a second time.
    EXPECT_EQ(first->error->description, QStringLiteral("No reply within 5 s")); // completed once only
}

TEST_F(TCPConnectionTest, ForgetsTheOldestUnansweredCommandsOfAPeerThatNeverAnswers)
{
    auto link = connectedLink();
    // One hundred more plain sends than the link keeps awaiting replies for.
    const int sent = TCPConnection::maxAwaitedReplies + 100;
    {
        // A factor of 0.001 keeps the wait for four reply timeouts short.
        TimerScaleGuard fast(0.001);
        for (int i = 0; i < sent; ++i)
            link->send(QStringLiteral("PLAY 1-10"), {});
        ASSERT_TRUE(peer.waitForLines(sent));
        QTest::qWait(scaledMs(TCPConnection::replyTimeoutMs) * 4);
    }
    std::optional<LinkReply> reply;
    link->sendWithResponse(QStringLiteral("CINF \"AMB\""), [&](const LinkReply &r) { reply = r; });
    // The line now holds the newest unanswered commands and the request; the peer catches up on those.
    const QByteArray cinfReply = "201 CINF OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    // With a cap of M, the M+100 sends and the request leave the newest M−1 sends and the request
    // awaited. So M−1 PLAY replies are consumed before CINF's reply, which lands on the request.
    peer.sendToAll(QByteArray("202 PLAY OK\r\n").repeated(TCPConnection::maxAwaitedReplies - 1) + cinfReply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 10000));
    ASSERT_TRUE(reply->ok()) << reply->error->description.toStdString();
    EXPECT_EQ(reply->text, QString::fromUtf8(cinfReply));
}

TEST_F(TCPConnectionTest, WaitingRequestsFailWhenTheLinkGoesDown)
{
    struct Case {
        const char *name;
        // Brings the link down after both requests have reached the server.
        std::function<void(TCPConnection &, LoopbackTcpPeer &)> bringDown;
        QString expectedError;
        QString expectedEvent;
    };
    const std::vector<Case> cases = {
        {"owner disconnects", [](TCPConnection &link, LoopbackTcpPeer &) { link.disconnect(); },
         QStringLiteral("Disconnected"), QStringLiteral("state:false")},
        {"server drops", [](TCPConnection &, LoopbackTcpPeer &server) { server.closeConnections(); },
         QStringLiteral("The remote host closed the connection"),
         QStringLiteral("error:Failed: The remote host closed the connection")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackTcpPeer server;
        TCPConnection link(settingsFor(server.port()));
        LinkEvents linkEvents;
        linkEvents.attach(link);
        link.connect();
        ASSERT_TRUE(linkEvents.waitFor(QStringLiteral("state:true")));
        std::vector<LinkReply> replies;
        link.sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { replies.push_back(r); });
        link.sendWithResponse(QStringLiteral("TLS"), [&](const LinkReply &r) { replies.push_back(r); });
        ASSERT_TRUE(server.waitForLines(2));
        c.bringDown(link, server);
        // Both waiting requests fail, neither is lost, and each carries the same text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 5000));
        for (const LinkReply &reply : replies) {
            ASSERT_FALSE(reply.ok());
            EXPECT_EQ(reply.error->description, c.expectedError);
        }
        EXPECT_TRUE(linkEvents.events.contains(c.expectedEvent));
        EXPECT_EQ(linkEvents.events.last(), QStringLiteral("state:false"));
    }
}

TEST_F(TCPConnectionTest, ReleasedLinkStillAnswersItsWaitingRequests)
{
    auto link = connectedLink();
    std::optional<LinkReply> reply;
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    ASSERT_TRUE(peer.waitForLines(1));
    // The link is destroyed while its request is still waiting.
    link.reset();
    // Not from inside the release, where the owner may be half gone, but soon after.
    EXPECT_FALSE(reply.has_value());
    // The callback still runs from the event loop afterwards, with "Disconnected".
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error->description, QStringLiteral("Disconnected"));
}

TEST_F(TCPConnectionTest, LargeListArrivesWhole)
{
    // On a busy machine the list may take longer than the reply's time limit; only the framing is tested.
    TimerScaleGuard slow(20);
    // 20,000 clips in the form a playout server writes them, cut into reads of 64 KiB.
    QByteArray list = "200 CLS OK\r\n";
    // Five-digit zero-padded names keep each entry the same length.
    for (int i = 0; i < 20000; ++i)
        list += QStringLiteral("\"SHOW/CLIP_%1\"  MOVIE  71231 20261214045821 50 1/25\r\n")
                    .arg(i, 5, 10, QLatin1Char('0'))
                    .toUtf8();
    list += "\r\n";
    QList<QByteArray> chunks;
    // Cut every 64 KiB, so chunk edges fall inside entries.
    for (qsizetype at = 0; at < list.size(); at += 64 * 1024)
        chunks.append(list.mid(at, 64 * 1024));
    // A 1 ms gap makes the link read the chunks separately.
    peer.setChunkGapMs(1);
    peer.setReplies({{QStringLiteral("CLS"), chunks}, {QStringLiteral("PLAY"), {"202 PLAY OK\r\n"}}});
    auto link = connectedLink();

    std::optional<LinkReply> reply;
    std::optional<LinkReply> next;
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    link->sendWithResponse(QStringLiteral("PLAY 1-10 \"AMB\""), [&](const LinkReply &r) { next = r; });
    // Replies complete in order, so the PLAY reply arriving means the CLS reply has already
    // completed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.has_value(); }, 60000));
    ASSERT_TRUE(reply.has_value() && reply->ok());
    // The text round-trips byte for byte to the list that was written.
    EXPECT_EQ(reply->text.toUtf8(), list);
    // parseCLS gives one unquoted name per entry, in order.
    const QStringList names = CasparCGClient::parseCLS(reply->text);
    ASSERT_EQ(names.size(), 20000);
    EXPECT_EQ(names.last(), QStringLiteral("SHOW/CLIP_19999"));
    EXPECT_EQ(next->text, QStringLiteral("202 PLAY OK\r\n"));
    EXPECT_EQ(events.events.last(), QStringLiteral("state:true"));
}

TEST_F(TCPConnectionTest, LongReplyIsDecodedOnThePoolAndRepliesAfterItWait)
{
    // A list far over what the window may decode in one go, then a short reply in the same write.
    const QByteArray list = listDecodedOnThePool();
    ASSERT_GT(list.size(), TCPConnection::decodeOnGuiThreadBytes);
    auto link = connectedLink();
    QStringList completed;
    std::optional<LinkReply> listReply;
    std::optional<LinkReply> stopReply;
    // Holding the global pool keeps the decode of the list from starting.
    PoolHold hold(QThreadPool::globalInstance());
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) {
        completed.append(QStringLiteral("CLS"));
        listReply = r;
    });
    link->sendWithResponse(QStringLiteral("STOP 1-10"), [&](const LinkReply &r) {
        completed.append(QStringLiteral("STOP"));
        stopReply = r;
    });
    ASSERT_TRUE(peer.waitForLines(2));
    // Both replies arrive in one write.
    peer.sendToAll(list + "202 STOP OK\r\n");
    // With the pool busy, neither completes: the list waits for its text, the short reply for the list.
    EXPECT_FALSE(QTest::qWaitFor([&] { return !completed.isEmpty(); }, 1500));
    hold.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed.size() == 2; }, 10000));
    // The short STOP reply completes only after the list, in request order.
    EXPECT_EQ(completed, QStringList({QStringLiteral("CLS"), QStringLiteral("STOP")}));
    ASSERT_TRUE(listReply->ok());
    EXPECT_EQ(listReply->text.toUtf8(), list);
    EXPECT_EQ(stopReply->text, QStringLiteral("202 STOP OK\r\n"));
}

TEST_F(TCPConnectionTest, RepliesThatArrivedInFullCompleteAsReceivedWhenTheLinkGoesDown)
{
    // A list long enough to be decoded on the pool, the short reply after it, and a request never answered.
    const QByteArray list = listDecodedOnThePool();
    ASSERT_GT(list.size(), TCPConnection::decodeOnGuiThreadBytes);
    const QString closedText = QStringLiteral("The remote host closed the connection");
    struct Case {
        const char *name;
        // The owner releases the link after it went down, while the list is still being decoded.
        bool released;
    };
    const std::vector<Case> cases = {{"the link stays", false}, {"the link is released", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackTcpPeer server;
        auto link = std::make_unique<TCPConnection>(settingsFor(server.port()));
        LinkEvents linkEvents;
        linkEvents.attach(*link);
        link->connect();
        ASSERT_TRUE(linkEvents.waitFor(QStringLiteral("state:true")));
        QStringList completed;
        // Each callback appends "command:text" on success or "command:error" on failure, so
        // completion order and outcome show in one list.
        const auto record = [&completed](const QString &command) {
            return [&completed, command](const LinkReply &reply) {
                completed.append(command + QLatin1Char(':') +
                                 (reply.ok() ? reply.text : reply.error->description));
            };
        };
        // The decode of the list waits while the pool is held.
        std::optional<PoolHold> held(std::in_place, QThreadPool::globalInstance());
        link->sendWithResponse(QStringLiteral("CLS"), record(QStringLiteral("CLS")));
        link->sendWithResponse(QStringLiteral("STOP 1-10"), record(QStringLiteral("STOP")));
        // The peer never answers INFO, so it can only fail when the link goes down.
        link->sendWithResponse(QStringLiteral("INFO"), record(QStringLiteral("INFO")));
        ASSERT_TRUE(server.waitForLines(3));

        // The server closes its side after the two replies: the link reads them before it sees the end.
        server.sendToAll(list + "202 STOP OK\r\n");
        // The server closes its side after writing both replies.
        server.endConnections();
        ASSERT_TRUE(linkEvents.waitFor(QStringLiteral("state:false")));
        // Even the INFO failure waits behind the list that is still being decoded.
        EXPECT_TRUE(completed.isEmpty()) << completed.join(QStringLiteral(" | ")).toStdString();
        if (c.released)
            link.reset();
        // The pool is released only now, so the decode runs after the link went down and, in one
        // case, after it was released.
        held.reset();

        ASSERT_TRUE(QTest::qWaitFor([&] { return completed.size() == 3; }, 10000));
        // The fully received replies complete with their text, in order. Only the unanswered INFO
        // fails.
        EXPECT_EQ(completed, QStringList({QStringLiteral("CLS:") + QString::fromUtf8(list),
                                          QStringLiteral("STOP:202 STOP OK\r\n"),
                                          QStringLiteral("INFO:") + closedText}));
    }
}

TEST_F(TCPConnectionTest, FloodingPeerIsDisconnected)
{
    // Tens of megabytes take their time on a busy machine: the reply's own time limit must not end the
    // request before the bound does.
    TimerScaleGuard slow(20);
    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        QString expectedError;
    };
    const QByteArray entry = "\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n";
    // Each entry is 44 bytes, so a block holds 23,831 of them, which is 1,048,564 bytes, 12 short
    // of 1 MiB.
    const QByteArray mebibyteOfEntries = entry.repeated(1024 * 1024 / entry.size());
    // A list reply that never ends: past the bound on a whole reply, and no empty line.
    QList<QByteArray> endlessList{"200 CLS OK\r\n"};
    // Blocks are added while the count is still within maxReplyBytes, so the list ends past the
    // bound. There is no closing empty line.
    for (qint64 sent = 0; sent <= ServerConnection::maxReplyBytes; sent += mebibyteOfEntries.size())
        endlessList.append(mebibyteOfEntries);
    const std::vector<Case> cases = {
        {"one line past its bound",
         {"200 CLS OK\r\n", QByteArray(ServerConnection::maxReceiveBufferBytes + 1, 'x')},
         QStringLiteral("Reply line exceeded 1 MiB")},
        {"one line past its bound, ended",
         {"200 CLS OK\r\n", QByteArray(ServerConnection::maxReceiveBufferBytes + 1, 'x') + "\r\n"},
         QStringLiteral("Reply line exceeded 1 MiB")},
        {"a whole reply past its bound", endlessList, QStringLiteral("Reply exceeded 64 MiB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackTcpPeer server;
        server.setChunkGapMs(1);
        // The same chunks answer any command.
        server.setResponder([&](const QString &) { return c.chunks; });
        TCPConnection link(settingsFor(server.port()));
        LinkEvents linkEvents;
        linkEvents.attach(link);
        link.connect();
        ASSERT_TRUE(linkEvents.waitFor(QStringLiteral("state:true")));
        std::optional<LinkReply> reply;
        link.sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
        // The long wait matches the scaled-up timers and the tens of megabytes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 60000));
        ASSERT_FALSE(reply->ok());
        EXPECT_EQ(reply->error->description, c.expectedError);
        const QString failed = QStringLiteral("error:Failed: ") + c.expectedError;
        ASSERT_TRUE(linkEvents.events.contains(failed));
        // The failure event is followed directly by state:false.
        EXPECT_EQ(linkEvents.events.at(linkEvents.events.indexOf(failed) + 1), QStringLiteral("state:false"));
        // Stops the link's restart attempts before this case's server goes away.
        link.disconnect();
    }
}

} // namespace
