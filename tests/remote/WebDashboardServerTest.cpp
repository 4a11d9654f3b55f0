// The connection layer, framing, settings and lifecycle of the HTTP server, over real loopback sockets.
#include "WebDashboardFixture.h"

#include "remote/WebDashboardConnections.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using WebDashboardServerTest = WebDashboardFixture;

TEST_F(WebDashboardServerTest, AnyMethodGetsTheSameExactlyFramedReply)
{
    model->setShowName(QStringLiteral("Gala – live")); // the en dash is three bytes
    const HttpReply viaGet = send({"GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n"});
    const HttpReply viaPost = send({"POST /api/status HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"});
    ASSERT_TRUE(viaGet.closed);
    EXPECT_EQ(viaGet.raw, viaPost.raw);
    const QByteArray body = viaGet.body();
    EXPECT_EQ(viaGet.head(), "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) +
                                 "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(viaGet.json().value("showName").toString(), QStringLiteral("Gala – live"));
    EXPECT_GT(body.size(), QString::fromUtf8(body).size());
}

TEST_F(WebDashboardServerTest, RequestsThatArriveInPiecesOrBrokenAreHandledAsAClientWouldExpect)
{
    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        bool answered;
        QString statusLine;
    };
    const QList<Case> cases = {
        {"request line split over two writes",
         {"GET /api/sta", "tus HTTP/1.1\r\nHost: x\r\n\r\n"},
         true,
         "HTTP/1.1 200 OK"},
        {"header block split after the request line",
         {"GET /api/status HTTP/1.1\r\n", "Host: x\r\n\r\n"},
         true,
         "HTTP/1.1 200 OK"},
        {"request line alone, header block never ends",
         {"GET /api/status HTTP/1.1\r\n"},
         true,
         "HTTP/1.1 200 OK"},
        {"no space in the request line is the landing page", {"HELLO\r\n\r\n"}, true, "HTTP/1.1 200 OK"},
        {"invalid UTF-8 gets no reply", {"GET /\xff\xfe HTTP/1.1\r\n\r\n"}, false, ""},
        {"no complete request line in time", {"GET /api/status"}, false, ""},
        {"nothing sent at all", {}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = send(c.chunks);
        EXPECT_TRUE(reply.closed);
        if (c.answered) {
            EXPECT_EQ(reply.statusLine(), c.statusLine);
        } else {
            EXPECT_TRUE(reply.raw.isEmpty()) << reply.raw.constData();
        }
    }
    EXPECT_TRUE(send({"HELLO\r\n\r\n"}).body().contains("<title>Lumastage</title>"));
}

TEST_F(WebDashboardServerTest, OneRequestPerConnection)
{
    setCues(3);
    const HttpReply reply = send({"GET /api/go HTTP/1.1\r\nX-Remote-PIN: 7093\r\n\r\n"
                                  "GET /api/go HTTP/1.1\r\nX-Remote-PIN: 7093\r\n\r\n"});
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.raw.count("HTTP/1.1"), 1);
    EXPECT_EQ(model->currentCueIndex(), 0);
}

TEST_F(WebDashboardServerTest, OpenConnectionsAreBoundedPerAddressAndInAll)
{
    // Silent clients are let go only after the full request-line limit, so they are all still open at once.
    TimerScaleGuard unscaled{1.0};
    constexpr int perAddress = WebDashboardConnections::maxConnectionsPerAddress;
    constexpr int addresses = WebDashboardConnections::maxOpenConnections / perAddress;
    const auto address = [](int i) {
        return QHostAddress(QHostAddress::LocalHost).toIPv4Address() + quint32(i);
    };
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    const auto open = [&](int addressIndex) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->bind(QHostAddress(address(addressIndex)));
        clients.back()->connectToHost(QHostAddress::LocalHost, web->listeningPort());
    };
    const auto countIn = [&](QAbstractSocket::SocketState state) {
        return std::count_if(clients.begin(), clients.end(),
                             [&](const auto &s) { return s->state() == state; });
    };
    // One address holds its share and no more: one over it is closed at once.
    for (int i = 0; i < perAddress + 1; ++i)
        open(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return countIn(QAbstractSocket::UnconnectedState) == 1; }, 10000));
    // Another address is served meanwhile.
    EXPECT_EQ(get(QStringLiteral("/api/status"), {}, QHostAddress(address(1))).statusLine(),
              "HTTP/1.1 200 OK");
    // Every address full: the bound in all closes the next client whatever its address.
    for (int a = 1; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i)
            open(a);
    }
    open(addresses);
    EXPECT_TRUE(QTest::qWaitFor([&] { return countIn(QAbstractSocket::UnconnectedState) == 2; }, 10000));
    EXPECT_EQ(countIn(QAbstractSocket::ConnectedState), WebDashboardConnections::maxOpenConnections);
    // Once the silent ones have gone, the server takes requests again.
    clients.clear();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return get(QStringLiteral("/api/status")).statusLine() == "HTTP/1.1 200 OK"; }));
}

namespace {

// A client with a small receive window (set before connecting, so the kernel does not grow it), which has
// sent its request and reads only when told to.
class SlowReader {
public:
    SlowReader(const QHostAddress &from, quint16 port, const QByteArray &request)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int window = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from.toIPv4Address());
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(port);
        m_connected = ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 &&
                      ::connect(m_fd, reinterpret_cast<sockaddr *>(&server), sizeof server) == 0 &&
                      ::write(m_fd, request.constData(), size_t(request.size())) == request.size();
    }
    ~SlowReader() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    int descriptor() const { return m_fd; }

    // Reads a little at a time (so the window stays small) until the server closes.
    QByteArray readToEnd(int timeoutMs = 10000)
    {
        QByteArray bytes;
        QElapsedTimer timer;
        timer.start();
        char chunk[1024];
        while (timer.elapsed() < timeoutMs) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0)
                continue;
            const ssize_t count = ::read(m_fd, chunk, sizeof chunk);
            if (count <= 0)
                break;
            bytes.append(chunk, count);
        }
        return bytes;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

} // namespace

TEST_F(WebDashboardServerTest, AReplyLargerThanTheClientTakesAtOnce)
{
    // The reply limit must outlast the steps below on a busy machine.
    TimerScaleGuard replyLimit{0.3};
    // A help page larger than the most the kernel buffers for a connection (4 MB), so that a client which
    // does not read holds its reply back on the server.
    QList<Cue> cues;
    for (int c = 0; c < 10; ++c) {
        Cue cue = makeCue(QStringLiteral("Cue %1").arg(c), CueType::instart, QStringLiteral("clip"));
        for (int i = 0; i < 200; ++i)
            cue.mediaItems.append(makeItem(QString(3000, QLatin1Char('n')), QStringLiteral("m")));
        cues.append(cue);
    }
    model->setCues(cues);
    const QByteArray help = get(QStringLiteral("/api/help")).body();
    ASSERT_GT(help.size(), 5000000);

    // Taken a little at a time, it goes out whole.
    SlowReader slow(QHostAddress(QStringLiteral("127.0.0.6")), web->listeningPort(),
                    request(QStringLiteral("/api/help")));
    ASSERT_TRUE(slow.connected());
    const HttpReply reply{slow.readToEnd(), true};
    EXPECT_EQ(reply.statusLine(), "HTTP/1.1 200 OK");
    EXPECT_TRUE(reply.head().contains("Content-Length: " + QByteArray::number(help.size()) + "\r\n"));
    EXPECT_TRUE(reply.body() == help);

    // Never taken: its connection holds a slot until the reply limit, then lets it go. Its request was
    // complete, so the address's other requests are served meanwhile.
    const QHostAddress from(QStringLiteral("127.0.0.5"));
    std::vector<std::unique_ptr<SlowReader>> stalled;
    for (int i = 0; i < WebDashboardConnections::maxConnectionsPerAddress; ++i) {
        stalled.push_back(
            std::make_unique<SlowReader>(from, web->listeningPort(), request(QStringLiteral("/api/help"))));
        ASSERT_TRUE(stalled.back()->connected());
    }
    SlowReader alongside(from, web->listeningPort(), request(QStringLiteral("/api/status")));
    const HttpReply served{alongside.readToEnd(), true};
    EXPECT_EQ(served.statusLine(), "HTTP/1.1 200 OK");
    // Past the limit the rest of its reply never comes: what the kernels held is all it gets.
    QTest::qWait(scaledMs(WebDashboardConnections::replyTimeoutMs) + 1000);
    const QByteArray cutShort = stalled.front()->readToEnd();
    EXPECT_GT(cutShort.size(), 0);
    EXPECT_LT(cutShort.size(), help.size());
}

TEST_F(WebDashboardServerTest, CompleteRequestsAreServedWhateverElseTheirAddressHasOpen)
{
    setCues(3);
    // Control requests wait for this thread, which runs them only once the test lets its events through:
    // until then each holds its connection, as a controller's busy status polls do.
    const QHostAddress busy(QStringLiteral("127.0.0.7"));
    const QByteArray stop = request(QStringLiteral("/api/stop"), "X-Remote-PIN: 7093\r\n");
    std::vector<std::unique_ptr<SlowReader>> waiting;
    const auto hold = [&](int count) {
        for (int i = 0; i < count; ++i) {
            waiting.push_back(std::make_unique<SlowReader>(busy, web->listeningPort(), stop));
            ASSERT_TRUE(waiting.back()->connected());
        }
    };
    const auto statusFrom = [&](const QHostAddress &from) {
        SlowReader poll(from, web->listeningPort(), request(QStringLiteral("/api/status")));
        return HttpReply{poll.readToEnd(), true}.statusLine();
    };
    hold(WebDashboardConnections::maxConnectionsPerAddress);
    EXPECT_EQ(statusFrom(busy), "HTTP/1.1 200 OK");

    // One address never takes the whole of the total: another still gets in.
    constexpr int addressShare =
        WebDashboardConnections::maxOpenConnections - WebDashboardConnections::reservedForOtherAddresses;
    hold(WebDashboardConnections::maxOpenConnections - WebDashboardConnections::maxConnectionsPerAddress);
    EXPECT_EQ(statusFrom(QHostAddress(QStringLiteral("127.0.0.8"))), "HTTP/1.1 200 OK");

    // Every request within the address's share is answered once its control request has run.
    QTest::qWait(200);
    int answered = 0;
    for (const auto &reader : waiting) {
        const HttpReply reply{reader->readToEnd(2000), true};
        if (!reply.raw.isEmpty()) {
            EXPECT_EQ(reply.statusLine(), "HTTP/1.1 200 OK");
            ++answered;
        }
    }
    EXPECT_EQ(answered, addressShare);
}

TEST_F(WebDashboardServerTest, StartStopAndASecondStart)
{
    EXPECT_TRUE(capture.contains(QStringLiteral("WebDashboard: Listening on port 0")));
    EXPECT_NE(web->localIP(), QStringLiteral("\u2013"));
    const quint16 first = web->listeningPort();
    // A second start closes the first listener, so the port is free again for the new one.
    web->setPort(first);
    web->start(model.get());
    EXPECT_TRUE(web->isRunning());
    EXPECT_EQ(web->listeningPort(), first);
    EXPECT_EQ(get(QStringLiteral("/api/status")).statusLine(), "HTTP/1.1 200 OK");

    web->stop();
    EXPECT_FALSE(web->isRunning());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));

    // The port is taken by someone else: the server stays stopped and says why.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    web->setPort(squatter.serverPort());
    web->start(model.get());
    EXPECT_FALSE(web->isRunning());
    EXPECT_FALSE(logsStartingWith(QStringLiteral("WebDashboard: Failed to create listener: ")).isEmpty());
}

TEST(WebDashboardServerSettingsTest, RemotePinKeepsAtMostFourDigitsAndIsStored)
{
    TempSettings settings;
    TestClock clock;
    WebDashboardServer server(settings.settings(), &clock);
    EXPECT_EQ(server.remotePin(), QStringLiteral("7093"));
    server.loadSettings();
    EXPECT_EQ(server.remotePin(), QStringLiteral("7093"));

    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("1a 2b3 c4d5"), QStringLiteral("1234")},
        {QStringLiteral("987654"), QStringLiteral("9876")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("12"), QStringLiteral("12")},
    };
    for (const auto &[input, expected] : cases) {
        server.setRemotePin(input);
        EXPECT_EQ(server.remotePin(), expected) << input.toStdString();
        EXPECT_EQ(settings.settings()->value(QStringLiteral("remotePIN")).toString(), expected);
    }
    settings.settings()->setValue(QStringLiteral("remotePIN"), QStringLiteral("55x66"));
    WebDashboardServer reloaded(settings.settings(), &clock);
    reloaded.loadSettings();
    EXPECT_EQ(reloaded.remotePin(), QStringLiteral("5566"));
}

TEST(WebDashboardServerFramingTest, ParseAndFrame)
{
    EXPECT_EQ(WebDashboardServer::parseRequestPath(QStringLiteral("GET /a?b=1 HTTP/1.1\r\nHost: x")),
              QStringLiteral("/a?b=1"));
    EXPECT_EQ(WebDashboardServer::parseRequestPath(QStringLiteral("GET  /a HTTP/1.1")), QString());
    EXPECT_EQ(WebDashboardServer::parseRequestPath(QStringLiteral("GET")), QStringLiteral("/"));
    EXPECT_EQ(WebDashboardServer::httpResponse(QStringLiteral("200 OK"), QStringLiteral("text/plain"),
                                               QStringLiteral("\u2013")),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
                         "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n\xe2\x80\x93"));
}
