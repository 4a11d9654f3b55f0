// The status document against a real engine on a test clock, and the ATEM member from a loopback switcher.
#include "WebDashboardFixture.h"

#include "devices/ATEMConnection.h"
#include "support/GuiThreadHandOvers.h"
#include "support/LoopbackAtemSwitcher.h"
#include "support/PoolHold.h"

#include <QJsonArray>
#include <QThreadPool>
#include <functional>

// Adds to the fixture a reader for the status route and the test clock's wall time in seconds, so
// each test can compare the answered document with figures taken from the same clock.
class WebDashboardServerStatusTest : public WebDashboardFixture {
protected:
    // Uses a non-fatal check on the status line, so a wrong reply still returns its parsed body
    // and the caller's own checks run.
    QJsonObject status()
    {
        const HttpReply reply = get(QStringLiteral("/api/status"));
        EXPECT_EQ(reply.statusLine(), "HTTP/1.1 200 OK");
        return reply.json();
    }
    // Gives the test clock's wall time as seconds with a millisecond fraction: 1500 ms becomes
    // 1.5. The tests compare it exactly with the document's timestamp, which only holds because
    // the test clock stands still between the two reads.
    double nowSeconds() const { return double(clock.wallNow().toMSecsSinceEpoch()) / 1000.0; }

    // Waits until /api/status answers the document written whole at this moment; the body last answered.
    QByteArray waitForWholeDocument()
    {
        // Builds the expected document once, before polling. The route is then asked again until
        // its body matches it byte for byte.
        const QByteArray whole = web->buildStatusJSON(model.get()).toUtf8();
        QByteArray body;
        QTest::qWaitFor(
            [&] {
                body = get(QStringLiteral("/api/status")).body();
                return body == whole;
            },
            30000);
        // Returns the last body even when the 30 s wait ran out, so the caller's equality check
        // shows how the two differ.
        return body;
    }
};

TEST_F(WebDashboardServerStatusTest, IdleShowHasEveryFixedKey)
{
    setCues(3);
    QList<Cue> cues = model->cues();
    // A quote and a backslash in the notes check that escaping survives the round trip through
    // JSON.
    cues[0].notes = QStringLiteral("say \"hi\"\\");
    cues[0].duration = 60;
    cues[1].cueType = CueType::talk;
    model->setCues(cues);
    const QJsonObject doc = status();
    // With no cue live, the index is JSON null rather than a number.
    EXPECT_EQ(doc.value("currentCueIndex"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(doc.value("isRunning"), QJsonValue(false));
    EXPECT_EQ(doc.value("cueStartedAt"), QJsonValue(0));
    EXPECT_EQ(doc.value("showStartedAt"), QJsonValue(0));
    EXPECT_EQ(doc.value("showElapsed"), QJsonValue(0));
    EXPECT_EQ(doc.value("isWebinarEnded"), QJsonValue(false));
    EXPECT_EQ(doc.value("progress"), QJsonValue(0));
    EXPECT_EQ(doc.value("timestamp").toDouble(), nowSeconds());
    EXPECT_EQ(states(doc), (QStringList{"standby", "done", "done"}));
    const QJsonObject first = doc.value("cues").toArray().at(0).toObject();
    EXPECT_EQ(first, (QJsonObject{{"title", "Cue 0"},
                                  {"duration", 60},
                                  {"type", "Instart"},
                                  {"state", "standby"},
                                  {"notes", "say \"hi\"\\"}}));
    // The talk cue type is written out as "Spreektijd".
    EXPECT_EQ(doc.value("cues").toArray().at(1).toObject().value("type"), QJsonValue("Spreektijd"));
    for (const char *key : {"showName", "elapsed", "remaining", "isOvertime", "isScheduleActive"})
        EXPECT_TRUE(doc.contains(QLatin1String(key))) << key;
    // These keys appear only while something is scheduled or a switcher is connected.
    for (const char *key : {"timeUntilStart", "scheduledTime", "nextScheduledCue", "atem"})
        EXPECT_FALSE(doc.contains(QLatin1String(key))) << key;
}

TEST_F(WebDashboardServerStatusTest, RunningCueFiguresAreRounded)
{
    setCues(3);
    QList<Cue> cues = model->cues();
    cues[1].duration = 60;
    model->setCues(cues);
    model->playCue(1);
    struct Case {
        double elapsedSeconds; // since the cue started
        double elapsed;
        double remaining;
        double progress;
        bool overtime;
    };
    // Figures are rounded to three places: 20 s of a 60 s cue leaves 40 s and gives progress
    // 0.333. At 90 s, remaining goes negative (-30), progress stops at 1 and the cue counts as
    // overtime.
    const QList<Case> cases = {
        {30, 30, 30, 0.5, false},
        {20, 20, 40, 0.333, false},
        {90, 90, -30, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsedSeconds);
        // Playing the cue again restarts its time, so each case counts from zero and not from the
        // previous case.
        model->playCue(1);
        advanceSeconds(c.elapsedSeconds);
        const QJsonObject doc = status();
        EXPECT_EQ(doc.value("elapsed").toDouble(), c.elapsed);
        EXPECT_EQ(doc.value("remaining").toDouble(), c.remaining);
        EXPECT_EQ(doc.value("progress").toDouble(), c.progress);
        EXPECT_EQ(doc.value("isOvertime").toBool(), c.overtime);
        EXPECT_EQ(doc.value("currentCueIndex"), QJsonValue(1));
        EXPECT_EQ(doc.value("isRunning"), QJsonValue(true));
        // The cue's start is now minus the elapsed time, rounded to milliseconds.
        EXPECT_DOUBLE_EQ(doc.value("cueStartedAt").toDouble(),
                         std::round((nowSeconds() - model->elapsedTime()) * 1000) / 1000);
        EXPECT_GT(doc.value("showStartedAt").toDouble(), 0);
        EXPECT_EQ(states(doc), (QStringList{"done", "live", "standby"}));
    }
    // A cue of no length never shows progress.
    model->playCue(0);
    advanceSeconds(4);
    EXPECT_EQ(status().value("progress"), QJsonValue(0));
    model->endShow();
    EXPECT_EQ(status().value("isWebinarEnded"), QJsonValue(true));
}

TEST_F(WebDashboardServerStatusTest, NextScheduledCueAndScheduleKeys)
{
    setCues(3);
    const QDateTime now = clock.wallNow();
    struct Case {
        qint64 aheadMs;
        int expectedIndex;
        double timeUntil;
    };
    // Two cues at the same instant: the later one wins only when its exact figure is below the first's
    // rounded one.
    for (const Case &c : QList<Case>{{100040, 1, 100.0}, {100060, 2, 100.1}}) {
        SCOPED_TRACE(c.aheadMs);
        QList<Cue> cues = model->cues();
        // A cue whose time has passed still carries its schedule fields, with a negative
        // timeUntilScheduled.
        cues[0].scheduledStartTime = now.addSecs(-30);
        cues[1].scheduledStartTime = now.addMSecs(c.aheadMs);
        cues[2].scheduledStartTime = now.addMSecs(c.aheadMs);
        model->setCues(cues);
        const QJsonObject doc = status();
        const QJsonObject next = doc.value("nextScheduledCue").toObject();
        EXPECT_EQ(next.value("index"), QJsonValue(c.expectedIndex));
        EXPECT_EQ(next.value("timeUntil").toDouble(), c.timeUntil);
        EXPECT_EQ(next.value("scheduledTime").toString(),
                  now.addMSecs(c.aheadMs).toLocalTime().toString("HH:mm"));
        const QJsonObject past = doc.value("cues").toArray().at(0).toObject();
        EXPECT_EQ(past.value("timeUntilScheduled").toDouble(), -30);
        EXPECT_EQ(past.value("scheduledStartTime").toDouble(), nowSeconds() - 30);
        EXPECT_EQ(past.value("scheduledTimeStr").toString(),
                  now.addSecs(-30).toLocalTime().toString("HH:mm"));
    }

    // Scheduling the show start brings in the top-level timeUntilStart and scheduledTime, which
    // the idle test found missing.
    model->scheduleShowStart(now.addSecs(125));
    const QJsonObject doc = status();
    EXPECT_EQ(doc.value("timeUntilStart").toDouble(), 125);
    EXPECT_EQ(doc.value("scheduledTime").toString(), now.addSecs(125).toLocalTime().toString("HH:mm"));
    EXPECT_EQ(doc.value("isScheduleActive"), QJsonValue(true));
}

TEST_F(WebDashboardServerStatusTest, AtemProgramAndPreviewNames)
{
    LoopbackAtemSwitcher switcher;
    // A short heartbeat lets the link settle quickly in the test.
    switcher.setHeartbeatMs(50);
    switcher.setInitialState({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 1),
                              LoopbackAtemSwitcher::sourceBlock("PrvI", 0, 3010)});
    Device atem = loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, switcher.port());
    hub().setDevices({server, localOutput, atem});
    hub().connectAll();
    // Waiting for the preview input to reach the connection shows that the initial state was
    // received before the status is asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const ATEMConnection *link = hub().connectedATEM();
        return link && link->previewInput().value(0) == 3010;
    }));
    // The switcher's inputs reach the status with the next refresh.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return status().value("atem").toObject() == QJsonObject{{"pgm", "Cam 1"}, {"pvw", "Media 1"}};
    }));
    // The document built directly has no atem member; only the route's answer carries it.
    EXPECT_FALSE(web->buildStatusJSON(model.get()).contains(QLatin1String("\"atem\"")));

    switcher.sendReliable({LoopbackAtemSwitcher::sourceBlock("PrgI", 0, 42)});
    // A later program change travels over the same link and must first reach the connection, then
    // the status.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectedATEM()->programInput().value(0) == 42; }));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status().value("atem").toObject().value("pgm") == QJsonValue("Input 42"); }));
}

// The route answers the live part of the moment put together with the cue list written at the last change of
// the show; the result is byte for byte the document written in one go.
TEST_F(WebDashboardServerStatusTest, TheAnsweredDocumentIsTheOneWrittenWhole)
{
    // Each prepared state comes from the fixture, and each one is checked against a document built
    // fresh at that moment.
    for (const ShowState &state : statusShowStates()) {
        SCOPED_TRACE(state.name);
        state.prepare();
        EXPECT_EQ(waitForWholeDocument(), web->buildStatusJSON(model.get()).toUtf8());
    }
}

// A long show's cue list is written on the thread pool, once per change of the show: with every thread of the
// pool held, an edit has not reached the status, while the times of the running cue go on.
TEST_F(WebDashboardServerStatusTest, ALongShowsCueListIsWrittenOffTheGuiThread)
{
    setLongCues(QStringLiteral("Blok "));
    model->playCue(1);
    advanceSeconds(2);
    // Makes sure the first cue list has been written before the pool is held, so the held status
    // shows the old titles.
    waitForWholeDocument();
    ASSERT_EQ(titles(status()).value(63).toStdString(), "Blok 63");

    // While every pool thread is held, a queued write of the cue list cannot run.
    PoolHold hold(QThreadPool::globalInstance());
    setLongCues(QStringLiteral("Bewerkt "));
    // Lets the edit reach the server on the GUI thread. Its new cue list can only be written on
    // the held pool.
    ASSERT_TRUE(runGuiThreadHandOvers());
    advanceSeconds(3);
    const QJsonObject held = status();
    EXPECT_EQ(titles(held).value(1).toStdString(), "Blok 1");
    EXPECT_EQ(titles(held).value(63).toStdString(), "Blok 63");
    // The live figures keep moving while the list is held: 2 s before the hold plus 3 s after
    // gives 5.
    EXPECT_EQ(held.value("elapsed").toDouble(), 5);
    EXPECT_EQ(states(held).mid(0, 3), (QStringList{"done", "live", "standby"}));

    // Freeing the pool lets the queued write run, after which the answered document matches a
    // fresh build again and shows the edited titles.
    hold.release();
    EXPECT_EQ(waitForWholeDocument(), web->buildStatusJSON(model.get()).toUtf8());
    EXPECT_EQ(titles(status()).value(1).toStdString(), "Bewerkt 1");
}
