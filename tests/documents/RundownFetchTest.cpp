/*
 * Checks fetching a rundown from the rundown server, applying it to a show that is on air, and
 * pushing a show back. downloadDraaiboek converts the server's rows and hands the result to a
 * callback later. fetchDraaiboekFromServer replaces the model's show only when the download
 * succeeds. pushDraaiboekToServer posts the model's rows and leaves the model as it was. The
 * fixture starts the running show through RundownApplyFixture and serves canned replies from a
 * LoopbackHttpServer. Helpers then wait in the event loop for each callback.
 */
#include "RundownApplyFixture.h"
#include "documents/RundownServer.h"
#include "support/EventLoopGaps.h"
#include "support/GuiThreadHandOvers.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackHttpServerThread.h"
#include "support/PoolHold.h"
#include "support/TimerScaleGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <optional>

using Reply = LoopbackHttpServer::Reply;

namespace {

// Local time text as the rundown server writes it.
QString localText(const QDateTime &moment, const QString &pattern)
{
    // The server's date and time fields are local wall-clock text, so the expected moment is
    // converted to local time before it is formatted.
    return moment.toLocalTime().toString(pattern);
}

class RundownFetchTest : public RundownApplyFixture {
protected:
    // Two rows: the first has a type, a title and minutes as a string. The second has a speaker, a
    // subtitle, numeric seconds and two media path keys. Keys in extra are inserted after and
    // replace same-named keys. withName false leaves showName out.
    QByteArray rundown(const QJsonObject &extra = {}, bool withName = true)
    {
        QJsonObject document{
            {"rows", QJsonArray{QJsonObject{{"type", "Instart"}, {"title", "Opening"}, {"durationMin", "1"}},
                                QJsonObject{{"speaker", "Anna"},
                                            {"subtitle", "CEO"},
                                            {"durationSec", 30},
                                            {"localPath", "/a.mov"},
                                            {"localMediaPath", "/b.mov"}}}}};
        if (withName)
            document.insert("showName", "Van de server");
        for (auto it = extra.begin(); it != extra.end(); ++it)
            document.insert(it.key(), it.value());
        return QJsonDocument(document).toJson(QJsonDocument::Compact);
    }

    std::optional<ConvertedRundown> download(const std::optional<QString> &showID = std::nullopt)
    {
        return downloadFrom(server.baseUrl(), showID);
    }
    // Waits up to 30 seconds. A failed download and a timeout both give std::nullopt.
    std::optional<ConvertedRundown> downloadFrom(const QString &baseUrl,
                                                 const std::optional<QString> &showID = std::nullopt)
    {
        bool done = false;
        std::optional<ConvertedRundown> result;
        downloadDraaiboek(network, baseUrl, QStringLiteral("s3cret"), showID,
                          [&](const std::optional<ConvertedRundown> &rundown) {
                              done = true;
                              result = rundown;
                          });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return result;
    }

    // The result must still be unset when the call returns, so completion comes through the event
    // loop. A callback that never arrives counts as false.
    bool fetch()
    {
        std::optional<bool> result;
        fetchDraaiboekFromServer(*model, network, server.baseUrl(), QStringLiteral("s3cret"),
                                 [&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        return result.value_or(false);
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

// With show ID 7 the request goes to cms.php with show=7.
TEST_F(RundownFetchTest, DownloadConvertsTheServersRundownByTheServerRules)
{
    server.setReply(Reply::withStatus(200, "OK", rundown()));
    std::optional<ConvertedRundown> result = download(QStringLiteral("7"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(server.requests().last().target, "/cms.php?api=1&show=7");
    EXPECT_EQ(result->showName, QStringLiteral("Van de server"));
    ASSERT_EQ(result->cues.size(), 2);
    // The string "1" in durationMin gives 60 seconds.
    EXPECT_EQ(result->cues.at(0).duration, 60);
    // The second row has no title and takes the speaker's name "Anna" as its title. localMediaPath
    // wins over localPath.
    EXPECT_EQ(result->cues.at(1).title, QStringLiteral("Anna"));
    EXPECT_EQ(result->cues.at(1).localMediaPath, QStringLiteral("/b.mov"));

    server.setReply(Reply::withStatus(200, "OK", rundown({}, false)));
    result = download();
    ASSERT_TRUE(result.has_value());
    // Without showName the download names the show "Imported Show".
    EXPECT_EQ(result->showName, QStringLiteral("Imported Show"));

    // Invalid JSON, an empty rows list and a top-level array are all refused.
    const QList<QByteArray> refused = {"not json", R"({"showName":"X","rows":[]})", R"([1,2])"};
    for (const QByteArray &body : refused) {
        server.setReply(Reply::withStatus(200, "OK", body));
        EXPECT_FALSE(download().has_value()) << body.toStdString();
    }
    // A 401 is refused even though its body is a valid rundown.
    server.setReply(Reply::withStatus(401, "Unauthorized", rundown()));
    EXPECT_FALSE(download().has_value());
}

TEST_F(RundownFetchTest, FetchReplacesTheShowStopsTheOldRunAndTakesPlannedAndFutureStarts)
{
    startRunningShow();
    // The planned start is two days ahead and the first cue one hour ahead, so both are in the
    // future.
    const QDateTime planned = clock.wallNow().addDays(2);
    const QDateTime firstCue = clock.wallNow().addSecs(3600);
    server.setReply(
        Reply::withStatus(200, "OK",
                          rundown({{"showDate", localText(planned, "yyyy-MM-dd")},
                                   {"startTime", localText(planned, "HH:mm")},
                                   {"scheduledFirstCue", localText(firstCue, "yyyy-MM-dd'T'HH:mm:ss")}})));
    ASSERT_TRUE(fetch());
    // Without a show ID the fetch asks draaiboek.php.
    EXPECT_EQ(server.requests().last().target, "/draaiboek.php?api=1");
    EXPECT_EQ(model->showName(), QStringLiteral("Van de server"));
    ASSERT_EQ(model->cues().size(), 2);
    EXPECT_TRUE(model->hasUnsavedChanges());
    // showDate and startTime give the planned start to the minute, since startTime carries only
    // hours and minutes.
    EXPECT_EQ(model->plannedShowStartTime(),
              QDateTime(planned.toLocalTime().date(),
                        QTime(planned.toLocalTime().time().hour(), planned.toLocalTime().time().minute())));
    EXPECT_TRUE(model->isScheduleActive());
    // scheduledFirstCue keeps its seconds. A time in the future activates the schedule.
    EXPECT_EQ(model->scheduledStartTime(),
              QDateTime(firstCue.toLocalTime().date(),
                        QTime(firstCue.toLocalTime().time().hour(), firstCue.toLocalTime().time().minute(),
                              firstCue.toLocalTime().time().second())));
    // The fetch leaves the project path as it was.
    EXPECT_EQ(model->currentProjectPath(), oldProjectPath);
    expectOldShowStopped();
}

// A first cue one minute in the past activates no schedule. Without showDate and startTime the old
// planned start stays.
TEST_F(RundownFetchTest, PastFirstCueIsIgnoredAndMissingPlannedStartKeepsTheOldOne)
{
    startRunningShow();
    server.setReply(Reply::withStatus(
        200, "OK",
        rundown({{"scheduledFirstCue", localText(clock.wallNow().addSecs(-60), "yyyy-MM-dd'T'HH:mm:ss")}})));
    ASSERT_TRUE(fetch());
    EXPECT_EQ(model->plannedShowStartTime(), oldPlannedStart);
    EXPECT_FALSE(model->isScheduleActive());
    EXPECT_EQ(model->scheduledStartTime(), std::nullopt);
}

TEST_F(RundownFetchTest, FailedFetchChangesNothing)
{
    startRunningShow();
    // A 401, and a 200 whose body the fetch refuses. After each, the running show must be as it
    // was.
    const QList<Reply> replies = {Reply::withStatus(401, "Unauthorized", rundown()),
                                  Reply::withStatus(200, "OK", R"({"rows":[{"type":"Instart"}]})")};
    for (const Reply &reply : replies) {
        server.setReply(reply);
        EXPECT_FALSE(fetch());
        expectStillRunningUnchanged();
    }
}

TEST_F(RundownFetchTest, ALargeShowIsConvertedWhileTheWindowGoesOn)
{
    // Large enough that converting it on the GUI thread would stop the window for seconds.
    const int cueCount = 100000;
    // Each row carries a speaker list, prompter text and notes, so each conversion does real work.
    QJsonArray rows;
    for (int i = 0; i < cueCount; ++i)
        rows.append(QJsonObject{{"type", "Spreektijd"},
                                {"title", QStringLiteral("Cue %1").arg(i)},
                                {"durationMin", "2"},
                                {"speakers", QJsonArray{QJsonObject{{"name", "Anna"}, {"func", "CEO"}}}},
                                {"prompter", "Goedenavond en welkom."},
                                {"notes", "Licht op de tafel."}});
    const QByteArray body =
        QJsonDocument(QJsonObject{{"showName", "Groot"}, {"rows", rows}}).toJson(QJsonDocument::Compact);

    // A body of this size on a loaded machine may take longer than the fixture's scaled deadline.
    const TimerScaleGuard realTime{1.0};
    // On a thread of its own: sending the show is no work of the GUI thread.
    const LoopbackHttpServerThread showServer(Reply::withStatus(200, "OK", body));
    // With every worker held, a show converted on a worker waits; one converted on the GUI thread would not.
    // The gaps are seen from when the workers are held: holding them waits for each to start.
    std::optional<PoolHold> workers(std::in_place, QThreadPool::globalInstance());
    // Measured from here, after every worker is held.
    const EventLoopGaps gaps;
    // The outer optional is set when the callback runs. The inner one is the download's result.
    std::optional<std::optional<ConvertedRundown>> result;
    downloadDraaiboek(network, showServer.baseUrl(), QStringLiteral("s3cret"), std::nullopt,
                      [&](const std::optional<ConvertedRundown> &rundown) { result = rundown; });
    // All network replies have been handled, yet no result may exist: the conversion must be
    // waiting for a held worker.
    ASSERT_TRUE(waitForRepliesHandled(&network));
    EXPECT_FALSE(result.has_value()) << "the show was converted on the GUI thread";
    // Releasing the workers lets the queued conversion run.
    workers.reset();
    // Seconds of work on a quiet machine, many times that on a loaded one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 180000));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->cues.size(), cueCount);
    // The longest gap between event loop turns stays under the allowed bound, so the GUI thread
    // kept turning during the conversion.
    EXPECT_LT(gaps.longestMs(), EventLoopGaps::allowedMs) << "the conversion held up the GUI thread";
}

TEST_F(RundownFetchTest, PushSendsTheShowAsItIsAndChangesNothing)
{
    Cue talk = makeCue(QStringLiteral("Keynote"), CueType::talk);
    // 90.9 seconds is sent as 1 minute 30 seconds, with the fraction dropped, and the seconds
    // arrive as the string "30".
    talk.duration = 90.9;
    model->setShowName(QStringLiteral("Gala"));
    model->setCues({talk, makeCue(QStringLiteral("Clips"), CueType::playlist)});
    model->setHasUnsavedChanges(false);
    const QList<Cue> before = model->cues();
    // Both a refused and an accepted push send the same request. Only the status decides the
    // callback's value.
    for (const bool accepted : {true, false}) {
        server.setReply(accepted ? Reply::withStatus(200, "OK") : Reply::withStatus(401, "Unauthorized"));
        std::optional<bool> result;
        pushDraaiboekToServer(*model, network, server.baseUrl(), QStringLiteral("s3cret"),
                              [&](bool ok) { result = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        EXPECT_EQ(*result, accepted);
        const LoopbackHttpServer::Request &request = server.requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/draaiboek.php?api=1");
        const QJsonObject document = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(document.value("showName").toString(), QStringLiteral("Gala"));
        const QJsonArray rows = document.value("rows").toArray();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).toObject().value("durationSec").toString(), QStringLiteral("30"));
        // The page's types have no playlist, so a playlist cue is sent as "Overig".
        EXPECT_EQ(rows.at(1).toObject().value("type").toString(), QStringLiteral("Overig"));
    }
    // After both pushes the model keeps its cues, their ids and its saved state.
    EXPECT_EQ(model->cues().size(), before.size());
    EXPECT_EQ(model->cues().first().id, before.first().id);
    EXPECT_FALSE(model->hasUnsavedChanges());
}

} // namespace
