// The control routes and the remote PIN, with a real engine whose hub talks to a loopback playout server.
#include "WebDashboardFixture.h"

#include "remote/WebDashboardConnections.h"

#include <QMap>
#include <QSemaphore>
#include <QThread>
#include <poll.h>

class WebDashboardServerRoutesTest : public WebDashboardFixture {
protected:
    void SetUp() override
    {
        WebDashboardFixture::SetUp();
        setCues(3);
        QList<Cue> cues = model->cues();
        MediaItem lowerThird = makeItem(QStringLiteral("Lower third"), QStringLiteral("LT"), 0, true);
        lowerThird.targetDeviceID = server.id;
        lowerThird.channel = 1;
        lowerThird.layer = 20;
        MediaItem clip = makeItem(QStringLiteral("Clip"), QStringLiteral("CLIP"));
        clip.targetDeviceID = server.id;
        clip.channel = 1;
        clip.layer = 30;
        cues[1].mediaItems = {lowerThird, clip};
        model->setCues(cues);
        sentLines();
    }
};

TEST_F(WebDashboardServerRoutesTest, PathsAnswerWithTheirStatusAndBody)
{
    const QByteArray mediaError =
        "{\"ok\":false,\"error\":\"Invalid cue/item index. Use /api/cue/{cue}/play/{item} "
        "or /api/cue/{cue}/stop/{item}\"}";
    const QByteArray cueError = "{\"ok\":false,\"error\":\"Invalid cue index. Use /api/cue/{0..2}\"}";
    struct Case {
        QString path;
        QString status;
        QJsonObject json;    // compared member by member when not empty
        QByteArray body;     // compared byte for byte when not empty
        QByteArray contains; // for pages
    };
    const QList<Case> cases = {
        {"/api/go", "200 OK", {{"ok", true}, {"action", "go"}, {"message", "Next cue triggered"}}, {}, {}},
        {"/api/stop",
         "200 OK",
         {{"ok", true}, {"action", "stop"}, {"message", "Current cue stopped"}},
         {},
         {}},
        {"/api/reset", "200 OK", {{"ok", true}, {"action", "reset"}, {"message", "Playback reset"}}, {}, {}},
        {"/api/cue/0",
         "200 OK",
         {{"ok", true}, {"action", "selectCue"}, {"index", 0}, {"title", "Cue 0"}},
         {},
         {}},
        {"/api/cue/+2",
         "200 OK",
         {{"ok", true}, {"action", "selectCue"}, {"index", 2}, {"title", "Cue 2"}},
         {},
         {}},
        {"/api/cue/3", "400 Bad Request", {}, cueError, {}},
        {"/api/cue/-1", "400 Bad Request", {}, cueError, {}},
        {"/api/cue/x", "400 Bad Request", {}, cueError, {}},
        {"/api/cue/2/x", "400 Bad Request", {}, cueError, {}},
        {"/api/cue/99999999999999999999", "400 Bad Request", {}, cueError, {}},
        {"/api/cue/1/play/0",
         "200 OK",
         {{"ok", true}, {"action", "playMediaItem"}, {"cue", 1}, {"item", 0}, {"name", "Lower third"}},
         {},
         {}},
        {"/api/cue/1/stop/1",
         "200 OK",
         {{"ok", true}, {"action", "stopMediaItem"}, {"cue", 1}, {"item", 1}, {"name", "Clip"}},
         {},
         {}},
        {"/x/y/1/play/1",
         "200 OK",
         {{"ok", true}, {"action", "playMediaItem"}, {"cue", 1}, {"item", 1}, {"name", "Clip"}},
         {},
         {}},
        {"/api/cue/1/play/7", "400 Bad Request", {}, mediaError, {}},
        {"/api/cue/0/play/0", "400 Bad Request", {}, mediaError, {}},
        {"/api/stop/", "400 Bad Request", {}, mediaError, {}},
        {"/api/go/", "200 OK", {}, {}, "<title>Lumastage</title>"},
        {"/API/GO", "200 OK", {}, {}, "<title>Lumastage</title>"},
        {"/", "200 OK", {}, {}, "<title>Lumastage</title>"},
        {"/remote", "200 OK", {}, {}, "<title>Lumastage Live</title>"},
        {"/view", "200 OK", {}, {}, "<title>Lumastage — Live</title>"},
        {"/api/help", "200 OK", {}, {}, "<title>Lumastage API</title>"},
        {"/api/status?x=1", "200 OK", {}, {}, "\"showName\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const HttpReply reply = control(c.path);
        EXPECT_EQ(reply.statusLine(), "HTTP/1.1 " + c.status);
        if (!c.json.isEmpty()) {
            EXPECT_EQ(reply.json(), c.json);
        }
        if (!c.body.isEmpty()) {
            EXPECT_EQ(reply.body(), c.body);
        }
        if (!c.contains.isEmpty()) {
            EXPECT_TRUE(reply.body().contains(c.contains));
        }
        const QByteArray type = c.contains.isEmpty() || c.contains.startsWith('"')
                                    ? "application/json"
                                    : "text/html; charset=utf-8";
        EXPECT_TRUE(reply.head().contains("Content-Type: " + type + "\r\n"));
    }
}

TEST_F(WebDashboardServerRoutesTest, GoOverHttpReachesThePlayoutServer)
{
    EXPECT_EQ(control(QStringLiteral("/api/go")).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"clip0\"")});

    EXPECT_EQ(control(QStringLiteral("/api/cue/1/play/0")).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(control(QStringLiteral("/api/cue/1/stop/1")).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(sentLines(),
              (QStringList{QStringLiteral("CG 1-20 ADD 1 \"LT\" 1 \"{}\""), QStringLiteral("STOP 1-30")}));
    // Media items leave the running order alone.
    EXPECT_EQ(model->currentCueIndex(), 0);

    // A bad index starts nothing.
    EXPECT_EQ(control(QStringLiteral("/api/cue/9")).statusLine(), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(sentLines(), QStringList{});
}

TEST_F(WebDashboardServerRoutesTest, ControlRoutesNeedThePinReadOnlyRoutesDoNot)
{
    struct Case {
        const char *name;
        QString target;
        QByteArray headers;
        QString status;
    };
    const QList<Case> cases = {
        {"no PIN", "/api/go", {}, "401 Unauthorized"},
        {"wrong PIN in the header", "/api/go", "X-Remote-PIN: 1234\r\n", "401 Unauthorized"},
        {"PIN in the header, any case of its name", "/api/pin", "x-remote-pin: 7093\r\n", "200 OK"},
        {"PIN in the query", "/api/pin?pin=7093", {}, "200 OK"},
        {"wrong PIN in the query", "/api/cue/0?pin=0000", {}, "401 Unauthorized"},
        {"PIN prefix only", "/api/pin?pin=709", {}, "401 Unauthorized"},
        {"media item without PIN", "/api/cue/1/play/0", {}, "401 Unauthorized"},
        {"status is open", "/api/status", {}, "200 OK"},
        {"help is open", "/api/help", {}, "200 OK"},
        {"live page is open", "/view", {}, "200 OK"},
        {"remote page is open", "/remote", {}, "200 OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = get(c.target, c.headers);
        EXPECT_EQ(reply.statusLine(), "HTTP/1.1 " + c.status);
        if (c.status.startsWith(QLatin1String("401"))) {
            EXPECT_EQ(reply.json().value("ok"), QJsonValue(false));
            EXPECT_TRUE(reply.json().value("error").isString());
        }
    }
    EXPECT_EQ(model->currentCueIndex(), std::nullopt);
    EXPECT_EQ(sentLines(), QStringList{});

    // An empty PIN setting opens the control routes.
    web->setRemotePin(QString());
    EXPECT_EQ(get(QStringLiteral("/api/go")).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(model->currentCueIndex(), 0);
}

TEST_F(WebDashboardServerRoutesTest, WrongPinsAreSlowedDownPerAddressWithoutHoldingAnything)
{
    // The first delay step lasts far longer than this test: which attempts are looked at does not depend on
    // how fast the machine is.
    TimerScaleGuard slow{100.0};
    const QHostAddress hammering(QStringLiteral("127.0.0.3"));
    const QHostAddress controller(QStringLiteral("127.0.0.2"));
    constexpr int free = WebDashboardConnections::freePinFailures;

    // One after the other: the free wrong PINs are looked at; after them even the right PIN is not, until the
    // delay step has passed.
    for (int i = 0; i < free; ++i)
        EXPECT_EQ(get(QStringLiteral("/api/go?pin=0000"), {}, hammering).statusLine(),
                  "HTTP/1.1 401 Unauthorized");
    const HttpReply held = control(QStringLiteral("/api/go"), hammering);
    EXPECT_EQ(held.statusLine(), "HTTP/1.1 429 Too Many Requests");
    EXPECT_EQ(held.json().value("ok"), QJsonValue(false));
    EXPECT_EQ(sentLines(), QStringList{});

    // Many at once from another address: its free attempts are looked at, the rest answered at once, and
    // none of them holds a connection slot or the show.
    const QHostAddress parallel(QStringLiteral("127.0.0.4"));
    std::vector<std::unique_ptr<QTcpSocket>> guesses;
    for (int i = 0; i < WebDashboardConnections::maxConnectionsPerAddress; ++i)
        guesses.push_back(connectFrom(parallel));
    for (qsizetype i = 0; i < qsizetype(guesses.size()); ++i) {
        guesses[size_t(i)]->write(
            request(QStringLiteral("/api/cue/1?pin=%1").arg(1000 + i, 4, 10, QLatin1Char('0'))));
        guesses[size_t(i)]->flush();
    }
    // A right PIN from a third address is served while they are being answered.
    EXPECT_EQ(control(QStringLiteral("/api/go"), controller).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"clip0\"")});
    QMap<QString, int> answers;
    for (const auto &guess : guesses)
        ++answers[readReply(*guess).statusLine()];
    EXPECT_EQ(answers, (QMap<QString, int>{{"HTTP/1.1 401 Unauthorized", free},
                                           {"HTTP/1.1 429 Too Many Requests",
                                            WebDashboardConnections::maxConnectionsPerAddress - free}}));
    EXPECT_EQ(model->currentCueIndex(), 0);

    // A right PIN from an address with fewer wrong ones than the free attempts clears its count.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < free - 1; ++i)
            EXPECT_EQ(get(QStringLiteral("/api/pin?pin=1111")).statusLine(), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(control(QStringLiteral("/api/pin")).statusLine(), "HTTP/1.1 200 OK");
    }
}

TEST_F(WebDashboardServerRoutesTest, OnlyACompletelyReadRequestIsActedOn)
{
    // The PIN header below arrives in two pieces 0.7 s apart: longer than the header grace, well within the
    // request limit.
    TimerScaleGuard half{0.5};
    const QByteArray goLine = "GET /api/go HTTP/1.1\r\nX-Remote-PIN: 7093\r\n";
    // Exactly one byte over the limit and nothing after it, so the reply is not lost to a reset.
    QByteArray longLine = "GET /api/go?pin=7093&x=";
    longLine.append(WebDashboardConnections::maxRequestBytes + 1 - longLine.size(), 'a');
    QByteArray manyLines = goLine;
    for (int i = 0; i < 10000; ++i)
        manyLines += "X-Filler: " + QByteArray::number(i) + "\r\n";
    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        int gapMs;
        QString status;
        // When the server closes before the client has sent everything, the reply may be lost to the reset.
        bool mayBeReset;
    };
    const QList<Case> cases = {
        {"request line over the limit", {longLine}, 20, "414 URI Too Long", false},
        {"header block of 1 MB after the PIN header",
         {goLine + "X-Filler: " + QByteArray(1024 * 1024, 'b') + "\r\n\r\n"},
         20,
         "431 Request Header Fields Too Large",
         true},
        {"10,000 header lines after the PIN header",
         {manyLines + "\r\n"},
         20,
         "431 Request Header Fields Too Large",
         true},
        {"header block that never ends", {goLine}, 20, "408 Request Timeout", false},
        {"wrong PIN in a header block that never ends",
         {"GET /api/go HTTP/1.1\r\nX-Remote-PIN: 1111\r\n"},
         20,
         "408 Request Timeout",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply reply = send(c.chunks, c.gapMs, 15000);
        EXPECT_TRUE(reply.closed);
        if (!(c.mayBeReset && reply.raw.isEmpty())) {
            EXPECT_EQ(reply.statusLine(), "HTTP/1.1 " + c.status);
        }
    }
    EXPECT_EQ(model->currentCueIndex(), std::nullopt);
    EXPECT_EQ(sentLines(), QStringList{});

    // A PIN header in two pieces is judged whole, and the unfinished wrong one above counted as no guess:
    // two wrong PINs more leave this address its last free attempt.
    for (int i = 0; i < WebDashboardConnections::freePinFailures - 1; ++i)
        EXPECT_EQ(get(QStringLiteral("/api/go?pin=0000")).statusLine(), "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(send({"GET /api/go HTTP/1.1\r\nX-Remote-PIN: 70", "93\r\n\r\n"}, 700).statusLine(),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"clip0\"")});
}

TEST_F(WebDashboardServerRoutesTest, GoIsNotHeldBackByStatusRequestsInFlight)
{
    // The status requests below end their header blocks only when the test says so; the grace after which
    // they would be served anyway is far longer than the test.
    TimerScaleGuard slow{100.0};
    std::vector<std::unique_ptr<QTcpSocket>> polls;
    for (int i = 0; i < 100; ++i) {
        // Spread over addresses, as phones and dashboards are.
        const QHostAddress from(QHostAddress(QHostAddress::LocalHost).toIPv4Address() + 10 + quint32(i % 10));
        polls.push_back(connectFrom(from));
        polls.back()->write("GET /api/status HTTP/1.1\r\nHost: x\r\n");
        polls.back()->flush();
    }
    EXPECT_EQ(control(QStringLiteral("/api/go")).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"clip0\"")});
    const auto answered =
        std::count_if(polls.begin(), polls.end(), [](const auto &p) { return p->bytesAvailable() > 0; });
    EXPECT_LT(answered, 50);
    // Then each gets the status, which already shows the GO.
    for (const auto &poll : polls) {
        poll->write("\r\n");
        const HttpReply reply = readReply(*poll);
        EXPECT_EQ(reply.statusLine(), "HTTP/1.1 200 OK");
        EXPECT_EQ(reply.json().value("currentCueIndex"), QJsonValue(0));
    }
}

TEST_F(WebDashboardServerRoutesTest, GoArrivingWithACrowdOfStatusRequestsIsHandedOnBeforeAnyIsAnswered)
{
    // Replies of some size, and many: writing them all takes far longer than this thread needs to wake up.
    setCues(200);
    // The server thread is held while the requests arrive, so all of them are there when it looks next, the
    // GO last of all.
    auto *serverThread = web->findChild<QThread *>(QStringLiteral("WebDashboard"));
    ASSERT_NE(serverThread, nullptr);
    QSemaphore held;
    QSemaphore resume;
    auto *onServerThread = new QObject;
    onServerThread->moveToThread(serverThread);
    QMetaObject::invokeMethod(
        onServerThread,
        [&] {
            held.release();
            resume.acquire();
        },
        Qt::QueuedConnection);
    held.acquire();
    std::vector<std::unique_ptr<QTcpSocket>> polls;
    for (int i = 0; i < 120; ++i) {
        const QHostAddress from(QHostAddress(QHostAddress::LocalHost).toIPv4Address() + 10 + quint32(i % 8));
        polls.push_back(connectFrom(from));
        polls.back()->write(request(QStringLiteral("/api/status")));
        polls.back()->flush();
    }
    auto go = connectFrom();
    go->write(request(QStringLiteral("/api/go"), "X-Remote-PIN: 7093\r\n"));
    go->flush();
    resume.release();
    onServerThread->deleteLater();

    // Without a turn of this thread's event loop: once the first status reply has reached its client, the GO
    // has been handed over already.
    std::vector<pollfd> fds;
    for (const auto &poll : polls)
        fds.push_back({int(poll->socketDescriptor()), POLLIN, 0});
    ASSERT_GT(::poll(fds.data(), fds.size(), 10000), 0);
    QCoreApplication::sendPostedEvents(web.get());
    EXPECT_EQ(model->currentCueIndex(), 0);

    EXPECT_EQ(readReply(*go).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"clip0\"")});
    for (const auto &poll : polls)
        EXPECT_EQ(readReply(*poll).statusLine(), "HTTP/1.1 200 OK");
}

TEST_F(WebDashboardServerRoutesTest, StopAndDestructionWithRequestsInFlight)
{
    TimerScaleGuard slow{100.0};
    const quint16 port = web->listeningPort();
    auto idle = connectFrom();
    auto poll = connectFrom();
    poll->write("GET /api/status HTTP/1.1\r\n");
    poll->flush();
    auto go = connectFrom();

    // Stopped: no new client gets in, the ones in flight are served.
    web->stop();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(QTest::qWaitFor([&] { return late.state() == QAbstractSocket::UnconnectedState; }));
    go->write(request(QStringLiteral("/api/go"), "X-Remote-PIN: 7093\r\n"));
    EXPECT_EQ(readReply(*go).statusLine(), "HTTP/1.1 200 OK");
    poll->write("\r\n");
    EXPECT_EQ(readReply(*poll).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"clip0\"")});

    // Started again, then gone with a GO sent and not yet run: every connection is closed and the GO
    // never runs.
    web->start(model.get());
    ASSERT_TRUE(web->isRunning());
    auto second = connectFrom();
    auto partial = connectFrom();
    partial->write("GET /api/go HTTP/1.1\r\n");
    partial->flush();
    // From here on this thread runs no event until the server is gone.
    second->write(request(QStringLiteral("/api/go"), "X-Remote-PIN: 7093\r\n"));
    second->flush();
    web.reset();
    for (QTcpSocket *client : {idle.get(), second.get(), partial.get()})
        EXPECT_TRUE(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_EQ(sentLines(), QStringList{});
}

TEST(WebDashboardServerNoShowTest, RoutesWithoutAShowModel)
{
    TimerScaleGuard scale{0.1};
    TempSettings settings;
    TestClock clock;
    WebDashboardServer web(settings.settings(), &clock);
    web.setListenAddress(QHostAddress::LocalHost);
    web.setPort(0);
    web.start(nullptr);
    ASSERT_TRUE(web.isRunning());
    const auto fetch = [&](const QByteArray &target) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, web.listeningPort());
        socket.write("GET " + target + " HTTP/1.1\r\nX-Remote-PIN: 7093\r\n\r\n");
        QByteArray raw;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { raw += socket.readAll(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
        return raw;
    };
    struct Case {
        QByteArray target;
        QByteArray status;
        QByteArray body;
    };
    const QList<Case> cases = {
        {"/api/go", "503 Service Unavailable", "{\"error\":\"no viewmodel\",\"ok\":false}"},
        {"/api/stop", "503 Service Unavailable", "{\"error\":\"no viewmodel\",\"ok\":false}"},
        {"/api/reset", "503 Service Unavailable", "{\"error\":\"no viewmodel\",\"ok\":false}"},
        {"/api/status", "500 Internal Server Error", "{\"error\":\"no viewmodel\"}"},
        {"/api/cue/0", "400 Bad Request",
         "{\"ok\":false,\"error\":\"Invalid cue index. Use /api/cue/{0..0}\"}"},
    };
    for (const Case &c : cases) {
        const QByteArray raw = fetch(c.target);
        EXPECT_TRUE(raw.startsWith("HTTP/1.1 " + c.status + "\r\n")) << raw.constData();
        EXPECT_TRUE(raw.endsWith("\r\n\r\n" + c.body)) << raw.constData();
    }
    const QByteArray view = fetch("/view");
    EXPECT_TRUE(view.contains("<title>Lumastage</title>"));
    const QByteArray help = fetch("/api/help");
    EXPECT_TRUE(help.contains("(index 0--1)"));
}
