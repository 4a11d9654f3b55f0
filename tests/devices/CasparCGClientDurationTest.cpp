// Clip durations: the CINF reply rule, and the request over a connection of its own.
#include "devices/CasparCGClient.h"
#include "support/LoopbackTcpPeer.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QTcpServer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QByteArray cinfOk = "201 CINF OK\r\n";

// Builds a data line whose last two fields are the frame count and the rate; the quoted name and
// middle fields stay fixed.
QByteArray dataLine(const QByteArray &frames, const QByteArray &rate)
{
    return "\"AMB\"  MOVIE  71231 20261214045821 " + frames + " " + rate + "\r\n";
}

// Every completion of one request, as it arrives.
struct Answers {
    QList<std::optional<double>> values;

    // The callback keeps a pointer to this Answers, so it must outlive every completion. Each
    // completion appends, so a second answer shows up as a second entry.
    std::function<void(std::optional<double>)> sink()
    {
        return [this](std::optional<double> value) { values.append(value); };
    }
};

} // namespace

// The table fixes how seconds come from frames and rate. 268 frames at "1/25", "25/1" or "25" all
// give 268/25 = 10.72 s, and 20000 frames at "1/10" give 2000 s. A zero, unparsable, over-long or
// non-finite rate gives no value. 10 frames at 25 (0.4 s) and 2160000 frames (86400 s) are
// rejected, while 2159999 frames (86399.96 s) pass. A bad first data line may be followed by a
// usable one, which then gives the answer, and "0x10C" gives the same 10.72 as 268.
TEST(CasparCGClientDurationTest, ParseCinfAppliesTheReplyRule)
{
    struct Case {
        const char *name;
        QString reply;
        std::optional<double> seconds;
    };
    const QString status = QStringLiteral("201 CINF OK\r\n");
    const auto line = [](const QString &frames, const QString &rate) {
        return QStringLiteral("\"AMB\"  MOVIE  71231 20261214045821 %1 %2\r\n").arg(frames, rate);
    };
    const std::vector<Case> cases = {
        {"time base 1/25", status + line("268", "1/25"), 10.72},
        {"frames per second 25/1", status + line("268", "25/1"), 10.72},
        {"plain rate 25", status + line("268", "25"), 10.72},
        {"ntsc 30000/1001", status + line("30000", "30000/1001"), 1001.0},
        {"time base 1/10 is 0.1 s a frame", status + line("20000", "1/10"), 2000.0},
        {"rate 10/1", status + line("20000", "10/1"), 2000.0},
        {"rate 10", status + line("20000", "10"), 2000.0},
        {"hexadecimal frame count", status + line("0x10C", "1/25"), 10.72},
        {"rate 0", status + line("268", "0"), std::nullopt},
        {"rate 0/1", status + line("268", "0/1"), std::nullopt},
        {"rate 1/0", status + line("268", "1/0"), std::nullopt},
        {"rate 300", status + line("268", "300"), std::nullopt},
        {"rate abc", status + line("268", "abc"), std::nullopt},
        {"rate 1/25/2", status + line("268", "1/25/2"), std::nullopt},
        {"rate inf", status + line("268", "inf"), std::nullopt},
        {"rate nan/1", status + line("268", "nan/1"), std::nullopt},
        {"rate with a decimal comma", status + line("268", "25,0"), std::nullopt},
        {"frames 0", status + line("0", "1/25"), std::nullopt},
        {"frames -5", status + line("-5", "1/25"), std::nullopt},
        {"frames 100000000", status + line("100000000", "1"), std::nullopt},
        {"frames inf", status + line("inf", "1/25"), std::nullopt},
        {"0.4 s is too short", status + line("10", "25"), std::nullopt},
        {"86400 s is too long", status + line("2160000", "25"), std::nullopt},
        {"just under a day", status + line("2159999", "25"), 86399.96},
        {"three fields", status + QStringLiteral("\"AMB\" 268 1/25\r\n"), std::nullopt},
        {"no double quote", status + QStringLiteral("AMB  MOVIE  71231 20261214045821 268 1/25\r\n"),
         std::nullopt},
        {"second data line usable", status + line("268", "abc") + line("500", "25"), 20.0},
        {"LF line ends", QStringLiteral("201 CINF OK\n\"AMB\"  MOVIE  71231 20261214045821 268 1/25\n"),
         10.72},
        {"tabs between fields", status + QStringLiteral("\"AMB\"\tMOVIE\t71231\t268\t1/25\r\n"), 10.72},
        {"status line only", status, std::nullopt},
        {"error status", QStringLiteral("501 CINF FAILED\r\n"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // parseCINF is static, so the reply rule is checked with no hub or connection at all.
        const std::optional<double> seconds = CasparCGClient::parseCINF(c.reply);
        // The has_value comparison is an ASSERT, so a mismatch stops before either optional is
        // dereferenced.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.seconds, 1e-9);
        }
    }
}

// The hub only learns of the device and never calls connectAll, so any traffic the peer sees comes
// from fetchDuration itself.
class CasparCGClientDurationRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hub = std::make_unique<CasparCGClient>(temp.settings());
        Device server;
        server.name = QStringLiteral("Server");
        server.host = QStringLiteral("127.0.0.1");
        server.port = peer.port();
        // The id is kept before the device is handed over, because the local Device goes out of
        // scope when SetUp returns.
        deviceID = server.id;
        hub->setDevices({server});
    }

    // Replaces the port of the only device through a copy of the list. The qint64 lets
    // out-of-range values such as 70000 and -1 reach the hub.
    void setPort(qint64 port)
    {
        QList<Device> devices = hub->devices();
        devices[0].port = port;
        hub->setDevices(devices);
    }

    TempSettings temp;
    LoopbackTcpPeer peer;
    std::unique_ptr<CasparCGClient> hub;
    QUuid deviceID;
};

TEST_F(CasparCGClientDurationRequestTest, RepliesGiveOneAnswerEach)
{
    struct Case {
        const char *name;
        QList<QByteArray> chunks;
        std::optional<double> seconds;
    };
    const QByteArray full = dataLine("268", "1/25");
    // Adding 3 to the index of "1/25" makes the first read end in "1/2" and the second begin with
    // "5\r\n".
    const qsizetype cut = full.indexOf("1/25") + 3;
    const std::vector<Case> cases = {
        {"status and data line in one read", {cinfOk + dataLine("268", "1/25")}, 10.72},
        {"data line in a later read", {cinfOk, dataLine("268", "1/25")}, 10.72},
        // A line cut inside its rate must not be read as 1/2.
        {"data line cut inside its rate", {cinfOk + full.left(cut), full.mid(cut)}, 10.72},
        {"rate 0", {cinfOk + dataLine("268", "0")}, std::nullopt},
        {"rate 0/1", {cinfOk + dataLine("268", "0/1")}, std::nullopt},
        {"rate 1/0", {cinfOk + dataLine("268", "1/0")}, std::nullopt},
        {"rate 300", {cinfOk + dataLine("268", "300")}, std::nullopt},
        {"rate abc", {cinfOk + dataLine("268", "abc")}, std::nullopt},
        {"second data line usable", {cinfOk + dataLine("268", "abc") + dataLine("500", "25")}, 20.0},
        // A 201 reply is its status line and one data line: what comes later is not waited for.
        {"second data line in a later read",
         {cinfOk + dataLine("268", "abc"), dataLine("500", "25")},
         std::nullopt},
        {"data line without a quoted name",
         {cinfOk + "AMB MOVIE 71231 20261214045821 268 1/25\r\n"},
         std::nullopt},
        {"clip not on the server", {"501 CINF FAILED\r\n"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every one of these replies ends the request by itself: the 4 s limit is put out of reach.
        const TimerScaleGuard timers(100.0);
        // Each chunk is sent to the hub in its own write when the peer sees a CINF line.
        peer.setReplies({{QStringLiteral("CINF"), c.chunks}});
        Answers answers;
        hub->fetchDuration(QStringLiteral("AMB.mov"), deviceID, answers.sink());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.values.isEmpty(); }, 5000));
        // Exactly one answer is required, so a request completed twice fails even when both
        // answers are right.
        ASSERT_EQ(answers.values.size(), 1);
        ASSERT_EQ(answers.values[0].has_value(), c.seconds.has_value());
        if (c.seconds) {
            EXPECT_NEAR(*answers.values[0], *c.seconds, 1e-9);
        }
        // Nothing more arrives once the limit has passed, whatever ended the request.
        QTest::qWait(100);
        EXPECT_EQ(answers.values.size(), 1);
    }
}

// Two requests in flight at once each open their own connection, so the peer counts two. The sent
// name drops the folder and the extension and is quoted; inner quotes are escaped and the CR LF
// inside the name reaches the wire as a backslash and an n. The lines are sorted because the two
// connections may deliver in either order.
TEST_F(CasparCGClientDurationRequestTest, AsksForTheQuotedBaseNameOnAConnectionOfItsOwn)
{
    peer.setReplies({{QStringLiteral("CINF"), {cinfOk + dataLine("268", "1/25")}}});
    Answers answers;
    hub->fetchDuration(QStringLiteral("folder/clip.mov"), deviceID, answers.sink());
    hub->fetchDuration(QStringLiteral("say \"hi\"\r\n.mp4"), deviceID, answers.sink());
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.values.size() == 2; }, 5000));
    EXPECT_EQ(peer.connectionCount(), 2);
    QStringList lines = peer.lines();
    lines.sort();
    EXPECT_EQ(lines, QStringList({QStringLiteral("CINF \"folder/clip\""),
                                  QStringLiteral("CINF \"say \\\"hi\\\"\\n\"")}));
}

TEST_F(CasparCGClientDurationRequestTest, SilentServerAnswersNothingAtTheLimit)
{
    // The 4 s limit lasts 400 ms.
    const TimerScaleGuard timers(0.1);
    Answers answers;
    hub->fetchDuration(QStringLiteral("AMB"), deviceID, answers.sink());
    // Waiting for the request line first shows that the empty answer comes from the timer, not
    // from a failed connect.
    ASSERT_TRUE(peer.waitForLines(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.values.isEmpty(); }, 5000));
    EXPECT_EQ(answers.values, QList<std::optional<double>>({std::nullopt}));
    QTest::qWait(100);
    EXPECT_EQ(answers.values.size(), 1);
}

TEST_F(CasparCGClientDurationRequestTest, RefusedPortAnswersNothing)
{
    // Listening and then closing leaves a local port that nothing holds, so the connect is
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    setPort(port);

    Answers answers;
    hub->fetchDuration(QStringLiteral("AMB"), deviceID, answers.sink());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.values.isEmpty(); }, 5000));
    EXPECT_EQ(answers.values, QList<std::optional<double>>({std::nullopt}));
    QTest::qWait(100);
    EXPECT_EQ(answers.values.size(), 1);
}

// Neither an unknown id nor a port outside 0 to 65535 gets as far as a connection: the callback
// has already run when fetchDuration returns, so no wait is needed. The final count proves that
// none of the three cases reached the peer.
TEST_F(CasparCGClientDurationRequestTest, UnknownDeviceOrPortAnswersAtOnce)
{
    struct Case {
        const char *name;
        qint64 port;
        bool knownDevice;
    };
    const std::vector<Case> cases = {
        {"unknown device", 5250, false},
        {"port above 65535", 70000, true},
        {"negative port", -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setPort(c.port);
        Answers answers;
        hub->fetchDuration(QStringLiteral("AMB"), c.knownDevice ? deviceID : QUuid::createUuid(),
                           answers.sink());
        EXPECT_EQ(answers.values, QList<std::optional<double>>({std::nullopt}));
    }
    QTest::qWait(100);
    EXPECT_EQ(peer.connectionCount(), 0);
}
