/*
 * Tests AutoscriptClient, which links to a prompter over two TCP ports. It listens on the lower
 * port for the prompter to connect, and it dials the upper port, one above the lower, on the
 * prompter host. A LoopbackPrompter plays the prompter and records, per side, every message the
 * client writes. The client's log on standard output is captured and matched line by line. The
 * tests check framing and answering on the port a message came on, heartbeat exchanges that never
 * loop, cues sent as a story and a take, and connections that fail, reconnect, get replaced,
 * refused, bounded or stopped.
 */
#include "devices/AutoscriptClient.h"
#include "support/LinkEvents.h"
#include "support/LoopbackPrompter.h"
#include "support/StdoutCapture.h"
#include "support/TimerScaleGuard.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

using Side = LoopbackPrompter::Side;

// The prompter host for every test, where the loopback prompter listens.
const QString host = QStringLiteral("127.0.0.1");

// Time stamps vary; their form does not.
QString withTimesMasked(QString message)
{
    // Matches a date and time to the millisecond, as in a heartbeat's <time> and the machine
    // information's <time> and <opTime>. Masking them lets whole messages be compared.
    static const QRegularExpression time(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}"));
    return message.replace(time, QStringLiteral("TIME"));
}

// The exact text of the client's heartbeat with messageID id and a masked time. Only the closing
// tag is followed by CR LF. The upper-port greeting is the first of these and has id 1.
QString heartbeatMessage(int id)
{
    return QStringLiteral("<mos>\n  <mosID>Brevantor</mosID>\n  <ncsID>Brevantor.NCS</ncsID>\n"
                          "  <messageID>Brevantor_%1</messageID>\n"
                          "  <heartbeat>\n    <time>TIME</time>\n  </heartbeat>\n</mos>\r\n")
        .arg(id);
}

class AutoscriptClientTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // Counts whole lines equal to line, so count lets a test wait for a further copy of a line
    // that was already logged.
    bool waitForLine(const QString &line, int count = 1)
    {
        return QTest::qWaitFor([&] { return capture.lines().count(line) >= count; });
    }
    // For lines whose end varies, such as a peer port or an error text.
    bool waitForLineStarting(const QString &start)
    {
        return QTest::qWaitFor([&] {
            for (const QString &line : capture.lines()) {
                if (line.startsWith(start))
                    return true;
            }
            return false;
        });
    }
    bool waitForStatus(const QString &status)
    {
        return QTest::qWaitFor([&] { return client->statusMessage() == status; });
    }
    // Both ports up, with the first heartbeat (id 1) received on the upper port.
    void connectBoth()
    {
        // The interface argument is left empty here; BindsBothPortsToTheChosenInterface passes
        // one.
        client->start(host, prompter.lowerPort(), {});
        // The greeting heartbeat shows that the upper port is up before the prompter dials the
        // lower port, so the status reached is the both-ports one.
        ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<heartbeat>")));
        prompter.connectLower();
        ASSERT_TRUE(waitForStatus(QStringLiteral("MOS verbonden (beide poorten actief)")));
    }
    // Everything the client sent in answer to earlier messages on that side has arrived once the answer to
    // a heartbeat sent now has.
    void fence(Side side)
    {
        // The count is taken before sending, so the wait is for exactly one more heartbeat on that
        // side.
        const auto count = prompter.messagesWith(side, QStringLiteral("<heartbeat>")).size();
        const QByteArray heartbeat = prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>"));
        side == Side::lower ? prompter.sendLower(heartbeat) : prompter.sendUpper(heartbeat);
        ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<heartbeat>"), int(count) + 1));
    }
    // The same with a machine-information request, which changes nothing on either side.
    void machInfoFence(Side side)
    {
        // Used where heartbeats are being counted, because a heartbeat fence would add one to that
        // count.
        const auto count = prompter.messagesWith(side, QStringLiteral("<listMachInfo>")).size();
        const QByteArray request = prompter.message(QStringLiteral("  <reqMachInfo/>"));
        side == Side::lower ? prompter.sendLower(request) : prompter.sendUpper(request);
        ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<listMachInfo>"), int(count) + 1));
    }

    TimerScaleGuard timers{0.01};
    StdoutCapture capture;
    LoopbackPrompter prompter;
    // Declared last so it is destroyed first, while the prompter and the capture it logs into
    // still exist.
    std::unique_ptr<AutoscriptClient> client = std::make_unique<AutoscriptClient>();
};

} // namespace

TEST_F(AutoscriptClientTest, BothPortsComeUpAndTheFirstMessageIsAHeartbeatWithIdOne)
{
    // The prompter already listens on its upper port before the test begins.
    ASSERT_NE(prompter.upperPort(), 0);
    const quint16 lower = prompter.lowerPort();
    const quint16 upper = prompter.upperPort();
    EXPECT_EQ(client->statusMessage(), QStringLiteral("Niet verbonden"));
    EXPECT_FALSE(client->isConnected());
    // The running-order id is BREVANT_RO_ followed by eight hex digits, and a second client gets a
    // different one.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BREVANT_RO_[0-9A-F]{8}$"))
                    .match(client->runningOrderID())
                    .hasMatch());
    EXPECT_NE(client->runningOrderID(), AutoscriptClient().runningOrderID());

    // The client derives its upper port from the lower port, and it must land where the prompter
    // listens.
    client->start(host, lower, {});
    EXPECT_EQ(client->upperPort(), upper);
    EXPECT_TRUE(
        capture.contains(QStringLiteral("Autoscript: Starting MOS — listen on :%1, connect to 127.0.0.1:%2")
                             .arg(lower)
                             .arg(upper)));
    EXPECT_TRUE(capture.contains(QStringLiteral("Autoscript: Listening on lower port %1").arg(lower)));
    // Right after start, before anyone connects, the status reports the lower port being listened
    // on.
    EXPECT_EQ(client->statusMessage(),
              QStringLiteral("Luistert op poort %1 — wacht op WinPlus verbinding...").arg(lower));

    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<heartbeat>")));
    // The very first message on the upper port is the greeting heartbeat with id 1.
    EXPECT_EQ(withTimesMasked(prompter.messages(Side::upper).first()), heartbeatMessage(1));
    EXPECT_TRUE(
        capture.contains(QStringLiteral("Autoscript: Connected to upper port 127.0.0.1:%1").arg(upper)));
    EXPECT_TRUE(waitForStatus(
        QStringLiteral("Verbonden met WinPlus (upper port) — wacht op lower port verbinding...")));
    // The upper port alone makes the client connected, and a connection clears any error.
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->connectionError(), std::nullopt);

    prompter.connectLower();
    EXPECT_TRUE(waitForStatus(QStringLiteral("MOS verbonden (beide poorten actief)")));
    EXPECT_TRUE(
        waitForLineStarting(QStringLiteral("Autoscript: WinPlus connected on lower port from 127.0.0.1:")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Autoscript: Lower connection ready")));

    // The prompter's lower connection alone keeps the link up.
    prompter.stopListening();
    prompter.closeUpper();
    // Closing the upper port and refusing to listen again leaves only the lower link.
    EXPECT_TRUE(waitForStatus(QStringLiteral("WinPlus verbonden (lower port) — upper port herverbinden...")));
    EXPECT_TRUE(client->isConnected());
}

TEST_F(AutoscriptClientTest, AnswersEachMessageOnThePortItCameOn)
{
    struct Case {
        const char *name;
        Side side;
        QString body;
        // What the client sends back, on the side the message came on; nothing goes to the other side.
        QString answerTag;
        QStringList lines;
    };
    // Each case is one message from the prompter on one side. If it has an answerTag, exactly one
    // answer carrying that tag must come back on that side. Every entry in lines must appear in
    // the log.
    const QList<Case> cases = {
        {"heartbeat on lower",
         Side::lower,
         QStringLiteral("  <heartbeat>\n  </heartbeat>"),
         QStringLiteral("<heartbeat>"),
         {QStringLiteral("Autoscript: Heartbeat received on lower port")}},
        {"heartbeat on upper",
         Side::upper,
         QStringLiteral("  <heartbeat>\n  </heartbeat>"),
         QStringLiteral("<heartbeat>"),
         {QStringLiteral("Autoscript: Heartbeat received on upper port")}},
        {"reqMachInfo on upper",
         Side::upper,
         QStringLiteral("  <reqMachInfo/>"),
         QStringLiteral("<listMachInfo>"),
         {QStringLiteral("Autoscript: reqMachInfo received on upper port — sending listMachInfo"),
          QStringLiteral("Autoscript: Sent listMachInfo on upper port")}},
        {"reqMachInfo on lower",
         Side::lower,
         QStringLiteral("  <reqMachInfo/>"),
         QStringLiteral("<listMachInfo>"),
         {QStringLiteral("Autoscript: reqMachInfo received on lower port — sending listMachInfo"),
          QStringLiteral("Autoscript: Sent listMachInfo on lower port")}},
        {"listMachInfo on lower is only logged",
         Side::lower,
         QStringLiteral("  <listMachInfo>\n  </listMachInfo>"),
         {},
         {QStringLiteral("Autoscript: Received WinPlus machine info on lower port")}},
        {"mosAck",
         Side::upper,
         QStringLiteral("  <mosAck>\n  </mosAck>"),
         {},
         {QStringLiteral("Autoscript: ACK received on upper port")}},
        {"roAck",
         Side::upper,
         QStringLiteral("  <roAck>\n  </roAck>"),
         {},
         {QStringLiteral("Autoscript: Running order ACK received on upper port")}},
        {"roReq",
         Side::lower,
         QStringLiteral("  <roReq>\n  </roReq>"),
         {},
         {QStringLiteral("Autoscript: Running order request received on lower port")}},
    };
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    prompter.setAnswersReqMachInfo(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counts are taken before sending, so the checks below see only what this case caused.
        const Side other = c.side == Side::lower ? Side::upper : Side::lower;
        const auto before = prompter.messages(c.side).size();
        const auto otherBefore = prompter.messages(other).size();
        const auto answered = c.answerTag.isEmpty() ? 0 : prompter.messagesWith(c.side, c.answerTag).size();
        const QByteArray message = prompter.message(c.body);
        c.side == Side::lower ? prompter.sendLower(message) : prompter.sendUpper(message);
        if (!c.answerTag.isEmpty()) {
            // Waits for the answer itself before fencing, so a slow answer is not mistaken for
            // none.
            ASSERT_TRUE(prompter.waitForMessages(c.side, c.answerTag, int(answered) + 1));
        }
        // Fencing both sides means anything the case sent across to the other side has arrived by
        // now.
        ASSERT_NO_FATAL_FAILURE(fence(c.side));
        ASSERT_NO_FATAL_FAILURE(fence(other));

        // Whatever came back on each side, less the two fence answers.
        QStringList answers = prompter.messages(c.side).mid(before);
        // The last message on c.side is the fence's heartbeat answer, so without it the list holds
        // only what the case caused: one answer or none.
        answers.removeLast();
        EXPECT_EQ(answers.size(), c.answerTag.isEmpty() ? 0 : 1);
        if (!c.answerTag.isEmpty() && !answers.isEmpty()) {
            EXPECT_TRUE(answers.first().contains(c.answerTag));
        }
        // The other side gains its own fence answer and nothing else.
        EXPECT_EQ(prompter.messages(other).size(), otherBefore + 1);
        for (const QString &line : c.lines)
            EXPECT_TRUE(capture.contains(line)) << line.toStdString();
    }

    // The machine information in full.
    const QStringList infos = prompter.messagesWith(Side::upper, QStringLiteral("<listMachInfo>"));
    // Only the "reqMachInfo on upper" case put a listMachInfo on the upper port.
    ASSERT_EQ(infos.size(), 1);
    // Only the end of the message is compared, because its messageID depends on how many messages
    // went out before; both times inside are masked.
    EXPECT_TRUE(withTimesMasked(infos.first())
                    .endsWith(QStringLiteral(
                        "  <listMachInfo>\n"
                        "    <manufacturer>Brevantor</manufacturer>\n    <model>Brevantor</model>\n"
                        "    <hwRev>1.0</hwRev>\n    <swRev>1.0</swRev>\n    <DOM>2026-01-01</DOM>\n"
                        "    <SN>BREVANTOR001</SN>\n    <ID>Brevantor.NCS</ID>\n    <time>TIME</time>\n"
                        "    <opTime>TIME</opTime>\n    <mosRev>2.8.3</mosRev>\n    <supportedProfiles>\n"
                        "      <mosProfile number=\"0\">YES</mosProfile>\n"
                        "      <mosProfile number=\"1\">YES</mosProfile>\n"
                        "      <mosProfile number=\"2\">YES</mosProfile>\n"
                        "      <mosProfile number=\"3\">NO</mosProfile>\n"
                        "      <mosProfile number=\"4\">NO</mosProfile>\n"
                        "    </supportedProfiles>\n  </listMachInfo>\n</mos>\r\n")))
        << infos.first().toStdString();

    // Anything else is logged with its first 200 characters.
    const QString unknown = QString::fromUtf8(prompter.message(
        QStringLiteral("  <roCreate>") + QString(300, QLatin1Char('x')) + QStringLiteral("</roCreate>")));
    // The body is 300 characters long, well past the 200 that the log quotes.
    prompter.sendUpper(unknown.toUtf8());
    // The excerpt keeps the message's own line breaks.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Matched in the whole text, not line by line, because the excerpt keeps the message's own
        // line breaks. The '\n' right after it shows that the log stops at 200 characters.
        return capture.text().contains(QStringLiteral("Autoscript: Received on upper: ") + unknown.left(200) +
                                       QLatin1Char('\n'));
    }));
}

TEST_F(AutoscriptClientTest, ReadsMessagesSplitOverReadsAndSeveralInOneRead)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const QByteArray request = prompter.message(QStringLiteral("  <reqMachInfo/>"));
    const QString received =
        QStringLiteral("Autoscript: reqMachInfo received on lower port — sending listMachInfo");
    // A stray line feed before it, and the message in three pieces that arrive apart.
    prompter.sendLower("\n" + request.left(3));
    // The pauses let the pieces arrive in separate reads: "<mo" alone must wait in the buffer.
    QTest::qWait(20);
    prompter.sendLower(request.mid(3, 20));
    QTest::qWait(20);
    // This write ends the first request, holds a whole second one and begins a third, so one read
    // completes two messages and keeps ten bytes.
    prompter.sendLower(request.mid(23) + request + request.left(10));
    ASSERT_TRUE(prompter.waitForMessages(Side::lower, QStringLiteral("<listMachInfo>"), 2));
    prompter.sendLower(request.mid(10));
    ASSERT_TRUE(prompter.waitForMessages(Side::lower, QStringLiteral("<listMachInfo>"), 3));
    EXPECT_TRUE(waitForLine(received, 3));
    ASSERT_NO_FATAL_FAILURE(fence(Side::lower));
    // Exactly three after the fence, so the stray line feed and the pieces produced no extra
    // message.
    EXPECT_EQ(capture.lines().count(received), 3);
}

// A prompter that answers every heartbeat of ours must not be drawn into an endless exchange.
TEST_F(AutoscriptClientTest, AnswersAHeartbeatThePrompterStartsOnceAndNeverAnAnswerToItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const auto heartbeatsOn = [&](Side side) {
        return prompter.messagesWith(side, QStringLiteral("<heartbeat>"));
    };
    // The greeting on the upper port was answered by the prompter; that answer is not answered.
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::upper));
    // The only heartbeat on the upper port is the greeting; the client did not answer the
    // prompter's reply to it.
    EXPECT_EQ(heartbeatsOn(Side::upper).size(), 1);
    // The client sends nothing on the lower port unasked.
    EXPECT_TRUE(heartbeatsOn(Side::lower).isEmpty());

    // A heartbeat the prompter starts is answered once, on its port; the prompter's answer to that answer
    // ends the exchange.
    for (const Side side : {Side::lower, Side::upper}) {
        SCOPED_TRACE(side == Side::lower ? "lower" : "upper");
        const auto before = heartbeatsOn(side).size();
        const QByteArray heartbeat = prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>"));
        side == Side::lower ? prompter.sendLower(heartbeat) : prompter.sendUpper(heartbeat);
        ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<heartbeat>"), int(before) + 1));
        ASSERT_NO_FATAL_FAILURE(machInfoFence(side));
        // One more after the fence: the client answered the prompter's heartbeat once and did not
        // answer the prompter's reply to that answer.
        EXPECT_EQ(heartbeatsOn(side).size(), before + 1);
    }

    // The timer's heartbeats, each answered by the prompter: what reaches each port is the timer's own,
    // the same message on both.
    const auto lowerBefore = heartbeatsOn(Side::lower).size();
    const auto upperBefore = heartbeatsOn(Side::upper).size();
    client->startHeartbeatTimer();
    // Three more on the lower port means the timer ticked at least three times.
    ASSERT_TRUE(prompter.waitForMessages(Side::lower, QStringLiteral("<heartbeat>"), int(lowerBefore) + 3));
    client->invalidateHeartbeatTimer();
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::lower));
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::upper));
    const QStringList fromTimerOnLower = heartbeatsOn(Side::lower).mid(lowerBefore);
    // The lists are identical on both sides, so each tick sent one message to both ports and none
    // of the prompter's answers got a reply.
    EXPECT_EQ(heartbeatsOn(Side::upper).mid(upperBefore), fromTimerOnLower);
    EXPECT_GE(fromTimerOnLower.size(), 3);
}

// A prompter that never answers our heartbeats: each heartbeat it starts later than a round trip after one of
// ours is its own and is answered once, however many of ours went unanswered before.
TEST_F(AutoscriptClientTest, AnswersEveryHeartbeatThePrompterStartsWhenOursGoUnanswered)
{
    // The prompter never answers heartbeats.
    prompter.setAnswersHeartbeats(false);
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const auto heartbeatsOnLower = [&] {
        return prompter.messagesWith(Side::lower, QStringLiteral("<heartbeat>")).size();
    };
    // One of the timer's heartbeats, left unanswered.
    client->startHeartbeatTimer();
    ASSERT_TRUE(prompter.waitForMessages(Side::lower, QStringLiteral("<heartbeat>")));
    client->invalidateHeartbeatTimer();
    // The timer may have sent another before it stopped: counted once it is in.
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::lower));
    // The baseline includes whatever the timer sent before it stopped.
    const auto fromTimer = heartbeatsOnLower();
    const int prompterHeartbeats = 3;
    int answered = 0;
    for (int i = 0; i < prompterHeartbeats; ++i) {
        // Later than a round trip after the last heartbeat sent to the prompter.
        QTest::qWait(AutoscriptClient::heartbeatAnswerWindowMs + 200);
        const auto before = heartbeatsOnLower();
        prompter.sendLower(prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>")));
        // Up to 5000 ms per heartbeat; answered counts only those whose answer came.
        if (QTest::qWaitFor([&] { return heartbeatsOnLower() > before; }, 5000))
            ++answered;
    }
    EXPECT_EQ(answered, prompterHeartbeats);
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::lower));
    // Exactly one answer per prompter heartbeat on top of the timer's, so no answer was sent twice
    // and none was withheld.
    EXPECT_EQ(heartbeatsOnLower(), fromTimer + prompterHeartbeats) << "the timer's and one answer each";
}

// The prompter's heartbeats close together, each in a read of its own or several in one: our answers await
// nothing, so none of them is taken for the answer to one.
TEST_F(AutoscriptClientTest, AnswersEveryOneOfManyHeartbeatsThePrompterStartsCloseTogether)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const int heartbeats = 20;
    for (const Side side : {Side::lower, Side::upper}) {
        SCOPED_TRACE(side == Side::lower ? "lower" : "upper");
        const auto before = prompter.messagesWith(side, QStringLiteral("<heartbeat>")).size();
        // Twenty heartbeats written back to back, so the client gets several in one read, or each
        // in its own.
        for (int i = 0; i < heartbeats; ++i) {
            const QByteArray heartbeat = prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>"));
            side == Side::lower ? prompter.sendLower(heartbeat) : prompter.sendUpper(heartbeat);
        }
        ASSERT_NO_FATAL_FAILURE(machInfoFence(side));
        // One answer for each of the twenty heartbeats.
        EXPECT_EQ(prompter.messagesWith(side, QStringLiteral("<heartbeat>")).size(), before + heartbeats);
    }
}

// A glitch on the line or a prompter that writes Latin-1: what is no UTF-8 costs the message it is in at
// most, and the link goes on answering.
TEST_F(AutoscriptClientTest, BytesThatAreNoUtf8CostOneMessageAndTheLinkKeepsAnswering)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    for (const Side side : {Side::lower, Side::upper}) {
        SCOPED_TRACE(side == Side::lower ? "lower" : "upper");
        const auto send = [&](const QByteArray &bytes) {
            side == Side::lower ? prompter.sendLower(bytes) : prompter.sendUpper(bytes);
        };
        const auto heartbeatsBefore = prompter.messagesWith(side, QStringLiteral("<heartbeat>")).size();
        const auto infosBefore = prompter.messagesWith(side, QStringLiteral("<listMachInfo>")).size();
        // Invalid bytes written on their own, before any message; the framing drops them and must
        // go on to what follows.
        send(QByteArrayLiteral("\xff\xfe"));
        const int heartbeats = 5;
        for (int i = 0; i < heartbeats; ++i) {
            send(prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>")));
            // The 5 ms pauses let each heartbeat arrive in a read of its own.
            QTest::qWait(5);
        }
        // Bad bytes inside messages: a Latin-1 letter and a character cut short.
        QByteArray request = prompter.message(QStringLiteral("  <reqMachInfo/>\n  <note>caf#</note>"));
        request.replace('#', "\xe9");
        send(request);
        request = prompter.message(QStringLiteral("  <reqMachInfo/>\n  <note>#</note>"));
        request.replace('#', "\xc3");
        send(request);
        // Both requests are still answered, each despite the bad byte in its body.
        ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<listMachInfo>"), int(infosBefore) + 2));
        ASSERT_NO_FATAL_FAILURE(machInfoFence(side));
        // All five heartbeats after the bad bytes got their answers.
        EXPECT_EQ(prompter.messagesWith(side, QStringLiteral("<heartbeat>")).size(),
                  heartbeatsBefore + heartbeats);
    }
    EXPECT_TRUE(client->isConnected());
}

// A message cut short, and then a complete one: the first is dropped with a line in the log, the second is
// handled on its own.
TEST_F(AutoscriptClientTest, AMessageCutShortIsDroppedAndTheNextOneIsAnswered)
{
    // Opens a message and a heartbeat but closes neither.
    const QByteArray cutShort = "<mos><mosID>x</mosID><heartbeat>";
    const QByteArray request = prompter.message(QStringLiteral("  <reqMachInfo/>"));
    struct Case {
        const char *name;
        Side side;
        QList<QByteArray> writes;
    };
    // The same bytes arrive in one read, with the next opening tag split across writes, and with
    // the cut-short part in a write of its own, where it waits in the buffer until the next <mos>
    // arrives.
    const QList<Case> cases = {
        {"lower, in one read", Side::lower, {cutShort + request}},
        {"upper, in one read", Side::upper, {cutShort + request}},
        {"lower, the next opening tag split", Side::lower, {cutShort + request.left(3), request.mid(3)}},
        {"upper, the part cut short written on its own", Side::upper, {cutShort, request}},
    };
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString word = c.side == Side::lower ? QStringLiteral("lower") : QStringLiteral("upper");
        // The log quotes the dropped start in full, because it is shorter than the 200-character
        // cut.
        const QString dropped =
            QStringLiteral(
                "Autoscript: Dropped a message that did not close before the next one on %1 port: ")
                .arg(word) +
            QString::fromUtf8(cutShort);
        const auto droppedBefore = capture.lines().count(dropped);
        const auto heartbeats = prompter.messagesWith(c.side, QStringLiteral("<heartbeat>")).size();
        const auto infos = prompter.messagesWith(c.side, QStringLiteral("<listMachInfo>")).size();
        for (const QByteArray &bytes : c.writes)
            c.side == Side::lower ? prompter.sendLower(bytes) : prompter.sendUpper(bytes);
        ASSERT_TRUE(prompter.waitForMessages(c.side, QStringLiteral("<listMachInfo>"), int(infos) + 1));
        ASSERT_NO_FATAL_FAILURE(fence(c.side));
        // The heartbeat cut short got no answer; only the fence did.
        EXPECT_EQ(prompter.messagesWith(c.side, QStringLiteral("<heartbeat>")).size(), heartbeats + 1);
        // Exactly one drop line per case.
        EXPECT_EQ(capture.lines().count(dropped), droppedBefore + 1);
    }
    // A dropped message never costs the connection.
    EXPECT_TRUE(client->isConnected());
}

// What a connection leaves unfinished when it ends or is replaced goes with it: the next connection on the
// port starts with an empty buffer, whatever its first bytes are and however long the message left was.
TEST_F(AutoscriptClientTest, EachConnectionStartsWithAnEmptyBuffer)
{
    // The three ways the old connection goes: the prompter closes the lower one, a new lower
    // connection replaces one still open, or the prompter closes the upper one and the client
    // dials again.
    enum class End { lowerEnds, lowerReplaced, upperReconnected };
    const QByteArray cutShort = "<mos><mosID>x</mosID><heartbeat>";
    // 600 KiB each. Old leftover and new message together make 1,228,800 bytes, past the 1 MiB
    // that the drop line names, so a buffer carried over would drop the new connection.
    const QByteArray longCutShort = "<mos>" + QByteArray(600 * 1024, 'x');
    const QByteArray request = prompter.message(QStringLiteral("  <reqMachInfo/>"));
    const QByteArray longRequest =
        prompter.message(QStringLiteral("  <reqMachInfo/>\n  <note>") +
                         QString(600 * 1024, QLatin1Char('y')) + QStringLiteral("</note>"));
    // Would close the heartbeat cut short, were it still there.
    const QByteArray closing = "</heartbeat></mos>\r\n";
    struct Case {
        const char *name;
        End end;
        QByteArray left;
        QByteArray firstOnNext;
    };
    const QList<Case> cases = {
        {"lower ends in a heartbeat, the next asks for machine info", End::lowerEnds, cutShort, request},
        {"lower ends in a heartbeat, the next begins with its close", End::lowerEnds, cutShort,
         closing + request},
        {"lower ends 600 KB into a message, the next sends 600 KB", End::lowerEnds, longCutShort,
         longRequest},
        {"lower replaced in a heartbeat, the next asks for machine info", End::lowerReplaced, cutShort,
         request},
        {"lower replaced in a heartbeat, the next begins with its close", End::lowerReplaced, cutShort,
         closing + request},
        {"upper ends in a heartbeat, the next asks for machine info", End::upperReconnected, cutShort,
         request},
        {"upper ends 600 KB into a message, the next sends 600 KB", End::upperReconnected, longCutShort,
         longRequest},
    };
    // The greeting on each new upper connection stays unanswered, so that the test's bytes come first.
    prompter.setAnswersHeartbeats(false);
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const QString lowerReady = QStringLiteral("Autoscript: Lower connection ready");
    // complete=true and error=nil are what the client logs when the peer closes normally.
    const QString lowerEnded = QStringLiteral("Autoscript: lower connection ended: complete=true, error=nil");
    const QString upperEnded = QStringLiteral("Autoscript: upper connection ended: complete=true, error=nil");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Side side = c.end == End::upperReconnected ? Side::upper : Side::lower;
        const auto send = [&](const QByteArray &bytes) {
            side == Side::lower ? prompter.sendLower(bytes) : prompter.sendUpper(bytes);
        };
        const auto heartbeatsOn = [&] { return prompter.messagesWith(side, QStringLiteral("<heartbeat>")); };
        switch (c.end) {
        case End::lowerEnds: {
            const auto ended = capture.lines().count(lowerEnded);
            const auto ready = capture.lines().count(lowerReady);
            send(c.left);
            prompter.closeLower();
            // The end line shows the client has let go of the old connection before the new one
            // comes.
            ASSERT_TRUE(waitForLine(lowerEnded, int(ended) + 1));
            prompter.connectLower();
            ASSERT_TRUE(waitForLine(lowerReady, int(ready) + 1));
            break;
        }
        case End::lowerReplaced: {
            // The answer to the heartbeat before it shows that what was left has been read.
            const auto answered = heartbeatsOn().size();
            const auto ready = capture.lines().count(lowerReady);
            send(prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>")) + c.left);
            ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<heartbeat>"), int(answered) + 1));
            // The old connection stays open; the new one must still begin with a buffer of its
            // own.
            prompter.reconnectLowerLeavingTheOldOpen();
            ASSERT_TRUE(waitForLine(lowerReady, int(ready) + 1));
            break;
        }
        case End::upperReconnected: {
            const auto ended = capture.lines().count(upperEnded);
            const int connections = prompter.upperConnectionCount();
            const auto greetings = heartbeatsOn().size();
            send(c.left);
            prompter.closeUpper();
            ASSERT_TRUE(waitForLine(upperEnded, int(ended) + 1));
            // A new upper connection, and then its greeting, which the prompter leaves unanswered,
            // so the test's bytes are the first on it.
            ASSERT_TRUE(prompter.waitForUpperConnections(connections + 1));
            ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<heartbeat>"), int(greetings) + 1));
            break;
        }
        }
        const auto heartbeats = heartbeatsOn().size();
        const auto infos = prompter.messagesWith(side, QStringLiteral("<listMachInfo>")).size();
        // Only the lines logged from here on are searched below.
        const qsizetype logged = capture.lines().size();
        send(c.firstOnNext);
        ASSERT_TRUE(prompter.waitForMessages(side, QStringLiteral("<listMachInfo>"), int(infos) + 1));
        ASSERT_NO_FATAL_FAILURE(machInfoFence(side));
        // Nothing of the old connection's met the new one's bytes: no heartbeat was completed and answered,
        // and no message was found cut short by the new one's first.
        EXPECT_EQ(heartbeatsOn().size(), heartbeats);
        // No drop line and no size drop means nothing left from before met the new connection's
        // bytes.
        for (const QString &line : capture.lines().mid(logged)) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("Autoscript: Dropped a message")))
                << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("more than 1 MiB"))) << line.toStdString();
        }
    }
}

// A prompter that floods us is read a bounded batch per turn of the event loop: between two runs of a zero
// timer no more messages are answered than one read holds, and every message is still answered.
TEST_F(AutoscriptClientTest, AFloodIsReadInBatchesWithTheEventLoopTurningBetween)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const QByteArray heartbeat = prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>"));
    const int heartbeats = 10000;
    // Ten thousand heartbeats in one write, far more than one read takes.
    const QByteArray flood = heartbeat.repeated(heartbeats);
    const qint64 before = client->messageCounter();
    // Starts with the counter before the flood, so the first difference covers the first turn.
    QList<qint64> seenBetweenTurns = {before};
    QTimer turn;
    turn.setInterval(0);
    // An interval-0 timer fires once per turn of the event loop, so the difference between two
    // samples bounds what was answered in one turn.
    QObject::connect(&turn, &QTimer::timeout, [&] { seenBetweenTurns.append(client->messageCounter()); });
    turn.start();
    prompter.sendLower(flood);
    // Ten thousand round trips: a loaded machine takes many times the usual half second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->messageCounter() == before + heartbeats; }, 60000))
        << "answered " << client->messageCounter() - before;
    turn.stop();
    qint64 mostInOneTurn = 0;
    for (qsizetype i = 1; i < seenBetweenTurns.size(); ++i)
        mostInOneTurn = std::max(mostInOneTurn, seenBetweenTurns[i] - seenBetweenTurns[i - 1]);
    // One read holds at most readChunkBytes bytes, and so at most readChunkBytes /
    // heartbeat.size() whole heartbeats, plus one whose start was left by the read before.
    EXPECT_LE(mostInOneTurn, AutoscriptClient::readChunkBytes / heartbeat.size() + 1);
}

// A prompter that floods us with messages we do not know: a few lines and then one count per interval, each
// line short, however many came.
TEST_F(AutoscriptClientTest, AFloodOfUnknownMessagesLeavesAFewShortLinesWithTheCount)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    const int flood = 5000;
    QByteArray bytes;
    for (int i = 0; i < flood; ++i)
        bytes += QByteArrayLiteral("<mos></mos>");
    // Five thousand empty messages, then 1000 stray x's and a message of 5000 y's. The x's are
    // consumed with that message, so flood + 1 unknown messages arrive in all.
    bytes += QByteArray(1000, 'x') + QByteArrayLiteral("<mos>") + QByteArray(5000, 'y') +
             QByteArrayLiteral("</mos>");
    prompter.sendUpper(bytes);
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::upper));
    const QString kind = QStringLiteral("Autoscript: Received on upper");
    // Matches the summary lines, whose number counts the messages they stand for.
    static const QRegularExpression count(
        QStringLiteral("^Autoscript: Received on upper … (\\d+) more like this$"));
    // Every one of them is in the log, written or counted, once the last count is out.
    const auto accountedFor = [&] {
        qint64 total = 0;
        for (const QString &line : capture.lines()) {
            const QRegularExpressionMatch match = count.match(line);
            if (match.hasMatch())
                total += match.captured(1).toLongLong();
            else if (line.startsWith(kind + QStringLiteral(": ")))
                ++total;
        }
        return total;
    };
    // 5001 once every message has been written out or counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return accountedFor() == flood + 1; })) << accountedFor();
    qsizetype lines = 0;
    for (const QString &line : capture.lines()) {
        if (!line.startsWith(kind))
            continue;
        ++lines;
        // A written line holds at most the prefix, ": " and a 200-character excerpt.
        EXPECT_LE(line.size(), kind.size() + 2 + 200) << line.toStdString();
    }
    EXPECT_GE(lines, 2);
    // At most 100 lines for 5001 messages.
    EXPECT_LE(lines, flood / 50);
}

TEST_F(AutoscriptClientTest, AsksForMachineInfoOncePerUpperConnection)
{
    // This prompter tells its machine information unasked and answers every request with it again.
    prompter.setAnnouncesMachInfo(true);
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    // The client asks once on the upper port after the greeting.
    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<reqMachInfo/>")));
    ASSERT_NO_FATAL_FAILURE(fence(Side::upper));
    // Two fences give the prompter's unasked announcement and its answer to the request time to
    // arrive; still only one request went out.
    ASSERT_NO_FATAL_FAILURE(fence(Side::upper));
    EXPECT_EQ(prompter.messagesWith(Side::upper, QStringLiteral("<reqMachInfo/>")).size(), 1);
    // At least two: one announced unasked, and one sent in answer to the client's request.
    EXPECT_GE(
        capture.lines().count(QStringLiteral("Autoscript: Received WinPlus machine info on upper port")), 2);

    // A new upper connection asks once more.
    prompter.closeUpper();
    // The client dials again after the close, and the second connection gets its own request.
    ASSERT_TRUE(prompter.waitForUpperConnections(2));
    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<reqMachInfo/>"), 2));
    ASSERT_NO_FATAL_FAILURE(fence(Side::upper));
    ASSERT_NO_FATAL_FAILURE(fence(Side::upper));
    EXPECT_EQ(prompter.messagesWith(Side::upper, QStringLiteral("<reqMachInfo/>")).size(), 2);
}

TEST_F(AutoscriptClientTest, SendsTheCueAsAStoryAndATakeOnTheUpperPort)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    Cue cue;
    // A fixed id, so the storyID can be checked: STORY_ followed by the id in capitals without
    // braces.
    cue.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    cue.title = QStringLiteral("News & <Weather>");
    // A decomposed é is one character to the operator.
    cue.prompterScript = QStringLiteral("Good \"evening\",\nit's &lt; caf\u0065\u0301");
    // Index 0 gives storyNum 1. The logged length is 30: "Good \"evening\",\nit's &lt; caf" is 29
    // characters, and e with its combining accent counts as one.
    client->sendCue(cue, 0);

    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<roElementAction")));
    const QStringList upper = prompter.messages(Side::upper);
    // Greeting (id 1), story (id 2) and take (id 3): messageID follows the client's count of the
    // messages it sent.
    ASSERT_EQ(upper.size(), 3);
    const QString roID = client->runningOrderID();
    // The slug and body are escaped, and the body keeps its line break; the user's typed "&lt;"
    // goes out as "&amp;lt;".
    EXPECT_EQ(upper[1],
              QStringLiteral("<mos>\n  <mosID>Brevantor</mosID>\n  <ncsID>Brevantor.NCS</ncsID>\n"
                             "  <messageID>Brevantor_2</messageID>\n  <roStorySend>\n"
                             "    <roID>%1</roID>\n"
                             "    <storyID>STORY_0F8FAD5B-D9CB-469F-A165-70867728950E</storyID>\n"
                             "    <storySlug>News &amp; &lt;Weather&gt;</storySlug>\n"
                             "    <storyNum>1</storyNum>\n    <storyBody>\n"
                             "      <p>Good &quot;evening&quot;,\nit&apos;s &amp;lt; caf\u0065\u0301</p>\n"
                             "    </storyBody>\n  </roStorySend>\n</mos>\r\n")
                  .arg(roID));
    // The take targets the story by the same storyID, within the same roID.
    EXPECT_EQ(upper[2], QStringLiteral("<mos>\n  <mosID>Brevantor</mosID>\n  <ncsID>Brevantor.NCS</ncsID>\n"
                                       "  <messageID>Brevantor_3</messageID>\n"
                                       "  <roElementAction operation=\"TAKE\">\n    <roID>%1</roID>\n"
                                       "    <element_target>\n"
                                       "      <storyID>STORY_0F8FAD5B-D9CB-469F-A165-70867728950E</storyID>\n"
                                       "    </element_target>\n  </roElementAction>\n</mos>\r\n")
                            .arg(roID));
    // The status and the last title keep the cue's title unescaped.
    EXPECT_EQ(client->statusMessage(), QStringLiteral("Script gestuurd: News & <Weather>"));
    EXPECT_EQ(client->lastSentCueTitle(), std::optional<QString>(cue.title));
    EXPECT_TRUE(
        capture.contains(QStringLiteral("Autoscript: Sent script for 'News & <Weather>' (30 chars)")));
    // No story goes out on the lower port.
    EXPECT_TRUE(prompter.messagesWith(Side::lower, QStringLiteral("roStorySend")).isEmpty());

    // The next cue goes as the next story; a cue without a script sends nothing.
    cue.id = QUuid::createUuid();
    cue.title = QStringLiteral("Weather");
    cue.prompterScript = QStringLiteral("Sunny.");
    // Index 6 gives storyNum 7; the second story is messages[3], right after the first story's
    // take.
    client->sendCue(cue, 6);
    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<roElementAction"), 2));
    EXPECT_TRUE(prompter.messages(Side::upper)[3].contains(QStringLiteral("<storyNum>7</storyNum>")));

    cue.title = QStringLiteral("Silent");
    cue.prompterScript.clear();
    // An empty script sends nothing and only logs a skip.
    client->sendCue(cue, 7);
    EXPECT_TRUE(
        capture.contains(QStringLiteral("Autoscript: No prompter script for cue 'Silent', skipping")));
    ASSERT_NO_FATAL_FAILURE(fence(Side::upper));
    // After the fence there are still two stories, so the empty cue sent none late.
    EXPECT_EQ(prompter.messagesWith(Side::upper, QStringLiteral("<roStorySend>")).size(), 2);
    // The skipped cue leaves the last sent title as it was.
    EXPECT_EQ(client->lastSentCueTitle(), std::optional<QString>(QStringLiteral("Weather")));
}

TEST_F(AutoscriptClientTest, AScriptWithCharactersXmlForbidsGoesOutAsWellFormedXml)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    Cue cue;
    cue.title = QStringLiteral("Bell\u0007 & co");
    // Pasted from elsewhere: a form feed, a vertical tab, an escape, a NUL and half of an emoji.
    cue.prompterScript = QStringLiteral("Page one\fpage\vtwo \u001B[1m\u0000\tend\r\n") +
                         QChar(char16_t(0xD83D)) + QStringLiteral("!");
    client->sendCue(cue, 0);
    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<roElementAction")));
    const QStringList stories = prompter.messagesWith(Side::upper, QStringLiteral("<roStorySend>"));
    ASSERT_EQ(stories.size(), 1);

    // A reader error would mean the story is not well-formed XML.
    QXmlStreamReader reader(stories.first());
    QString slug;
    QString paragraph;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("storySlug"))
            slug = reader.readElementText();
        else if (reader.name() == QLatin1String("p"))
            paragraph = reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The bell is gone, and the escaped ampersand reads back as "&".
    EXPECT_EQ(slug, QStringLiteral("Bell & co"));
    // An XML reader sees a CR LF as one line feed.
    EXPECT_EQ(paragraph, QStringLiteral("Page onepagetwo [1m\tend\n!"));
    // The status keeps the title as given, bell included.
    EXPECT_EQ(client->statusMessage(), QStringLiteral("Script gestuurd: ") + cue.title);
}

TEST_F(AutoscriptClientTest, ScriptWithoutAnUpperConnectionIsNotReportedAsSent)
{
    // The upper port never comes up, while the lower one does.
    prompter.stopListening();
    client->start(host, prompter.lowerPort(), {});
    prompter.connectLower();
    ASSERT_TRUE(waitForStatus(QStringLiteral("WinPlus verbonden (lower port) — upper port herverbinden...")));
    ASSERT_TRUE(client->isConnected());
    const qint64 counter = client->messageCounter();

    Cue cue;
    cue.title = QStringLiteral("Opening");
    cue.prompterScript = QStringLiteral("Welcome.");
    client->sendCue(cue, 0);

    // Two refusals: the client tried both the story and the take.
    EXPECT_EQ(capture.lines().count(QStringLiteral("Autoscript: Cannot send on upper port — not connected")),
              2);
    EXPECT_TRUE(capture.contains(QStringLiteral("Autoscript: Script for 'Opening' was not sent")));
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Autoscript: Sent script")));
    EXPECT_EQ(client->statusMessage(), QStringLiteral("Fout: script niet gestuurd: Opening"));
    EXPECT_EQ(client->lastSentCueTitle(), std::nullopt);
    // Each attempt took a message id, though neither went out.
    EXPECT_EQ(client->messageCounter(), counter + 2);
    ASSERT_NO_FATAL_FAILURE(fence(Side::lower));
    // Nothing is diverted to the lower port.
    EXPECT_TRUE(prompter.messagesWith(Side::lower, QStringLiteral("roStorySend")).isEmpty());
}

TEST_F(AutoscriptClientTest, TheLogQuotesAShortExcerptOfALongCueTitle)
{
    // A title of 200,000 characters from a show file: each line about the cue quotes its start alone, while
    // the story and the status carry the whole title.
    const QString title = QStringLiteral("START") + QString(200000, QLatin1Char('t'));
    // The first 80 characters and an ellipsis, in single quotes.
    const QString excerpt = QLatin1Char('\'') + title.left(80) + QChar(0x2026) + QLatin1Char('\'');
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    struct Case {
        const char *label;
        QString script;
        bool upperConnected;
        QString line;
    };
    // The case without an upper port comes last, because it closes the port for good.
    for (const Case &c :
         {Case{"sent", QStringLiteral("Welcome."), true, QStringLiteral("Autoscript: Sent script for ")},
          Case{"without a script", QString(), true,
               QStringLiteral("Autoscript: No prompter script for cue ")},
          Case{"not sent", QStringLiteral("Welcome."), false, QStringLiteral("Autoscript: Script for ")}}) {
        SCOPED_TRACE(c.label);
        if (!c.upperConnected) {
            prompter.stopListening();
            prompter.closeUpper();
            ASSERT_TRUE(
                waitForStatus(QStringLiteral("WinPlus verbonden (lower port) — upper port herverbinden...")));
        }
        Cue cue;
        cue.title = title;
        cue.prompterScript = c.script;
        client->sendCue(cue, 0);
        // Each case's prefix matches only its own line, although the capture keeps the lines of
        // earlier cases.
        const QStringList lines = capture.lines().filter(c.line);
        ASSERT_EQ(lines.size(), 1) << capture.text().right(300).toStdString();
        EXPECT_TRUE(lines.first().contains(excerpt)) << lines.first().left(300).toStdString();
        // Under 200 characters, for a title of 200,005.
        EXPECT_LT(lines.first().size(), 200);
        if (c.script.isEmpty())
            continue;
        // The status carries the whole title, whether or not it was sent.
        EXPECT_TRUE(client->statusMessage().endsWith(title));
        if (c.upperConnected) {
            ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<roElementAction")));
            EXPECT_TRUE(
                prompter.messagesWith(Side::upper, QStringLiteral("<roStorySend>")).first().contains(title));
        }
    }
    // The log stays under 4000 characters in all, so no line quoted the title in full.
    EXPECT_LT(capture.text().size(), 4000);
}

TEST_F(AutoscriptClientTest, ReconnectsTheUpperPortAfterItFailsOrEnds)
{
    prompter.stopListening();
    client->start(host, prompter.lowerPort(), {});
    ASSERT_TRUE(waitForLine(QStringLiteral("Autoscript: Upper port connection failed: Connection refused")));
    // The socket's error text becomes connectionError.
    EXPECT_EQ(client->connectionError(), std::optional<QString>(QStringLiteral("Connection refused")));
    EXPECT_TRUE(waitForLine(QStringLiteral("Autoscript: Reconnecting to upper port...")));

    ASSERT_TRUE(prompter.listen());
    ASSERT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<heartbeat>")));
    // The error clears once the upper port connects.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client->connectionError(); }));
    EXPECT_TRUE(client->isConnected());

    prompter.closeUpper();
    // The prompter's close is logged as a normal end, and the client dials again.
    EXPECT_TRUE(waitForLine(QStringLiteral("Autoscript: upper connection ended: complete=true, error=nil")));
    ASSERT_TRUE(prompter.waitForUpperConnections(2));
    // The new connection is greeted like the first.
    EXPECT_TRUE(prompter.waitForMessages(Side::upper, QStringLiteral("<heartbeat>"), 2));
}

TEST_F(AutoscriptClientTest, ANewLowerConnectionReplacesTheOldOneAndOutlivesItsEnd)
{
    // The upper port stays down, so isConnected rests on the lower connection alone.
    prompter.stopListening();
    client->start(host, prompter.lowerPort(), {});
    prompter.connectLower();
    ASSERT_TRUE(prompter.waitForLowerConnected());
    ASSERT_TRUE(waitForLine(QStringLiteral("Autoscript: Lower connection ready")));

    // The prompter comes back on a new connection while the client still holds the old one.
    QTcpSocket second;
    // Bound to the prompter host, since the client takes lower connections only from there.
    second.bind(QHostAddress(host), 0);
    second.connectToHost(QHostAddress(host), prompter.lowerPort());
    ASSERT_TRUE(waitForLine(QStringLiteral("Autoscript: Lower connection ready"), 2));
    // The client closed the old connection, and that end changes nothing for the new one.
    ASSERT_TRUE(prompter.waitForLowerClosed());
    // Gives the old connection's end time to be handled before the state is read.
    QTest::qWait(20);
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(client->statusMessage(),
              QStringLiteral("WinPlus verbonden (lower port) — upper port herverbinden..."));

    second.write(prompter.message(QStringLiteral("  <heartbeat>\n  </heartbeat>")));
    // The heartbeat is answered on the new connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.readAll().contains("<heartbeat>"); }));

    second.disconnectFromHost();
    EXPECT_TRUE(waitForLine(QStringLiteral("Autoscript: lower connection ended: complete=true, error=nil")));
    // Once the only lower connection ends, the client is back to listening and, with no upper
    // port, down.
    EXPECT_TRUE(waitForStatus(
        QStringLiteral("Luistert op poort %1 — wacht op WinPlus verbinding...").arg(prompter.lowerPort())));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(AutoscriptClientTest, TakesTheLowerPortOnlyFromThePrompterHost)
{
    struct Case {
        QString host;
        QHostAddress from;
        bool admitted;
    };
    const QList<Case> cases = {
        {QStringLiteral("127.0.0.1"), QHostAddress(QStringLiteral("127.0.0.1")), true},
        {QStringLiteral("127.0.0.1"), QHostAddress(QStringLiteral("127.0.0.2")), false},
        // A name is resolved before the connection is taken.
        {QStringLiteral("localhost"), QHostAddress(QStringLiteral("127.0.0.1")), true},
        {QStringLiteral("localhost"), QHostAddress(QStringLiteral("127.0.0.2")), false},
    };
    prompter.stopListening();
    for (const Case &c : cases) {
        SCOPED_TRACE((c.host + QStringLiteral(" from ") + c.from.toString()).toStdString());
        // Each case starts the client afresh and stops it at the end, which frees the port for the
        // next case.
        client->start(c.host, prompter.lowerPort(), {});
        QTcpSocket peer;
        // Binding fixes the source address the client sees.
        ASSERT_TRUE(peer.bind(c.from, 0));
        peer.connectToHost(QHostAddress(host), prompter.lowerPort());
        if (c.admitted) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return client->isConnected(); }));
        } else {
            // The refusal line names the peer's address and port and the host as configured, such
            // as "localhost".
            EXPECT_TRUE(waitForLine(
                QStringLiteral(
                    "Autoscript: Refused connection on lower port from %1:%2 (not the prompter host %3)")
                    .arg(c.from.toString())
                    .arg(peer.localPort())
                    .arg(c.host)));
            // The refused connection is closed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
            EXPECT_FALSE(client->isConnected());
        }
        client->stop();
    }
}

TEST_F(AutoscriptClientTest, BindsBothPortsToTheChosenInterface)
{
    // The program's side is 127.0.0.5; the prompter is at 127.0.0.1.
    const QHostAddress local(QStringLiteral("127.0.0.5"));
    client->start(host, prompter.lowerPort(), local.toString());
    ASSERT_TRUE(prompter.waitForUpperConnections(1));
    // The upper connection comes from the chosen interface.
    EXPECT_EQ(prompter.upperPeerAddress(), local);

    // Not offered on other addresses.
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress(host), prompter.lowerPort());
    EXPECT_FALSE(elsewhere.waitForConnected(2000));

    // Reaching the chosen interface, the lower port is taken.
    prompter.connectLower(local);
    EXPECT_TRUE(waitForStatus(QStringLiteral("MOS verbonden (beide poorten actief)")));
}

TEST_F(AutoscriptClientTest, DropsAPeerThatSendsMoreThanTheBufferHolds)
{
    // Each flood runs one byte past maxReceiveBufferBytes after the opening tag, without a
    // complete message.
    const QList<QPair<const char *, QByteArray>> floods = {
        {"a message that never closes",
         "<mos>" + QByteArray(AutoscriptClient::maxReceiveBufferBytes + 1, 'x')},
        // Bytes that are no UTF-8 outside a message are dropped as they come; inside one they count.
        {"bytes that are no UTF-8 in a message that never closes",
         "<mos>" + QByteArray(AutoscriptClient::maxReceiveBufferBytes + 1, '\xff')},
    };
    prompter.stopListening();
    client->start(host, prompter.lowerPort(), {});
    // The same client takes both floods; the prompter connects a new lower port for each.
    for (const auto &[name, flood] : floods) {
        SCOPED_TRACE(name);
        prompter.connectLower();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->isConnected(); }));
        prompter.sendLower(flood);
        // The client closes the connection.
        EXPECT_TRUE(prompter.waitForLowerClosed());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !client->isConnected(); }));
    }
    // One drop line per flood.
    EXPECT_EQ(capture.lines().count(QStringLiteral(
                  "Autoscript: lower connection dropped: more than 1 MiB without a complete message")),
              2);

    // The next connection starts with an empty buffer.
    prompter.connectLower();
    ASSERT_TRUE(prompter.waitForLowerConnected());
    // The fence is answered, so the new connection works.
    ASSERT_NO_FATAL_FAILURE(fence(Side::lower));
}

TEST_F(AutoscriptClientTest, LowerPort65535IsRefused)
{
    // The upper port would be 65536, beyond 16 bits, so start refuses before it listens.
    client->start(host, 65535, {});
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Autoscript: Cannot start MOS — lower port 65535 leaves no upper port")));
    EXPECT_EQ(client->statusMessage(), QStringLiteral("Fout: ongeldige poort 65535"));
    EXPECT_TRUE(client->connectionError().has_value());
    EXPECT_FALSE(capture.text().contains(QStringLiteral("Listening on lower port")));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(AutoscriptClientTest, ListenerThatCannotStartSaysSo)
{
    QTcpServer squatter;
    // Listening on every address at the lower port, so the client cannot listen there.
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, prompter.lowerPort()));
    client->start(host, prompter.lowerPort(), {});
    const QString port = QString::number(prompter.lowerPort());
    EXPECT_TRUE(
        waitForLineStarting(QStringLiteral("Autoscript: Failed to create listener on ") + port + ": "));
    ASSERT_TRUE(client->connectionError().has_value());
    // The error text begins with the port and is followed by the reason.
    EXPECT_TRUE(
        client->connectionError()->startsWith(QStringLiteral("Kan niet luisteren op poort ") + port + ": "));
    // The upper port is still connected.
    EXPECT_TRUE(prompter.waitForUpperConnections(1));
}

TEST_F(AutoscriptClientTest, StopClosesBothPortsAndEndsTheReconnecting)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    client->stop();
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->statusMessage(), QStringLiteral("Niet verbonden"));
    EXPECT_TRUE(prompter.waitForLowerClosed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompter.isUpperConnected(); }));

    // Several reconnect delays later nobody has come back, and nobody is listening.
    QTest::qWait(scaledMs(AutoscriptClient::reconnectDelayMs) * 4);
    // Still only the upper connection made by connectBoth.
    EXPECT_EQ(prompter.upperConnectionCount(), 1);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(host), prompter.lowerPort());
    // Nobody listens on the lower port any more.
    EXPECT_FALSE(probe.waitForConnected(2000));
}

TEST_F(AutoscriptClientTest, HeartbeatTimerGreetsBothPortsWhileConnected)
{
    ASSERT_NO_FATAL_FAILURE(connectBoth());
    client->startHeartbeatTimer();
    ASSERT_NE(client->heartbeatTimer(), nullptr);
    // The lower port had no heartbeats before, so two means the timer ticked at least twice.
    ASSERT_TRUE(prompter.waitForMessages(Side::lower, QStringLiteral("<heartbeat>"), 2));
    // One message for both ports: the same id on each.
    const QString onLower = prompter.messagesWith(Side::lower, QStringLiteral("<heartbeat>")).first();
    // The first timer heartbeat's whole text, messageID included, also arrived on the upper port.
    EXPECT_TRUE(prompter.waitForMessages(Side::upper, onLower));

    client->invalidateHeartbeatTimer();
    // Invalidating the timer removes it; heartbeatTimer returns null.
    EXPECT_EQ(client->heartbeatTimer(), nullptr);
    // Counted once the heartbeat the timer may have sent just before is in, and again once all sent during
    // three of its intervals is.
    const auto heartbeatsOnLower = [&] {
        return prompter.messagesWith(Side::lower, QStringLiteral("<heartbeat>")).size();
    };
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::lower));
    const auto sent = heartbeatsOnLower();
    QTest::qWait(scaledMs(AutoscriptClient::heartbeatIntervalMs) * 3);
    ASSERT_NO_FATAL_FAILURE(machInfoFence(Side::lower));
    // No heartbeat went out during three intervals.
    EXPECT_EQ(heartbeatsOnLower(), sent);
}
