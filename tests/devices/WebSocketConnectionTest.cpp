/*
 * Tests the WebSocket link to a playout bridge by running a real WebSocketConnection against a
 * LoopbackWebSocketPeer on the local host and checking what both ends see. LinkEvents records the
 * link's state and error reports as strings such as "state:true" or "error:Connection refused", so
 * each test compares them as an ordered list. The peer can be given canned replies per command
 * word, handshake delays and frame sizes. TimerScaleGuard and scaledMs let the time-outs, the
 * opening limit, the restart delay and the ping interval run in a fraction of their real length.
 */
#include "devices/WebSocketConnection.h"
#include "devices/CasparCGClient.h"
#include "support/LinkEvents.h"
#include "support/LoopbackWebSocketPeer.h"
#include "support/TimerScaleGuard.h"

#include <QTcpServer>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A CLS reply of a large media library, its lines in the form a playout server writes them.
QString largeClsReply(int clips)
{
    // The header line comes first, then one line per clip, and an empty line closes the list.
    QString reply = QStringLiteral("200 CLS OK\r\n");
    // Each clip line is a little under 64 characters, so for 20000 clips this reserves about 1.28
    // million characters up front instead of growing the string once per line.
    reply.reserve(clips * 64);
    for (int i = 0; i < clips; ++i)
        reply += QStringLiteral("\"SHOW/CLIP_%1\"  MOVIE  71231 20261214045821 50 1/25\r\n")
                     .arg(i, 5, 10, QLatin1Char('0'));
    reply += QStringLiteral("\r\n");
    return reply;
}

// Marks the settings as a WebSocket connection. The port is a qint64, so a value outside the TCP
// range, such as 70000, reaches the link's own address check.
ServerSettings settingsFor(const QString &host, qint64 port)
{
    ServerSettings settings;
    settings.host = host;
    settings.port = port;
    settings.connectionType = ConnectionType::webSocket;
    return settings;
}

class WebSocketConnectionTest : public ::testing::Test {
protected:
    // Returns a link that has reported "state:true". It uses EXPECT rather than ASSERT because
    // ASSERT cannot be used in a function that returns a value, so a failed wait is recorded and
    // the test goes on.
    std::unique_ptr<WebSocketConnection> openLink(LoopbackWebSocketPeer &bridge)
    {
        auto link =
            std::make_unique<WebSocketConnection>(settingsFor(QStringLiteral("127.0.0.1"), bridge.port()));
        // Events are attached before connect() so that the first state report is caught.
        events.attach(*link);
        link->connect();
        EXPECT_TRUE(events.waitFor(QStringLiteral("state:true")));
        return link;
    }
    // Counts what reaches the link's socket, so a test knows a message has arrived before it looks on.
    void countArrivals(WebSocketConnection &link)
    {
        // This needs the link's socket, so it is called on a link that openLink has already
        // opened. Text and binary messages both count as one arrival.
        QObject::connect(link.webSocket(), &QWebSocket::textMessageReceived, [this] { ++arrived; });
        QObject::connect(link.webSocket(), &QWebSocket::binaryMessageReceived, [this] { ++arrived; });
    }

    // This is the bridge that most tests share; a test that needs handshake delays or ignored
    // pings makes its own.
    LoopbackWebSocketPeer peer;
    LinkEvents events;
    int arrived = 0;
};

// Opening reports only "state:true" and sends nothing. A close from the bridge's side is then
// reported as exactly one "state:false".
TEST_F(WebSocketConnectionTest, OpensWithoutTextAndReportsTheBridgeClosing)
{
    auto link = openLink(peer);
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:true")}));
    ASSERT_NE(link->webSocket(), nullptr);
    EXPECT_EQ(link->webSocket()->requestUrl(), QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(peer.port())));

    peer.closeConnections();
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:false")));
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:true"), QStringLiteral("state:false")}));
}

TEST_F(WebSocketConnectionTest, AddressIsHostAndPortWithoutPath)
{
    struct Case {
        QString host;
        qint64 port;
        QString expectedUrl; // empty: not a valid address
        QString error;       // for an invalid address: the reason reported before the link goes down
    };
    const std::vector<Case> cases = {
        {QStringLiteral("10.0.0.5"), 5250, QStringLiteral("ws://10.0.0.5:5250"), {}},
        {QStringLiteral("10.0.0.5"),
         70000,
         {},
         QStringLiteral("Invalid WebSocket address ws://10.0.0.5:70000")},
        {QStringLiteral("bad host"),
         5250,
         {},
         QStringLiteral("Invalid WebSocket address ws://bad host:5250")},
        {QString(), 5250, {}, QStringLiteral("Invalid WebSocket address ws://:5250")},
        {QStringLiteral("::1"),
         5250,
         {},
         QStringLiteral(
             "Invalid WebSocket address ws://::1:5250: an IPv6 address is not supported, give a host "
             "name or an IPv4 address")},
        {QStringLiteral("fe80::1%eth0"),
         5250,
         {},
         QStringLiteral("Invalid WebSocket address ws://fe80::1%eth0:5250: an IPv6 address is not supported, "
                        "give a host name or an IPv4 address")},
    };
    // Each case uses its own link and event log, so the reports of one address never mix with
    // those of another.
    for (const Case &c : cases) {
        SCOPED_TRACE((c.host + QStringLiteral(":%1").arg(c.port)).toStdString());
        WebSocketConnection link(settingsFor(c.host, c.port));
        LinkEvents linkEvents;
        linkEvents.attach(link);
        link.connect();
        // The log is checked right after connect() without waiting, so an invalid address must be
        // reported within the call: the error first, then "state:false", and no socket is made.
        if (c.expectedUrl.isEmpty()) {
            EXPECT_EQ(linkEvents.events,
                      QStringList({QStringLiteral("error:") + c.error, QStringLiteral("state:false")}));
            EXPECT_EQ(link.webSocket(), nullptr);
        } else {
            // For a valid address the socket exists as soon as connect() returns, before any
            // handshake. disconnect() ends it before the next case.
            ASSERT_NE(link.webSocket(), nullptr);
            EXPECT_EQ(link.webSocket()->requestUrl().toString(), c.expectedUrl);
            link.disconnect();
        }
    }
}

TEST_F(WebSocketConnectionTest, RefusedBridgeReportsItsErrorThenDown)
{
    // Listening on port 0 gets a free port, and closing the probe leaves nothing listening there,
    // so the connection attempt is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    WebSocketConnection link(settingsFor(QStringLiteral("127.0.0.1"), port));
    events.attach(link);
    link.connect();
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:false")));
    QTest::qWait(20); // a late second report would land here
    // Exactly one error and one "state:false" must appear, in that order, with no repeat.
    EXPECT_EQ(events.events,
              QStringList({QStringLiteral("error:Connection refused"), QStringLiteral("state:false")}));
}

TEST_F(WebSocketConnectionTest, RequestsWithoutBridgeFailAtOnce)
{
    // One link is never connected and the other is opened and then disconnected; both must behave
    // the same.
    WebSocketConnection neverConnected(settingsFor(QStringLiteral("127.0.0.1"), peer.port()));
    auto closed = openLink(peer);
    closed->disconnect();
    for (WebSocketConnection *link : {&neverConnected, closed.get()}) {
        std::optional<LinkError> sendError;
        std::optional<LinkError> dataError;
        std::optional<LinkReply> reply;
        // No waiting follows these three calls, so each completion must run before its call
        // returns.
        link->send(QStringLiteral("PLAY 1-10"), [&](const std::optional<LinkError> &e) { sendError = e; });
        link->sendData("\x01", [&](const std::optional<LinkError> &e) { dataError = e; });
        link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
        // A request that never called back gives nullopt here, and the ASSERT below fails on it.
        for (const std::optional<LinkError> &error :
             {sendError, dataError, reply ? reply->error : std::nullopt}) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->domain, QStringLiteral("CasparCG"));
            // Every failure carries the domain "CasparCG", code -1 and the same description.
            EXPECT_EQ(error->code, -1);
            EXPECT_EQ(error->description, QStringLiteral("WebSocket not connected"));
        }
    }
}

TEST_F(WebSocketConnectionTest, SendsOneMessagePerCommand)
{
    WebSocketConnection link(settingsFor(QStringLiteral("127.0.0.1"), peer.port()));
    events.attach(link);
    link.connect();
    // Made while the handshake still runs: held and sent once the bridge is open.
    std::vector<std::optional<LinkError>> completions;
    // The callbacks append in call order, so the completions vector records the order in which the
    // three commands finished.
    link.send(QStringLiteral("PLAY 1-10 \"AMB\""),
              [&](const std::optional<LinkError> &e) { completions.push_back(e); });
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:true")));
    link.send(QStringLiteral("CG 1-20 ADD 1 \"STRAP\" 1 \"{\\\"f0\\\":\\\"Één\\\"}\""),
              [&](const std::optional<LinkError> &e) { completions.push_back(e); });
    link.sendData(QByteArray("\x00\xff", 2),
                  [&](const std::optional<LinkError> &e) { completions.push_back(e); });

    // The link adds "\r\n" to each text command. Raw data goes out as a binary message with no
    // line ending, and the peer keeps it apart from the text messages.
    ASSERT_TRUE(peer.waitForMessages(3));
    EXPECT_EQ(peer.messages(),
              QStringList({QStringLiteral("PLAY 1-10 \"AMB\"\r\n"),
                           QStringLiteral("CG 1-20 ADD 1 \"STRAP\" 1 \"{\\\"f0\\\":\\\"Één\\\"}\"\r\n")}));
    EXPECT_EQ(peer.binaryMessages(), QList<QByteArray>({QByteArray("\x00\xff", 2)}));
    // Each of the three commands completes once, with no error, including the one held during the
    // handshake.
    ASSERT_EQ(completions.size(), 3u);
    for (const std::optional<LinkError> &error : completions)
        EXPECT_FALSE(error.has_value()) << error->description.toStdString();
}

TEST_F(WebSocketConnectionTest, EachMessageGoesToTheOldestWaitingRequest)
{
    auto link = openLink(peer);
    countArrivals(*link);
    // Nobody waits: dropped, not kept for the next request.
    peer.sendToAll(QStringLiteral("stray"));
    // The test waits until the stray message has actually reached the socket, so that it is
    // dropped before any request exists rather than being taken by the CLS request below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived == 1; }, 5000));

    // The peer answers each command word with its listed reply.
    peer.setReplies({{QStringLiteral("CLS"),
                      {QStringLiteral("200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n")}},
                     {QStringLiteral("TLS"), {QStringLiteral("200 TLS OK\r\nLOWER_THIRD\r\n\r\n")}}});
    std::vector<LinkReply> replies;
    // Both requests are in flight together, so the replies must go to them in the order the
    // commands were sent.
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { replies.push_back(r); });
    link->sendWithResponse(QStringLiteral("TLS"), [&](const LinkReply &r) { replies.push_back(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 5000));
    EXPECT_EQ(replies[0].text,
              QStringLiteral("200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n"));
    EXPECT_EQ(replies[1].text, QStringLiteral("200 TLS OK\r\nLOWER_THIRD\r\n\r\n"));

    // With no canned replies the peer stays silent, and the test pushes each binary answer itself.
    peer.setReplies({});
    struct Case {
        const char *name;
        QByteArray bytes;
        QString expected;
    };
    // A binary reply is read as UTF-8. Bytes that are not valid UTF-8 still complete the request
    // successfully, but with empty text.
    const std::vector<Case> binaryCases = {
        {"UTF-8", QStringLiteral("201 CINF OK\r\nÉÉN\r\n").toUtf8(),
         QStringLiteral("201 CINF OK\r\nÉÉN\r\n")},
        {"not UTF-8", QByteArray("202 \xff\xfe OK", 9), QString()},
    };
    for (const Case &c : binaryCases) {
        SCOPED_TRACE(c.name);
        std::optional<LinkReply> reply;
        link->sendWithResponse(QStringLiteral("CINF \"AMB\""), [&](const LinkReply &r) { reply = r; });
        peer.sendBinaryToAll(c.bytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
        ASSERT_TRUE(reply->ok());
        EXPECT_EQ(reply->text, c.expected);
    }
}

// A bridge answers every command: the reply to a plain command in flight is not the list a request waits for.
TEST_F(WebSocketConnectionTest, RepliesAreMatchedToEveryCommandSentPlainOnesIncluded)
{
    const QString clsReply =
        QStringLiteral("200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n");
    // The peer also answers PLAY and STOP, so the link must take those replies off the line as
    // well.
    peer.setReplies({{QStringLiteral("PLAY"), {QStringLiteral("202 PLAY OK\r\n")}},
                     {QStringLiteral("STOP"), {QStringLiteral("202 STOP OK\r\n")}},
                     {QStringLiteral("CLS"), {clsReply}},
                     {QStringLiteral("TLS"), {QStringLiteral("200 TLS OK\r\nLOWER_THIRD\r\n\r\n")}}});
    struct Case {
        const char *name;
        // Commands made while the bridge is still opening are held and sent in order once it is open.
        bool whileOpening;
    };
    // Both cases must give the same result whether the commands are sent on an open link or held
    // during opening.
    for (const Case c : {Case{"open", false}, Case{"while opening", true}}) {
        SCOPED_TRACE(c.name);
        WebSocketConnection link(settingsFor(QStringLiteral("127.0.0.1"), peer.port()));
        LinkEvents seen;
        seen.attach(link);
        link.connect();
        if (!c.whileOpening) {
            ASSERT_TRUE(seen.waitFor(QStringLiteral("state:true")));
        }
        std::vector<std::optional<LinkError>> sent;
        std::vector<LinkReply> replies;
        link.send(QStringLiteral("PLAY 1-10 \"AMB\""),
                  [&](const std::optional<LinkError> &e) { sent.push_back(e); });
        link.sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { replies.push_back(r); });
        link.send(QStringLiteral("STOP 1-10"), [&](const std::optional<LinkError> &e) { sent.push_back(e); });
        link.sendWithResponse(QStringLiteral("TLS"), [&](const LinkReply &r) { replies.push_back(r); });
        // If plain sends were left out of the matching, the CLS request would receive "202 PLAY
        // OK" and the TLS request would receive the CLS list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 5000));
        EXPECT_TRUE(replies[0].ok());
        EXPECT_EQ(replies[0].text, clsReply);
        EXPECT_EQ(replies[1].text, QStringLiteral("200 TLS OK\r\nLOWER_THIRD\r\n\r\n"));
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_FALSE(sent[0].has_value());
        EXPECT_FALSE(sent[1].has_value());
        // The link is closed before the next case makes a new one on the same peer.
        link.disconnect();
    }
}

TEST_F(WebSocketConnectionTest, SilentBridgeEndsTheRequestInTime)
{
    auto link = openLink(peer);
    TimerScaleGuard fast(0.01);
    std::optional<LinkReply> reply;
    // The peer has no reply configured for CLS, so only the request's own timer can end it.
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    ASSERT_FALSE(reply->ok());
    // The description gives the unscaled limit even though the timer runs at a hundredth of its
    // length.
    EXPECT_EQ(reply->error->description, QStringLiteral("No reply within 5 s"));
    // The command still reached the bridge exactly once.
    EXPECT_EQ(peer.messages(), QStringList({QStringLiteral("CLS\r\n")}));
}

TEST_F(WebSocketConnectionTest, DisconnectClosesNormallyAndFailsWaitingRequests)
{
    auto link = openLink(peer);
    std::optional<LinkReply> reply;
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    // disconnect() works synchronously: before it returns the socket is gone, "state:false" has
    // been reported and the waiting request has failed.
    link->disconnect();
    EXPECT_EQ(link->webSocket(), nullptr);
    EXPECT_EQ(events.events.last(), QStringLiteral("state:false"));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->error->description, QStringLiteral("Disconnected"));
    // The owner drops a link right after closing it; the close still reaches the bridge.
    link.reset();

    ASSERT_TRUE(peer.waitForCloseCodes(1));
    // The bridge receives a normal close code even though the link was destroyed straight after
    // disconnect().
    EXPECT_EQ(peer.closeCodes(), QList<QWebSocketProtocol::CloseCode>({QWebSocketProtocol::CloseCodeNormal}));
}

TEST_F(WebSocketConnectionTest, ReleasedLinkStillAnswersItsWaitingRequests)
{
    auto link = openLink(peer);
    std::optional<LinkReply> reply;
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    // Destroying the link does not call the waiting request's callback during destruction. The
    // callback runs later from the event loop, and its failure reads "Disconnected".
    link.reset();
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error->description, QStringLiteral("Disconnected"));
}

TEST_F(WebSocketConnectionTest, LargeListArrivesWholeAndAnOversizedMessageEndsTheLink)
{
    // Tens of megabytes take their time on a busy machine: the reply's own time limit must not end the
    // request before the list arrives or the bound ends the link.
    TimerScaleGuard slow(20);
    // The scale is set before the link opens, so every timer the link creates runs twenty times
    // slower.
    auto link = openLink(peer);
    const QString list = largeClsReply(20000);
    peer.setReplies({{QStringLiteral("CLS"), {list}}});
    std::optional<LinkReply> listReply;
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { listReply = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return listReply.has_value(); }, 60000));
    ASSERT_TRUE(listReply->ok()) << listReply->error->description.toStdString();
    EXPECT_EQ(listReply->text, list);
    // The reply that arrived whole parses into all 20000 names, in order.
    const QStringList names = CasparCGClient::parseCLS(listReply->text);
    ASSERT_EQ(names.size(), 20000);
    EXPECT_EQ(names.first(), QStringLiteral("SHOW/CLIP_00000"));
    EXPECT_EQ(names.last(), QStringLiteral("SHOW/CLIP_19999"));
    // A large but allowed reply does not end the link.
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:true")}));

    peer.setReplies({});
    std::optional<LinkReply> reply;
    link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
    // Two messages at the peer means both CLS commands were received, so the second request is
    // waiting when the oversized message arrives.
    ASSERT_TRUE(peer.waitForMessages(2));
    // In one frame, so that the link can refuse it from the frame's header.
    peer.setOutgoingFrameSize(quint64(ServerConnection::maxReplyBytes) * 2);
    // This is 1024 characters over the link's reply bound. The link ends the connection, and the
    // waiting request fails with "WebSocket closed" instead of a size error.
    peer.sendToAll(QString(int(ServerConnection::maxReplyBytes) + 1024, QLatin1Char('x')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 60000));
    ASSERT_FALSE(reply->ok());
    EXPECT_EQ(reply->error->description, QStringLiteral("WebSocket closed"));
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:true"), QStringLiteral("state:false")}));
}

TEST_F(WebSocketConnectionTest, LateReplyIsTakenByItsOwnRequestNotTheNext)
{
    auto link = openLink(peer);
    std::optional<LinkReply> first;
    {
        // Only the first request's timer runs fast; the scale ends with this block, before TLS is
        // sent.
        TimerScaleGuard fast(0.01);
        link->sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { first = r; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    }
    ASSERT_FALSE(first->ok());
    EXPECT_EQ(first->error->description, QStringLiteral("No reply within 5 s"));

    std::optional<LinkReply> second;
    link->sendWithResponse(QStringLiteral("TLS"), [&](const LinkReply &r) { second = r; });
    // The test waits until both commands reached the peer before answering, so the late CLS reply
    // arrives while the TLS request is waiting.
    ASSERT_TRUE(peer.waitForMessages(2));
    const QString clsReply =
        QStringLiteral("200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n");
    const QString tlsReply = QStringLiteral("200 TLS OK\r\nLOWER_THIRD\r\nNEWS/STRAP\r\n\r\n");
    // This reply is taken by the timed-out CLS request, which keeps its place in the line. If it
    // were not, the TLS request would receive the CLS list.
    peer.sendToAll(clsReply);
    peer.sendToAll(tlsReply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 5000));
    ASSERT_TRUE(second->ok()) << second->error->description.toStdString();
    EXPECT_EQ(second->text, tlsReply);
    // The late reply does not call the first callback a second time.
    EXPECT_EQ(first->error->description, QStringLiteral("No reply within 5 s")); // completed once only
}

TEST_F(WebSocketConnectionTest, ForgetsTheOldestTimedOutRequestsOfABridgeThatNeverAnswers)
{
    auto link = openLink(peer);
    // This makes 100 more requests than the line of awaited replies can hold, and all of them time
    // out.
    const int sent = WebSocketConnection::maxAwaitedReplies + 100;
    int timedOut = 0;
    {
        TimerScaleGuard fast(0.001);
        for (int i = 0; i < sent; ++i)
            link->sendWithResponse(QStringLiteral("CINF \"AMB\""), [&](const LinkReply &) { ++timedOut; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return timedOut == sent; }, 5000));
    }
    std::optional<LinkReply> reply;
    link->sendWithResponse(QStringLiteral("TLS"), [&](const LinkReply &r) { reply = r; });
    ASSERT_TRUE(peer.waitForMessages(sent + 1));
    // The line holds the newest timed-out requests and this one; the bridge catches up on those.
    for (int i = 0; i < WebSocketConnection::maxAwaitedReplies - 1; ++i)
        peer.sendToAll(QStringLiteral("404 CINF FAILED\r\n"));
    peer.sendToAll(QStringLiteral("200 TLS OK\r\n\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    ASSERT_TRUE(reply->ok()) << reply->error->description.toStdString();
    EXPECT_EQ(reply->text, QStringLiteral("200 TLS OK\r\n\r\n"));
}

// A GO made while the bridge is still opening leaves only if the opening completes within its limit.
TEST_F(WebSocketConnectionTest, OpeningIsBoundedAndHeldCommandsNeverLeaveLate)
{
    // The handshake delays are derived from the scaled opening limit, so each case sits clearly
    // below, clearly above, or entirely without an answer.
    TimerScaleGuard fast(0.2);
    struct Case {
        const char *name;
        int handshakeDelayMs;
        bool inTime;
    };
    // A delay of -1 means the bridge never answers the handshake.
    const std::vector<Case> cases = {
        {"handshake within the limit", scaledMs(WebSocketConnection::openingTimeoutMs) / 4, true},
        {"handshake after the limit", scaledMs(WebSocketConnection::openingTimeoutMs) * 3 / 2, false},
        {"handshake never", -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackWebSocketPeer bridge;
        bridge.setHandshakeDelaysMs({c.handshakeDelayMs});
        WebSocketConnection link(settingsFor(QStringLiteral("127.0.0.1"), bridge.port()));
        LinkEvents linkEvents;
        linkEvents.attach(link);
        link.connect();
        // The outer optional records that the completion ran, and the inner one holds its error,
        // if any.
        std::optional<std::optional<LinkError>> sent;
        std::optional<std::optional<LinkError>> sentAfterFailure;
        std::optional<LinkReply> reply;
        link.send(QStringLiteral("PLAY 1-10 \"AMB\""), [&](const std::optional<LinkError> &e) {
            sent = e;
            // Between the failure and the restart nothing is held: a command fails at once.
            if (e)
                link.send(QStringLiteral("PLAY 1-10 \"AMB\""),
                          [&](const std::optional<LinkError> &later) { sentAfterFailure = later; });
        });
        link.sendWithResponse(QStringLiteral("CLS"), [&](const LinkReply &r) { reply = r; });
        // While the link is still opening, nothing completes during the send call itself.
        EXPECT_FALSE(sent.has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 5000));

        if (c.inTime) {
            // Within the limit, the held commands leave in the order they were made, and the link
            // comes up once with no error.
            EXPECT_FALSE(sent->has_value());
            ASSERT_TRUE(bridge.waitForMessages(2));
            EXPECT_EQ(bridge.messages(),
                      QStringList({QStringLiteral("PLAY 1-10 \"AMB\"\r\n"), QStringLiteral("CLS\r\n")}));
            EXPECT_EQ(linkEvents.events, QStringList({QStringLiteral("state:true")}));
            continue;
        }
        // Past the limit, the held PLAY fails with the opening time-out.
        ASSERT_TRUE(sent->has_value());
        EXPECT_EQ((*sent)->description, QStringLiteral("WebSocket opening timed out"));
        // The request has ended by now, by its own time-out or with the opening.
        ASSERT_TRUE(reply.has_value());
        EXPECT_FALSE(reply->ok());
        // One error and then "state:false" are reported, before the restart.
        EXPECT_EQ(linkEvents.events, QStringList({QStringLiteral("error:WebSocket opening timed out"),
                                                  QStringLiteral("state:false")}));
        ASSERT_TRUE(sentAfterFailure.has_value() && sentAfterFailure->has_value());
        EXPECT_EQ((*sentAfterFailure)->description, QStringLiteral("WebSocket not connected"));

        // The link opens again by itself; the bridge answers this second handshake at once.
        ASSERT_TRUE(linkEvents.waitFor(QStringLiteral("state:true")));
        // At least two accepted connections show that the link opened again on its own.
        EXPECT_GE(bridge.acceptedCount(), 2);
        // Past the moment the first handshake would have been answered: the held commands never left.
        QTest::qWait(std::max(c.handshakeDelayMs, 0) + scaledMs(WebSocketConnection::restartDelayMs));
        EXPECT_TRUE(bridge.messages().isEmpty()) << bridge.messages().join(u'|').toStdString();
        // After the restart, a fresh command goes out and is the only message the bridge ever
        // receives. An empty callback is accepted.
        link.send(QStringLiteral("STOP 1-10"), {});
        ASSERT_TRUE(bridge.waitForMessages(1));
        EXPECT_EQ(bridge.messages(), QStringList({QStringLiteral("STOP 1-10\r\n")}));
    }
}

TEST_F(WebSocketConnectionTest, DisconnectDuringTheRestartWaitKeepsTheLinkClosed)
{
    TimerScaleGuard fast(0.01);
    LoopbackWebSocketPeer bridge;
    // The bridge never answers the handshake, so the opening fails and a restart would normally
    // follow.
    bridge.setHandshakeDelaysMs({-1});
    WebSocketConnection link(settingsFor(QStringLiteral("127.0.0.1"), bridge.port()));
    bool down = false;
    // The owner closes the link as soon as it hears of the failure, before the restart is due.
    link.onStateChanged = [&](bool up) {
        if (!up && !down) {
            down = true;
            link.disconnect();
        }
    };
    link.connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return down; }, 5000));
    // Five restart delays without a second accepted connection show that disconnect() cancelled
    // the pending restart.
    QTest::qWait(scaledMs(WebSocketConnection::restartDelayMs) * 5);
    EXPECT_EQ(bridge.acceptedCount(), 1);
    EXPECT_EQ(link.webSocket(), nullptr);
}

TEST_F(WebSocketConnectionTest, MissingPongReportsDownAndKeepsTheSocket)
{
    // This peer does not answer pings.
    LoopbackWebSocketPeer deaf(LoopbackWebSocketPeer::Pings::ignored);
    auto link = openLink(deaf);
    TimerScaleGuard fast(0.001);
    // The ping timer is started explicitly, after the link is open and the timers have been sped
    // up.
    link->startPingTimer();
    ASSERT_TRUE(events.waitFor(QStringLiteral("state:false")));
    // Only the first two reports are compared, since more reports may follow the "down".
    EXPECT_EQ(events.events.mid(0, 2),
              QStringList({QStringLiteral("state:true"), QStringLiteral("state:false")}));
    ASSERT_NE(link->webSocket(), nullptr);
    // A missing pong changes the reported state only: the socket stays connected and the peer
    // still counts one connection.
    EXPECT_EQ(link->webSocket()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(deaf.openConnectionCount(), 1);
}

TEST_F(WebSocketConnectionTest, AnsweredPingsKeepTheLinkUp)
{
    auto link = openLink(peer);
    TimerScaleGuard fast(0.02);
    link->startPingTimer();
    // Over four ping intervals with every ping answered, no further state is reported.
    QTest::qWait(scaledMs(WebSocketConnection::pingIntervalMs) * 4);
    EXPECT_EQ(events.events, QStringList({QStringLiteral("state:true")}));
}

} // namespace
