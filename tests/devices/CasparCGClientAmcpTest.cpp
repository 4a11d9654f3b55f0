// The hub's AMCP lines as a playout server receives them, and the lines the hub logs about them.
#include "devices/CasparCGClient.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using Operation = std::function<void(CasparCGClient &hub)>;

// What a playout server answers: "202 <VERB> OK" for the commands sent here.
QList<QByteArray> amcpReply(const QString &line)
{
    // The verb is the text before the first blank, so a line such as PLAY 1-10 "intro" is answered
    // with 202 PLAY OK and CR LF; every line gets exactly one reply whatever its verb.
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    return {"202 " + verb.toUtf8() + " OK\r\n"};
}

// The arguments of an AMCP line as the server reads them: blanks separate, quotes group, and inside quotes
// \\, \" and \n stand for a backslash, a quote and a line feed.
QStringList amcpTokens(const QString &line)
{
    // One index runs through the whole line and is shared by the quoted and the bare scan, so each
    // token starts where the previous one stopped.
    QStringList tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        // Runs of blanks are skipped rather than read as empty tokens; only a quoted pair with
        // nothing inside yields an empty token.
        if (line[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString token;
        // A quoted token runs to the next quote that no backslash precedes; for example "a\"b"
        // reads as a"b, and a backslash that is the line's last character is kept as a plain
        // backslash.
        if (line[i] == QLatin1Char('"')) {
            for (++i; i < line.size() && line[i] != QLatin1Char('"'); ++i) {
                if (line[i] == QLatin1Char('\\') && i + 1 < line.size()) {
                    ++i;
                    token += line[i] == QLatin1Char('n') ? QChar(u'\n') : line[i];
                } else {
                    token += line[i];
                }
            }
            // Steps over the closing quote; if the line ended without one, i passes the end and
            // the outer loop stops.
            ++i;
        } else {
            // A bare token runs to the next blank, and any quote or backslash inside it is kept
            // literally.
            for (; i < line.size() && line[i] != QLatin1Char(' '); ++i)
                token += line[i];
        }
        tokens.append(token);
    }
    return tokens;
}

// Parse failures and non-string values are recorded as non-fatal expectations, so the caller still
// gets a map to compare and one run reports every mismatch; a document that is not an object gives
// an empty map.
QMap<QString, QString> jsonStringMap(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    QMap<QString, QString> map;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// Keeps the matching lines in their logged order, so callers can count how often a prefix occurs.
QStringList startingWith(const QStringList &lines, const QString &prefix)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

// The fixed title "Opening" is what the no-media log line quotes, and leaving mediaName empty by
// default is what the "without media" cases rely on.
Cue cueOn(const std::optional<QUuid> &device, qint64 channel, qint64 layer, const QString &mediaName = {})
{
    Cue cue;
    cue.title = QStringLiteral("Opening");
    cue.targetDeviceID = device;
    cue.channel = channel;
    cue.layer = layer;
    cue.mediaName = mediaName;
    return cue;
}

// Channel 1 and layer 20 put the countdown's CG lines on 1-20 and its background one layer below
// on 1-19; the title "Break" is what the no-connection log line quotes.
Cue countdownOn(const std::optional<QUuid> &device, double durationSeconds, const QString &background = {})
{
    Cue cue = cueOn(device, 1, 20);
    cue.title = QStringLiteral("Break");
    cue.cueType = CueType::countdown;
    cue.duration = durationSeconds;
    cue.countdownBgVideo = background;
    return cue;
}

// Templates land on 1-20 and plain clips on 2-30, which is where the expected CG ADD and PLAY
// lines in the tests come from.
MediaItem itemOn(const std::optional<QUuid> &device, bool isTemplate, const QString &mediaName,
                 const QMap<QString, QString> &data = {})
{
    MediaItem item;
    item.targetDeviceID = device;
    item.channel = isTemplate ? 1 : 2;
    item.layer = isTemplate ? 20 : 30;
    item.isTemplate = isTemplate;
    item.mediaName = mediaName;
    item.templateData = data;
    return item;
}

} // namespace

// All three devices point at the same loopback peer: server is an enabled TCP device, udpServer is
// switched to UDP, and otherServer is disabled, so only server can reach the peer and the other
// two exercise the no-connection paths.
class CasparCGClientAmcpTest : public ::testing::Test {
protected:
    // lines holds what the peer received during one run and logs the stdout lines captured during
    // it, both in arrival order.
    struct Exchange {
        QStringList lines;
        QStringList logs;
    };

    void SetUp() override
    {
        // The responder is set before any connection exists, so every line the hub sends, the
        // fence included, gets a 202 reply.
        peer.setResponder(amcpReply);
        server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
        udpServer = loopbackDevice(QStringLiteral("Udp Server"), DeviceType::casparCG, peer.port());
        udpServer.connectionType = ConnectionType::udp;
        otherServer = loopbackDevice(QStringLiteral("Other Server"), DeviceType::casparCG, peer.port());
        otherServer.isEnabled = false;
        // The hub is created after the devices have their final settings; SetUp then waits up to
        // five seconds for server alone, since it is the only device expected to connect.
        hub = std::make_unique<CasparCGClient>(settings.settings());
        hub->setDevices({server, udpServer, otherServer});
        hub->connectAll();
        ASSERT_TRUE(QTest::qWaitFor([this] { return hub->connectionStates().value(server.id); }, 5000));
    }

    // Runs the operation, then a layer stop on the server as a fence: its line and its log line come after
    // everything the operation sent and logged, so what lies before them is all there is.
    Exchange run(const Operation &operation)
    {
        // Both counts are taken first, so only lines that arrive after this point belong to the
        // exchange.
        const qsizetype linesBefore = peer.lines().size();
        const qsizetype logsBefore = capture.lines().size();
        operation(*hub);
        // Channel and layer 999 appear in no case, so removing one STOP 999-999 line and one
        // Stopped 999-999 log line takes away only the fence.
        hub->stopLayer(server.id, 999, 999);
        const QString fenceLine = QStringLiteral("STOP 999-999");
        const QString fenceLog = QStringLiteral("Stopped 999-999");
        // The wait ends only when the peer has the fence line and stdout has its log line; because
        // the hub sends in order, the operation's lines are then all in.
        const bool fenced = QTest::qWaitFor(
            [&] {
                return peer.lines().mid(linesBefore).contains(fenceLine) &&
                       capture.lines().mid(logsBefore).contains(fenceLog);
            },
            m_fenceLost ? 0 : 5000);
        // One lost fence is enough to know the link is broken; later cases need not wait for theirs.
        m_fenceLost = m_fenceLost || !fenced;
        EXPECT_TRUE(fenced);
        // Everything after the counts is taken, fence included, and the fence is then removed so
        // the comparison sees only the operation's own output.
        Exchange exchange{peer.lines().mid(linesBefore), capture.lines().mid(logsBefore)};
        exchange.lines.removeOne(fenceLine);
        exchange.logs.removeOne(fenceLog);
        return exchange;
    }

    // Members are built in declaration order and destroyed in reverse, so capture exists before
    // the hub logs anything, and the hub, declared last, is destroyed before the peer and the
    // settings it uses.
    StdoutCapture capture;
    TempSettings settings;
    LoopbackTcpPeer peer;
    Device server;
    Device udpServer;
    Device otherServer;
    std::unique_ptr<CasparCGClient> hub;

private:
    // Kept across every run call of one test, so a single missed fence turns the later waits into
    // immediate checks.
    bool m_fenceLost = false;
};

TEST_F(CasparCGClientAmcpTest, SendsExactLinesAndLogsTheirOutcome)
{
    const QUuid id = server.id;
    // This is the quoted JSON for a 300 s countdown, 5 minutes and 0 seconds. The accent colour
    // and overlay are the values a cue from countdownOn carries, since it never sets them. The
    // keys come in alphabetical order, and each inner quote is escaped with a backslash.
    const QString countdownData =
        QStringLiteral(R"("{\"accentColor\": \"#E91E63\", \"autoStart\": \"true\", \"minutes\": \"5\", )"
                       R"(\"overlayOpacity\": \"0.45\", \"seconds\": \"0\"}")");
    // Each case lists the exact peer lines and the exact log lines in order; an empty list means
    // nothing at all may appear, so several cases check that a call stays silent in the log.
    struct Case {
        const char *name;
        Operation operation;
        QStringList lines;
        QStringList logs;
    };
    // Several cases check routing as well as text: a cue with no target goes to the first device,
    // an empty media name sends nothing, and the background of a countdown on layer L plays looped
    // on L-1 before the CG ADD.
    const QList<Case> cases{
        {"play cue",
         [&](CasparCGClient &h) { h.playCue(cueOn(id, 1, 10, QStringLiteral("intro"))); },
         {R"(PLAY 1-10 "intro")"},
         {R"(Sent: PLAY 1-10 "intro")"}},
        {"play cue without a target goes to the first device",
         [&](CasparCGClient &h) { h.playCue(cueOn(std::nullopt, 3, 4, QStringLiteral("AMB"))); },
         {R"(PLAY 3-4 "AMB")"},
         {R"(Sent: PLAY 3-4 "AMB")"}},
        {"play cue with a blank in the name",
         [&](CasparCGClient &h) { h.playCue(cueOn(id, 1, 10, QStringLiteral("SUB/MY CLIP"))); },
         {R"(PLAY 1-10 "SUB/MY CLIP")"},
         {R"(Sent: PLAY 1-10 "SUB/MY CLIP")"}},
        {"send",
         [&](CasparCGClient &h) {
             // The command's fields are positional, so device id, channel 2 and layer 5 with clip
             // AMB give PLAY 2-5 "AMB" and the same Sent: log as playCue.
             h.send(CasparCGCommand{id, 2, 5, QStringLiteral("AMB")});
         },
         {R"(PLAY 2-5 "AMB")"},
         {R"(Sent: PLAY 2-5 "AMB")"}},
        {"play loop",
         [&](CasparCGClient &h) { h.playLoop(id, 1, 10, QStringLiteral("AMB")); },
         {R"(PLAY 1-10 "AMB" LOOP)"},
         {"Looping AMB on 1-10"}},
        {"load background",
         [&](CasparCGClient &h) { h.loadBackground(id, 1, 10, QStringLiteral("AMB")); },
         {R"(LOADBG 1-10 "AMB")"},
         {"Preloaded (BG) AMB on 1-10"}},
        {"preload cue",
         [&](CasparCGClient &h) { h.preloadCue(cueOn(id, 1, 11, QStringLiteral("NEXT"))); },
         {R"(LOADBG 1-11 "NEXT")"},
         {"Preloaded (BG) NEXT on 1-11"}},
        {"preload cue without media", [&](CasparCGClient &h) { h.preloadCue(cueOn(id, 1, 11)); }, {}, {}},
        {"stop layer", [&](CasparCGClient &h) { h.stopLayer(id, 1, 10); }, {"STOP 1-10"}, {"Stopped 1-10"}},
        {"pause layer", [&](CasparCGClient &h) { h.pauseLayer(id, 1, 10); }, {"PAUSE 1-10"}, {"Paused 1-10"}},
        {"resume layer",
         [&](CasparCGClient &h) { h.resumeLayer(id, 1, 10); },
         {"RESUME 1-10"},
         {"Resumed 1-10"}},
        {"seek to frame 0",
         [&](CasparCGClient &h) { h.seek(id, 1, 10, 0); },
         {"CALL 1-10 SEEK 0"},
         {"Seeked 1-10 to frame 0"}},
        {"seek with negative numbers",
         [&](CasparCGClient &h) { h.seek(id, 1, -3, -25); },
         {"CALL 1--3 SEEK -25"},
         {"Seeked 1--3 to frame -25"}},
        {"template item",
         [&](CasparCGClient &h) {
             // The one data pair becomes a JSON object in one quoted argument, and the next case
             // shows that the "with data" log is written even when the map is empty.
             h.playMediaItem(
                 itemOn(id, true, QStringLiteral("LOWER"), {{QStringLiteral("f0"), QStringLiteral("Ann")}}));
         },
         {R"(CG 1-20 ADD 1 "LOWER" 1 "{\"f0\": \"Ann\"}")"},
         {"CG ADD: LOWER with data"}},
        {"template item without data",
         [&](CasparCGClient &h) { h.playMediaItem(itemOn(id, true, QStringLiteral("LOWER"))); },
         {R"(CG 1-20 ADD 1 "LOWER" 1 "{}")"},
         {"CG ADD: LOWER with data"}},
        {"plain item",
         [&](CasparCGClient &h) { h.playMediaItem(itemOn(id, false, QStringLiteral("CLIP"))); },
         {R"(PLAY 2-30 "CLIP")"},
         {}},
        {"item without media",
         [&](CasparCGClient &h) { h.playMediaItem(itemOn(id, true, QString())); },
         {},
         {}},
        {"stop template item",
         [&](CasparCGClient &h) { h.stopMediaItem(itemOn(id, true, QString())); },
         {"CG 1-20 STOP 1"},
         {}},
        {"stop plain item",
         [&](CasparCGClient &h) { h.stopMediaItem(itemOn(id, false, QStringLiteral("CLIP"))); },
         {"STOP 2-30"},
         {}},
        {"countdown",
         [&](CasparCGClient &h) { h.startCountdown(countdownOn(id, 300)); },
         {R"(CG 1-20 ADD 1 "COUNTDOWN_TIMER" 1 )" + countdownData},
         {R"(CG ADD cmd: CG 1-20 ADD 1 "COUNTDOWN_TIMER" 1 )" + countdownData,
          "Countdown started: 5m 0s on 1-20"}},
        {"countdown with background and own template",
         [&](CasparCGClient &h) {
             // A non-empty mediaName replaces COUNTDOWN_TIMER as the template, while the BG
             // background is played looped on layer 19 ahead of the CG ADD.
             Cue cue = countdownOn(id, 300, QStringLiteral("BG"));
             cue.mediaName = QStringLiteral("MY_TIMER");
             h.startCountdown(cue);
         },
         {R"(PLAY 1-19 "BG" LOOP)", R"(CG 1-20 ADD 1 "MY_TIMER" 1 )" + countdownData},
         {R"(CG ADD cmd: CG 1-20 ADD 1 "MY_TIMER" 1 )" + countdownData, "Countdown started: 5m 0s on 1-20"}},
        {"countdown background of layer 0",
         [&](CasparCGClient &h) {
             // With the countdown on layer 0, the background layer is 0 - 1 = -1, so the expected
             // line reads PLAY 1--1.
             Cue cue = countdownOn(id, 300, QStringLiteral("BG"));
             cue.layer = 0;
             h.startCountdown(cue);
         },
         {R"(PLAY 1--1 "BG" LOOP)", R"(CG 1-0 ADD 1 "COUNTDOWN_TIMER" 1 )" + countdownData},
         {R"(CG ADD cmd: CG 1-0 ADD 1 "COUNTDOWN_TIMER" 1 )" + countdownData,
          "Countdown started: 5m 0s on 1-0"}},
        {"countdown start of another cue type",
         [&](CasparCGClient &h) { h.startCountdown(cueOn(id, 1, 20, QStringLiteral("CLIP"))); },
         {},
         {}},
        {"countdown stop without background",
         [&](CasparCGClient &h) { h.stopCountdown(countdownOn(id, 300), {}); },
         {"CG 1-20 STOP 1", "STOP 1-20"},
         {}},
        {"countdown stop of another cue type",
         [&](CasparCGClient &h) { h.stopCountdown(cueOn(id, 1, 20, QStringLiteral("CLIP")), {}); },
         {},
         {}},
        {"message",
         [&](CasparCGClient &h) { h.updateMessage(cueOn(id, 1, 20), QStringLiteral("Back soon")); },
         {R"(CG 1-20 UPDATE 1 "{\"message\": \"Back soon\"}")"},
         {R"(CG UPDATE cmd: CG 1-20 UPDATE 1 "{\"message\": \"Back soon\"}")"}},
        {"empty message",
         [&](CasparCGClient &h) { h.updateMessage(cueOn(id, 1, 20), QString()); },
         {R"(CG 1-20 UPDATE 1 "{\"message\": \"\"}")"},
         {R"(CG UPDATE cmd: CG 1-20 UPDATE 1 "{\"message\": \"\"}")"}},
        {"stop cue of a countdown",
         [&](CasparCGClient &h) { h.stopCue(countdownOn(id, 300, QStringLiteral("BG"))); },
         {"STOP 1-20"},
         {}},
        {"clear layer", [&](CasparCGClient &h) { h.clearLayer(id, 2, 20); }, {"CLEAR 2-20"}, {}},
        {"clear channel", [&](CasparCGClient &h) { h.clearChannel(id, 2); }, {"CLEAR 2"}, {}},
    };
    // The cases share one connection, and each one runs behind its own fence, so no case's output
    // bleeds into the next; SCOPED_TRACE tags failures with the case name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange exchange = run(c.operation);
        EXPECT_EQ(exchange.lines, c.lines);
        EXPECT_EQ(exchange.logs, c.logs);
    }
}

TEST_F(CasparCGClientAmcpTest, WithoutALinkSendsNothingAndSaysSo)
{
    // The UDP device is configured but has no link that can carry these lines.
    const QUuid udp = udpServer.id;
    // A fresh id is on no device list, and the expected logs show such a device named by an en
    // dash.
    const QUuid unknown = QUuid::createUuid();
    struct Case {
        const char *name;
        Operation operation;
        QStringList logs;
    };
    // Two log forms appear: play, loop, preload and countdown-start calls write a short "No
    // connection ..." line, while the other calls write "Not sent (...)" followed by the full
    // command they would have sent.
    const QList<Case> cases{
        {"play cue on a UDP device",
         [&](CasparCGClient &h) { h.playCue(cueOn(udp, 1, 10, QStringLiteral("intro"))); },
         {"No connection for device Udp Server"}},
        {"play cue on a disabled device",
         [&](CasparCGClient &h) { h.playCue(cueOn(otherServer.id, 1, 10, QStringLiteral("intro"))); },
         {"No connection for device Other Server"}},
        {"play cue on an unknown device",
         [&](CasparCGClient &h) { h.playCue(cueOn(unknown, 1, 10, QStringLiteral("intro"))); },
         {QStringLiteral("No connection for device \u2013")}},
        {"play cue without media",
         [&](CasparCGClient &h) { h.playCue(cueOn(server.id, 1, 10)); },
         {"No media name specified for cue: Opening"}},
        {"play loop",
         [&](CasparCGClient &h) { h.playLoop(udp, 1, 10, QStringLiteral("AMB")); },
         {"No connection for LOOP"}},
        {"load background",
         [&](CasparCGClient &h) { h.loadBackground(udp, 1, 10, QStringLiteral("AMB")); },
         {"No connection for LOADBG"}},
        {"preload cue",
         [&](CasparCGClient &h) { h.preloadCue(cueOn(udp, 1, 10, QStringLiteral("AMB"))); },
         {"No connection for LOADBG"}},
        {"layer commands",
         [&](CasparCGClient &h) {
             // Each of the four calls writes its own "Not sent" line in call order, so one failing
             // call does not silence the ones after it.
             h.stopLayer(udp, 1, 10);
             h.pauseLayer(udp, 1, 10);
             h.resumeLayer(udp, 1, 10);
             h.seek(udp, 1, 10, 5);
         },
         {"Not sent (no connection for device Udp Server): STOP 1-10",
          "Not sent (no connection for device Udp Server): PAUSE 1-10",
          "Not sent (no connection for device Udp Server): RESUME 1-10",
          "Not sent (no connection for device Udp Server): CALL 1-10 SEEK 5"}},
        {"media items",
         [&](CasparCGClient &h) {
             h.playMediaItem(itemOn(udp, true, QStringLiteral("LOWER")));
             h.playMediaItem(itemOn(udp, false, QStringLiteral("CLIP")));
             h.stopMediaItem(itemOn(udp, true, QStringLiteral("LOWER")));
             h.stopMediaItem(itemOn(udp, false, QStringLiteral("CLIP")));
         },
         {R"(Not sent (no connection for device Udp Server): CG 1-20 ADD 1 "LOWER" 1 "{}")",
          R"(Not sent (no connection for device Udp Server): PLAY 2-30 "CLIP")",
          "Not sent (no connection for device Udp Server): CG 1-20 STOP 1",
          "Not sent (no connection for device Udp Server): STOP 2-30"}},
        {"countdown start",
         [&](CasparCGClient &h) { h.startCountdown(countdownOn(udp, 300, QStringLiteral("BG"))); },
         {"No connection for countdown cue: Break"}},
        {"countdown stop, message, cue stop, clearing",
         [&](CasparCGClient &h) {
             // The channel clear goes to the unknown id, so the last log line names the en dash
             // instead of a device.
             h.stopCountdown(countdownOn(udp, 300, QStringLiteral("BG")), {});
             h.updateMessage(countdownOn(udp, 300), QStringLiteral("Hi"));
             h.stopCue(cueOn(udp, 1, 10));
             h.clearLayer(udp, 1, 10);
             h.clearChannel(unknown, 1);
         },
         {"Not sent (no connection for device Udp Server): CG 1-20 STOP 1",
          R"(Not sent (no connection for device Udp Server): CG 1-20 UPDATE 1 "{\"message\": \"Hi\"}")",
          "Not sent (no connection for device Udp Server): STOP 1-10",
          "Not sent (no connection for device Udp Server): CLEAR 1-10",
          QStringLiteral("Not sent (no connection for device \u2013): CLEAR 1")}},
    };
    // For every case the peer must receive nothing, since the fence alone reaches it and is
    // removed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange exchange = run(c.operation);
        EXPECT_EQ(exchange.lines, QStringList());
        EXPECT_EQ(exchange.logs, c.logs);
    }

    // With no device at all, a cue without a target names the absent device.
    TempSettings emptySettings;
    // A separate hub with its own settings is never connected, and it logs into the same stdout
    // capture as the fixture's hub.
    CasparCGClient emptyHub(emptySettings.settings());
    emptyHub.setDevices({});
    // There is no fence here, so the check right after the calls expects these log lines to be
    // written before the calls return.
    const qsizetype logsBefore = capture.lines().size();
    // With an empty device list, a cue with no target resolves to no device and is logged with the
    // en dash; the media item after it logs the full PLAY 2-30 line it did not send.
    emptyHub.playCue(cueOn(std::nullopt, 1, 10, QStringLiteral("intro")));
    emptyHub.playMediaItem(itemOn(std::nullopt, false, QStringLiteral("CLIP")));
    EXPECT_EQ(
        capture.lines().mid(logsBefore),
        QStringList({QStringLiteral("No connection for device \u2013"),
                     QStringLiteral("Not sent (no connection for device \u2013): PLAY 2-30 \"CLIP\"")}));
}

TEST_F(CasparCGClientAmcpTest, LinesAboutACueQuoteTheStartOfALongTitle)
{
    // A title from a show file has no length bound; a log line quotes its start alone.
    const QString title = QStringLiteral("Opening ") + QString(100000, QLatin1Char('w'));
    // The expected excerpt is the first 80 characters of the 100008-character title followed by a
    // horizontal ellipsis; a full-length title would make the log line fail the comparison.
    const QString excerpt = title.left(80) + QChar(0x2026);
    const auto titled = [&](Cue cue) {
        cue.title = title;
        return cue;
    };
    struct Case {
        const char *name;
        Operation operation;
        QString log;
    };
    // All three paths refuse before sending anything, which is why each case expects no peer line
    // and exactly one log line; a duration of 1e300 seconds is the refused countdown.
    const QList<Case> cases{
        {"play cue without media", [&](CasparCGClient &h) { h.playCue(titled(cueOn(server.id, 1, 10))); },
         QStringLiteral("No media name specified for cue: ") + excerpt},
        {"countdown without a link",
         [&](CasparCGClient &h) { h.startCountdown(titled(countdownOn(udpServer.id, 300))); },
         QStringLiteral("No connection for countdown cue: ") + excerpt},
        {"countdown out of range",
         [&](CasparCGClient &h) { h.startCountdown(titled(countdownOn(server.id, 1e300))); },
         QStringLiteral("Countdown not started, duration out of range for cue: ") + excerpt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange exchange = run(c.operation);
        EXPECT_EQ(exchange.lines, QStringList());
        EXPECT_EQ(exchange.logs, QStringList{c.log});
    }
}

// Names and texts that could end an argument or the whole command line still arrive as one line, and the
// server reads back exactly what was meant (carriage returns and other control characters are dropped).
TEST_F(CasparCGClientAmcpTest, QuotedArgumentsNeverBreakTheCommandLine)
{
    // The names carry quotes, backslashes, line feeds, carriage returns, tabs and non-ASCII text.
    // One of them holds a quote, CR LF and whole further commands, and another ends in a lone
    // backslash.
    const QUuid id = server.id;
    const QStringList names{
        QStringLiteral(R"(say "hi")"),
        QStringLiteral(R"(C:\clips\intro)"),
        QStringLiteral("two\nlines"),
        QStringLiteral("carriage\rreturn\ttab"),
        QStringLiteral("Caf\u00e9 \u2713 \u65e5\u672c"),
        QStringLiteral("X\" LOOP\r\nCLEAR 1\r\nPLAY 1-1 \"Y"),
        QStringLiteral(R"(ends in a backslash\)"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The server is expected to read the name without carriage returns and tabs; for example,
        // carriage\rreturn\ttab reads back as carriagereturntab, while line feeds survive through
        // the \n escape.
        QString meant = name;
        meant.remove(QLatin1Char('\r')).remove(QLatin1Char('\t'));

        // Exactly one line shows that an embedded CR LF did not split the command, and exactly
        // three tokens show the whole name stayed inside one quoted argument.
        Exchange exchange = run([&](CasparCGClient &h) { h.playCue(cueOn(id, 1, 10, name)); });
        ASSERT_EQ(exchange.lines.size(), 1);
        EXPECT_EQ(amcpTokens(exchange.lines[0]), (QStringList{"PLAY", "1-10", meant}));

        exchange = run([&](CasparCGClient &h) { h.playLoop(id, 1, 10, name); });
        ASSERT_EQ(exchange.lines.size(), 1);
        EXPECT_EQ(amcpTokens(exchange.lines[0]), (QStringList{"PLAY", "1-10", meant, "LOOP"}));

        exchange = run([&](CasparCGClient &h) { h.loadBackground(id, 1, 10, name); });
        ASSERT_EQ(exchange.lines.size(), 1);
        EXPECT_EQ(amcpTokens(exchange.lines[0]), (QStringList{"LOADBG", "1-10", meant}));

        // Template data is JSON with the names as keys and values, and reads back as the same map.
        const QMap<QString, QString> data{{name, name}, {QStringLiteral("f1"), QStringLiteral("plain")}};
        // A template line reads as CG, 1-20, ADD, 1, the template name, 1 and the JSON, seven
        // tokens in all.
        exchange = run([&](CasparCGClient &h) { h.playMediaItem(itemOn(id, true, name, data)); });
        ASSERT_EQ(exchange.lines.size(), 1);
        QStringList tokens = amcpTokens(exchange.lines[0]);
        ASSERT_EQ(tokens.size(), 7);
        EXPECT_EQ(tokens.mid(0, 4), (QStringList{"CG", "1-20", "ADD", "1"}));
        EXPECT_EQ(tokens[4], meant);
        EXPECT_EQ(tokens[5], "1");
        // The map is compared with data, not meant, so carriage returns and tabs inside JSON
        // values survive the round trip, because JSON escapes them.
        EXPECT_EQ(jsonStringMap(tokens[6]), data);

        // The background, template and accent colour all carry the hostile name at once, so one
        // countdown checks both the PLAY line and the CG ADD line.
        exchange = run([&](CasparCGClient &h) {
            Cue cue = countdownOn(id, 90, name);
            cue.mediaName = name;
            cue.countdownAccentColor = name;
            h.startCountdown(cue);
        });
        ASSERT_EQ(exchange.lines.size(), 2);
        EXPECT_EQ(amcpTokens(exchange.lines[0]), (QStringList{"PLAY", "1-19", meant, "LOOP"}));
        tokens = amcpTokens(exchange.lines[1]);
        ASSERT_EQ(tokens.size(), 7);
        EXPECT_EQ(tokens[4], meant);
        // The accent colour sits inside the JSON, so it is compared with the unaltered name.
        EXPECT_EQ(jsonStringMap(tokens[6]).value(QStringLiteral("accentColor")), name);

        exchange = run([&](CasparCGClient &h) { h.updateMessage(cueOn(id, 1, 20), name); });
        ASSERT_EQ(exchange.lines.size(), 1);
        tokens = amcpTokens(exchange.lines[0]);
        // An update has no template name, so it reads as five tokens: CG, 1-20, UPDATE, 1 and the
        // JSON.
        ASSERT_EQ(tokens.size(), 5);
        EXPECT_EQ(tokens.mid(0, 4), (QStringList{"CG", "1-20", "UPDATE", "1"}));
        EXPECT_EQ(jsonStringMap(tokens[4]), (QMap<QString, QString>{{QStringLiteral("message"), name}}));
    }
}

TEST_F(CasparCGClientAmcpTest, CountdownDataFollowsTheDuration)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double durationSeconds;
        double overlay;
        const char *minutes; // nullptr: the countdown is refused
        const char *seconds;
        const char *overlayText;
    };
    // The seconds are truncated toward zero: 59.9 gives 0 and 59, and -90.5 gives -90 whole
    // seconds, split as -1 minute and -30 seconds. The overlay is written as 0.45, 1.0, 0.0 or
    // 1e-05, and NaN, infinity and 1e19 are refused.
    const QList<Case> cases{
        {300, 0.45, "5", "0", "0.45"},
        {59.9, 0.7, "0", "59", "0.7"},
        {3600, 1, "60", "0", "1.0"},
        {-30, 0, "0", "-30", "0.0"},
        {-90.5, 0.00001, "-1", "-30", "1e-05"},
        {std::nan(""), 0.5, nullptr, nullptr, nullptr},
        {infinity, 0.5, nullptr, nullptr, nullptr},
        {1e19, 0.5, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.durationSeconds);
        // With a BG background, each accepted countdown sends two lines, the looped background
        // first and the CG ADD second.
        Cue cue = countdownOn(server.id, c.durationSeconds, QStringLiteral("BG"));
        cue.countdownAccentColor = QStringLiteral("#00FF00");
        cue.countdownOverlay = c.overlay;
        const Exchange exchange = run([&](CasparCGClient &h) { h.startCountdown(cue); });
        // A refused countdown must send nothing and write exactly one log line beginning
        // "Countdown not started".
        if (!c.minutes) {
            EXPECT_EQ(exchange.lines, QStringList());
            ASSERT_EQ(exchange.logs.size(), 1);
            EXPECT_TRUE(exchange.logs[0].startsWith("Countdown not started"))
                << exchange.logs[0].toStdString();
            continue;
        }
        ASSERT_EQ(exchange.lines.size(), 2);
        // The JSON is the seventh token of the CG ADD line.
        const QStringList tokens = amcpTokens(exchange.lines[1]);
        ASSERT_EQ(tokens.size(), 7);
        const QMap<QString, QString> expected{
            {"minutes", c.minutes},     {"seconds", c.seconds},
            {"accentColor", "#00FF00"}, {"overlayOpacity", c.overlayText},
            {"autoStart", "true"},
        };
        EXPECT_EQ(jsonStringMap(tokens[6]), expected);
        // The check uses contains rather than equality, because the CG ADD cmd line is logged
        // alongside the start message.
        EXPECT_TRUE(exchange.logs.contains(
            QStringLiteral("Countdown started: %1m %2s on 1-20").arg(c.minutes, c.seconds)))
            << exchange.logs.join(" | ").toStdString();
    }
}

// The background layer below a stopped countdown keeps playing only where the preload put the next cue's
// clip.
TEST_F(CasparCGClientAmcpTest, CountdownStopSparesTheBackgroundOnlyForThePreloadedNextCue)
{
    // Logged instead of sending STOP 1-19; the em dash has to match exactly.
    const QString skip = QStringLiteral("Skipping BG STOP on 1-19 \u2014 next cue preloaded there");
    const QStringList twoLines{"CG 1-20 STOP 1", "STOP 1-20"};
    // Without the skip, the countdown stop also stops its background on layer 19, one below the
    // countdown.
    const QStringList threeLines{"CG 1-20 STOP 1", "STOP 1-20", "STOP 1-19"};
    struct Case {
        const char *name;
        bool preloadNext;
        std::optional<Cue> nextCue;
        QString background;
        QStringList lines;
        QStringList logs;
    };
    // The background is spared only when preloadNext is set and the next cue resolves to the same
    // device on channel 1 and layer 19. A next cue with no target resolves to the first device,
    // which is server, and with no background there is no third line and no skip log.
    const QList<Case> cases{
        {"next cue preloaded below", true, cueOn(server.id, 1, 19, "NEXT"), "BG", twoLines, {skip}},
        {"next cue without a target resolves to the same device",
         true,
         cueOn(std::nullopt, 1, 19, "NEXT"),
         "BG",
         twoLines,
         {skip}},
        {"no preload", false, cueOn(server.id, 1, 19, "NEXT"), "BG", threeLines, {}},
        {"no next cue", true, std::nullopt, "BG", threeLines, {}},
        {"next cue on the countdown's layer", true, cueOn(server.id, 1, 20, "NEXT"), "BG", threeLines, {}},
        {"next cue on another channel", true, cueOn(server.id, 2, 19, "NEXT"), "BG", threeLines, {}},
        {"next cue on another server", true, cueOn(otherServer.id, 1, 19, "NEXT"), "BG", threeLines, {}},
        {"no background video", false, std::nullopt, "", twoLines, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cue cue = countdownOn(server.id, 300, c.background);
        cue.preloadNext = c.preloadNext;
        // The countdown cue itself always targets server on 1-20, so only the next cue and the two
        // flags vary between cases.
        const Exchange exchange = run([&](CasparCGClient &h) { h.stopCountdown(cue, c.nextCue); });
        EXPECT_EQ(exchange.lines, c.lines);
        EXPECT_EQ(exchange.logs, c.logs);
    }
}

// A link that exists but cannot carry the command: every send writes its own error line, and the operation
// still makes its later sends.
TEST_F(CasparCGClientAmcpTest, FailedSendsWriteTheirErrorLines)
{
    // The device points at a loopback port nothing listens on, so its connection can be made but
    // never comes up.
    Device down = loopbackDevice(QStringLiteral("Down"), DeviceType::casparCG, unusedLoopbackPort());
    hub->setDevices({server, udpServer, otherServer, down});
    // connect creates a connection object even though the link then fails, so the sends below go
    // through a link that exists and report send errors instead of no-connection lines.
    hub->connect(down);
    ASSERT_NE(hub->connection(down.id), nullptr);
    // The test first waits until a state is recorded for the device, then requires that state to
    // be false, so the cases run against a link known to be down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->connectionStates().contains(down.id); }, 5000));
    ASSERT_FALSE(hub->connectionStates().value(down.id));

    const QUuid id = down.id;
    struct Case {
        const char *name;
        Operation operation;
        QStringList prefixes;
    };
    // A countdown start expects three lines because the background error does not stop the CG ADD
    // from being logged and tried, and a countdown stop with no next cue tries all three of its
    // sends.
    const QList<Case> cases{
        {"play cue",
         [&](CasparCGClient &h) { h.playCue(cueOn(id, 1, 10, QStringLiteral("intro"))); },
         {"Send error: "}},
        {"play loop",
         [&](CasparCGClient &h) { h.playLoop(id, 1, 10, QStringLiteral("AMB")); },
         {"Loop play error: "}},
        {"load background",
         [&](CasparCGClient &h) { h.loadBackground(id, 1, 10, QStringLiteral("AMB")); },
         {"LOADBG error: "}},
        {"stop layer", [&](CasparCGClient &h) { h.stopLayer(id, 1, 10); }, {"Stop layer error: "}},
        {"pause layer", [&](CasparCGClient &h) { h.pauseLayer(id, 1, 10); }, {"Pause error: "}},
        {"resume layer", [&](CasparCGClient &h) { h.resumeLayer(id, 1, 10); }, {"Resume error: "}},
        {"seek", [&](CasparCGClient &h) { h.seek(id, 1, 10, 5); }, {"Seek error: "}},
        {"template item",
         [&](CasparCGClient &h) { h.playMediaItem(itemOn(id, true, QStringLiteral("LOWER"))); },
         {"CG ADD error: "}},
        {"plain item",
         [&](CasparCGClient &h) { h.playMediaItem(itemOn(id, false, QStringLiteral("CLIP"))); },
         {"Play media item error: "}},
        {"stop template item",
         [&](CasparCGClient &h) { h.stopMediaItem(itemOn(id, true, QStringLiteral("L"))); },
         {"CG STOP error: "}},
        {"stop plain item",
         [&](CasparCGClient &h) { h.stopMediaItem(itemOn(id, false, QStringLiteral("C"))); },
         {"Stop media item error: "}},
        {"countdown start",
         [&](CasparCGClient &h) { h.startCountdown(countdownOn(id, 300, QStringLiteral("BG"))); },
         {"BG video error: ", "CG ADD cmd: ", "CG ADD countdown error: "}},
        {"countdown stop",
         [&](CasparCGClient &h) {
             h.stopCountdown(countdownOn(id, 300, QStringLiteral("BG")), std::nullopt);
         },
         {"CG STOP countdown error: ", "Layer clear error: ", "BG video stop error: "}},
        {"message",
         [&](CasparCGClient &h) { h.updateMessage(cueOn(id, 1, 20), QStringLiteral("Hi")); },
         {"CG UPDATE cmd: ", "CG UPDATE message error: "}},
        {"stop cue", [&](CasparCGClient &h) { h.stopCue(cueOn(id, 1, 10)); }, {"Stop error: "}},
        {"clear layer", [&](CasparCGClient &h) { h.clearLayer(id, 1, 10); }, {"Clear error: "}},
        {"clear channel", [&](CasparCGClient &h) { h.clearChannel(id, 1); }, {"Clear channel error: "}},
    };
    // There is no fence here, because the fence goes to server; the test instead counts the lines
    // logged since the call.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logsBefore = capture.lines().size();
        c.operation(*hub);
        const auto ownLines = [&] {
            // The link's own state and error reports of its restarts may come in between.
            QStringList lines = capture.lines().mid(logsBefore);
            // Lines ending in " Down" or starting with "Error Down" are the device's own state and
            // error reports, and they may arrive at any time while the link keeps retrying.
            lines.removeIf([](const QString &line) {
                return line.endsWith(QStringLiteral(" Down")) ||
                       line.startsWith(QStringLiteral("Error Down"));
            });
            return lines;
        };
        // The test waits until enough lines have arrived, then requires the exact count, so an
        // extra error line fails the case instead of being ignored.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ownLines().size() >= c.prefixes.size(); }, 5000));
        const QStringList lines = ownLines();
        ASSERT_EQ(lines.size(), c.prefixes.size()) << lines.join(" | ").toStdString();
        for (const QString &prefix : c.prefixes) {
            const QStringList matching = startingWith(lines, prefix);
            ASSERT_EQ(matching.size(), 1) << prefix.toStdString();
            EXPECT_GT(matching[0].size(), prefix.size()) << "the error's description follows the prefix";
        }
    }
    // Nothing sent to the down device may reach the fixture's peer, which listens on a different
    // port.
    EXPECT_TRUE(peer.lines().filter(QStringLiteral("1-10")).isEmpty());
}

TEST_F(CasparCGClientAmcpTest, LinkWhosePeerIsGoneReportsASendError)
{
    LoopbackTcpPeer goingPeer;
    goingPeer.setResponder(amcpReply);
    const Device going = loopbackDevice(QStringLiteral("Going"), DeviceType::casparCG, goingPeer.port());
    // The new list leaves out udpServer and otherServer, so only server and the device about to
    // lose its peer are configured.
    hub->setDevices({server, going});
    hub->connect(going);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub->connectionStates().value(going.id); }, 5000));

    // Stopping listening first keeps a reconnect from succeeding once the open connections are
    // closed, and the wait then confirms the hub has seen the link go down.
    goingPeer.stopListening();
    goingPeer.closeConnections();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub->connectionStates().value(going.id); }, 5000));

    const qsizetype logsBefore = capture.lines().size();
    hub->playCue(cueOn(going.id, 1, 10, QStringLiteral("intro")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !startingWith(capture.lines().mid(logsBefore), QStringLiteral("Send error: ")).isEmpty();
        },
        5000));
    // The failed send must not also be reported with a Sent: line.
    EXPECT_TRUE(startingWith(capture.lines().mid(logsBefore), QStringLiteral("Sent: ")).isEmpty());
}
