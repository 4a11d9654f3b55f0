// The control routes and the remote PIN, with a real engine whose hub talks to a loopback playout server.
#include "WebDashboardFixture.h"

#include <QElapsedTimer>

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

TEST_F(WebDashboardServerRoutesTest, RepeatedWrongPinsAreSlowedDown)
{
    for (int i = 0; i < WebDashboardServer::freePinFailures + 1; ++i)
        EXPECT_EQ(get(QStringLiteral("/api/go?pin=0000")).statusLine(), "HTTP/1.1 401 Unauthorized");
    // The next attempt from this address waits out the delay before its PIN is looked at, even a right one.
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(control(QStringLiteral("/api/go")).statusLine(), "HTTP/1.1 200 OK");
    EXPECT_GE(waited.elapsed(), scaledMs(WebDashboardServer::firstPinDelayMs) * 8 / 10);
    EXPECT_EQ(model->currentCueIndex(), 0);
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
