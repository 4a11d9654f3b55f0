// The main window's rundown exchange against a loopback rundown server: the show list without the secret, the
// picked show with it, every way the list falls through to the direct import, the push, and their alerts.
#include "app/RundownServerExchange.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "model/TextFiles.h"
#include "support/EventLoopGaps.h"
#include "support/GuiThreadHandOvers.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackHttpServerThread.h"
#include "support/PoolHold.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using Reply = LoopbackHttpServer::Reply;

namespace {

// The fixture's own secret starts as this value; the exchange reads that copy, and tests compare
// request headers against it.
const QString secret = QStringLiteral("s3cr3t");

// For example rundown("Gala", 2) gives {"showName":"Gala","rows":[{"title":"Cue
// 1","durationMin":"1"},{"title":"Cue 2","durationMin":"1"}]}; keys from extra are added last and
// replace any key of the same name.
QByteArray rundown(const QString &showName, int cues, const QJsonObject &extra = {})
{
    QJsonArray rows;
    for (int i = 0; i < cues; ++i)
        rows.append(QJsonObject{{"title", QStringLiteral("Cue %1").arg(i + 1)}, {"durationMin", "1"}});
    QJsonObject document{{"showName", showName}, {"rows", rows}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        document.insert(it.key(), it.value());
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// The exchange reads url and secret through lambdas at every request, so a test can change either
// between calls and the next request uses the new value.
class RundownServerExchangeTest : public ::testing::Test {
protected:
    struct Alert {
        QString message;
        bool success = false;
    };

    void SetUp() override
    {
        // The model is a raw pointer; TearDown destroys the exchange before deleting it, so the
        // exchange never outlives the model it was given.
        model = new CueListViewModel(settings.settings(), &clock);
        exchange = std::make_unique<RundownServerExchange>(
            RundownServerExchange::Sources{model, [this] { return url; }, [this] { return secret; }});
        QObject::connect(exchange.get(), &RundownServerExchange::alertRequested,
                         [this](const QString &message, bool success) {
                             // Every alert is kept in arrival order, so a test can check both the
                             // count and each message.
                             alerts.append({message, success});
                         });
        QObject::connect(exchange.get(), &RundownServerExchange::cmsPickerRequested, [this] { ++pickers; });
        // Records the syncing flag at each change, so a test can check it rose and fell exactly
        // once.
        QObject::connect(exchange.get(), &RundownServerExchange::isDraaiboekSyncingChanged,
                         [this] { syncingSeen.append(exchange->isDraaiboekSyncing()); });
        // One cue named "Old" shows whether a failed import left the show alone, and gives a push
        // a body to check.
        Cue old;
        old.title = QStringLiteral("Old");
        model->setCues({old});
        // The trailing slash is deliberate: the list request must still go to "/cms.php", with no
        // doubled slash.
        url = server.baseUrl() + QStringLiteral("/");
    }
    void TearDown() override
    {
        exchange.reset();
        delete model;
    }

    bool waitForAlert(int count = 1)
    {
        // Waits for at least count alerts in total, so a second wait within a test passes 2.
        return QTest::qWaitFor([&] { return alerts.size() >= count; }, 10000);
    }
    // Each request as "METHOD target", for example "GET /cms.php?api=1", so the whole sequence is
    // compared in one check.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const LoopbackHttpServer::Request &request : server.requests())
            list.append(request.method + ' ' + request.target);
        return list;
    }

    TempSettings settings;
    SystemEngineClock clock;
    LoopbackHttpServer server;
    CueListViewModel *model = nullptr;
    std::unique_ptr<RundownServerExchange> exchange;
    QString url;
    // The leading :: names the namespace constant, which the member of the same name would
    // otherwise hide.
    QString secret = ::secret;
    QList<Alert> alerts;
    QList<bool> syncingSeen;
    int pickers = 0;
};

} // namespace

TEST_F(RundownServerExchangeTest, ListsWithoutTheSecretThenImportsThePickedShowWithIt)
{
    server.setResponder([](const LoopbackHttpServer::Request &request) {
        if (request.target == "/cms.php?api=1")
            return Reply::withStatus(
                200, "OK",
                R"({"shows":[{"id":"gala & co/1","showName":"Gala","cueCount":2,"updatedAt":"2026-12-13T09:40:12Z"},)"
                R"({"id":7,"showName":"Number"},{"id":"bare"}]})");
        return Reply::withStatus(200, "OK", rundown(QStringLiteral("Gala"), 2));
    });
    // The list is asked for asynchronously, so no request has reached the server yet when the call
    // returns.
    exchange->importDraaiboekFromServer();
    EXPECT_EQ(server.requests().size(), 0) << "returns at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickers == 1; }, 10000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_EQ(server.requests().at(0).target, "/cms.php?api=1") << "one trailing slash removed";
    EXPECT_FALSE(server.requests().at(0).hasHeader("X-Push-Secret"))
        << "the list is asked without the secret";
    EXPECT_TRUE(syncingSeen.isEmpty()) << "no spinner while the list is asked for";
    // Of the three entries, the numeric id 7 is dropped and the two string ids stay.
    ASSERT_EQ(exchange->cmsShowList().size(), 2) << "only string ids";
    // "bare" has no name, count or date, so it gets "Naamloos", 0 cues and no time.
    EXPECT_EQ(exchange->cmsShowList().at(1), (CMSShowEntry{"bare", "Naamloos", 0, std::nullopt}));

    exchange->cmsPickerSelectAction(exchange->cmsShowList().at(0).id);
    EXPECT_TRUE(exchange->isDraaiboekSyncing());
    ASSERT_TRUE(waitForAlert());
    ASSERT_EQ(server.requests().size(), 2);
    // The id is percent-encoded in the query: space as %20, & as %26, / as %2F.
    EXPECT_EQ(server.requests().at(1).target, "/cms.php?api=1&show=gala%20%26%20co%2F1");
    EXPECT_EQ(server.requests().at(1).header("X-Push-Secret"), secret.toUtf8());
    EXPECT_EQ(alerts.at(0).message, QStringLiteral("Show \"Gala\" geïmporteerd — 2 cues aangemaakt."));
    EXPECT_TRUE(alerts.at(0).success);
    EXPECT_FALSE(exchange->isDraaiboekSyncing());
    // The spinner runs only for the show fetch, once on and once off.
    EXPECT_EQ(syncingSeen, (QList<bool>{true, false}));
    EXPECT_EQ(model->showName(), QStringLiteral("Gala"));
    EXPECT_EQ(model->cues().size(), 2);
}

TEST_F(RundownServerExchangeTest, AnUnusableListFallsThroughToTheDirectImport)
{
    // A server that never answers the list is given up after the (scaled) minute: 1.2 s, long enough for
    // the direct import's answer under load.
    const TimerScaleGuard scale(0.02);
    struct Case {
        const char *name;
        Reply list;
    };
    const QList<Case> cases{
        {"401", Reply::withStatus(401, "Unauthorized", R"({"shows":[{"id":"a"}]})")},
        {"403", Reply::withStatus(403, "Forbidden")},
        {"empty list", Reply::withStatus(200, "OK", R"({"shows":[]})")},
        {"an element not an object", Reply::withStatus(200, "OK", R"({"shows":[{"id":"a"},"b"]})")},
        {"not JSON", Reply::withStatus(200, "OK", "<html>cms</html>")},
        {"silent", Reply::none()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        // Drops any connection the previous case left open, such as the silent one, so it cannot
        // hold the next case up.
        server.closeConnections();
        const qsizetype before = server.requests().size();
        // The responder reads c by reference; it is replaced in every pass of the loop, before the
        // case ends.
        server.setResponder([&](const LoopbackHttpServer::Request &request) {
            if (request.target.startsWith("/cms.php"))
                return c.list;
            return Reply::withStatus(200, "OK", rundown(QStringLiteral("Direct"), 3));
        });
        exchange->importDraaiboekFromServer();
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(pickers, 0);
        // Two requests per case: the failed list, then the direct import.
        ASSERT_EQ(server.requests().size(), before + 2);
        const LoopbackHttpServer::Request &direct = server.requests().at(before + 1);
        EXPECT_EQ(direct.target, "/draaiboek.php?api=1");
        EXPECT_EQ(direct.header("X-Push-Secret"), secret.toUtf8());
        EXPECT_EQ(alerts.at(0).message, QStringLiteral("Draaiboek geïmporteerd. 3 cues aangemaakt."));
        EXPECT_TRUE(alerts.at(0).success);
        EXPECT_FALSE(exchange->isDraaiboekSyncing());
    }
}

TEST_F(RundownServerExchangeTest, ReportsEachFailureAndChangesNothing)
{
    url.clear();
    exchange->importDraaiboekFromServer();
    exchange->pushDraaiboekToServer();
    // The empty address is caught before any network work, so both alerts exist without waiting.
    ASSERT_EQ(alerts.size(), 2);
    for (const Alert &alert : alerts) {
        EXPECT_EQ(alert.message, QStringLiteral("Stel eerst een Server URL in bij Cloud Push instellingen."));
        EXPECT_FALSE(alert.success);
    }
    // A short wait shows that no request goes out later either.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty()) << "no request without an address";

    // Blanks pass the guard, but no address comes of them: the direct import fails.
    alerts.clear();
    url = QStringLiteral("   ");
    exchange->importDraaiboekFromServer();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alerts.at(0).message,
              QStringLiteral("Kan draaiboek niet ophalen. Controleer de server URL en of "
                             "cms.php of draaiboek.php is geüpload."));
    EXPECT_FALSE(alerts.at(0).success);

    alerts.clear();
    url = server.baseUrl();
    // Every request now gets 404, so picking any id fails.
    server.setReply(Reply::withStatus(404, "Not Found"));
    exchange->cmsPickerSelectAction(QStringLiteral("gone"));
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alerts.at(0).message, QStringLiteral("Kan show niet ophalen van de server."));
    EXPECT_FALSE(alerts.at(0).success);
    // The failed fetch leaves the single "Old" cue in place.
    EXPECT_EQ(model->cues().size(), 1);
    EXPECT_EQ(model->cues().at(0).title, QStringLiteral("Old"));
    EXPECT_FALSE(exchange->isDraaiboekSyncing());
}

TEST_F(RundownServerExchangeTest, PushesTheShowAndSaysHowTheServerAnswered)
{
    const QList<std::tuple<int, QString, bool>> cases{
        {200,
         QStringLiteral(
             "Draaiboek succesvol naar de server gestuurd. Je kunt het nu bewerken in de webbrowser."),
         true},
        {500, QStringLiteral("Kan draaiboek niet uploaden naar de server. Controleer de server URL."), false},
    };
    // A 200 reports success and a 500 reports failure; in both cases the spinner starts at the
    // press and stops with the alert.
    for (const auto &[status, message, success] : cases) {
        SCOPED_TRACE(status);
        alerts.clear();
        server.setReply(Reply::withStatus(status, "Status"));
        exchange->pushDraaiboekToServer();
        EXPECT_TRUE(exchange->isDraaiboekSyncing());
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(alerts.at(0).message, message);
        EXPECT_EQ(alerts.at(0).success, success);
        EXPECT_FALSE(exchange->isDraaiboekSyncing());
        const LoopbackHttpServer::Request &request = server.requests().last();
        EXPECT_EQ(request.method + ' ' + request.target, "POST /draaiboek.php?api=1");
        EXPECT_EQ(request.header("X-Push-Secret"), secret.toUtf8());
        // The body holds the show's cues, so the fixture's "Old" title appears in it as a JSON
        // string.
        EXPECT_TRUE(request.body.contains("\"Old\""));
    }
}

TEST_F(RundownServerExchangeTest, APickedShowArmsItsStartOnlyWhenItLiesAhead)
{
    // Writes the moment in local time with no offset, the form the tests hand the exchange for
    // scheduledFirstCue.
    const auto localText = [](const QDateTime &moment) {
        return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    };
    const QDateTime past = clock.wallNow().addSecs(-3600);
    server.setReply(Reply::withStatus(
        200, "OK", rundown(QStringLiteral("Past"), 1, {{"scheduledFirstCue", localText(past)}})));
    exchange->cmsPickerSelectAction(QStringLiteral("past"));
    ASSERT_TRUE(waitForAlert(1));
    EXPECT_FALSE(model->isScheduleActive()) << "a start already past is not armed";

    const QDateTime ahead = clock.wallNow().addSecs(3600);
    server.setReply(Reply::withStatus(
        200, "OK", rundown(QStringLiteral("Ahead"), 1, {{"scheduledFirstCue", localText(ahead)}})));
    exchange->cmsPickerSelectAction(QStringLiteral("ahead"));
    ASSERT_TRUE(waitForAlert(2));
    EXPECT_TRUE(model->isScheduleActive());
    ASSERT_TRUE(model->scheduledStartTime());
    // Compared in whole seconds because the text carries no fractions.
    EXPECT_EQ(model->scheduledStartTime()->toSecsSinceEpoch(), ahead.toSecsSinceEpoch());
}

TEST_F(RundownServerExchangeTest, OneListRequestRunsAtATime)
{
    // The list is never answered: it is given up after the (scaled) minute of silence.
    const TimerScaleGuard scale(0.02);
    // The list is never answered, so the exchange waits the scaled minute before it falls through.
    server.setResponder([](const LoopbackHttpServer::Request &request) {
        if (request.target.startsWith("/cms.php"))
            return Reply::none();
        return Reply::withStatus(200, "OK", rundown(QStringLiteral("Direct"), 3));
    });
    exchange->importDraaiboekFromServer();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(exchange->isLoadingShowList());
    // Two more presses while the list is outstanding must make no request of their own.
    exchange->importDraaiboekFromServer();
    exchange->importDraaiboekFromServer();
    QTest::qWait(300);
    EXPECT_EQ(targets(), (QList<QByteArray>{"GET /cms.php?api=1"})) << "the presses wait for the first list";

    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_FALSE(exchange->isLoadingShowList());
    // After the fall-through only one list and one direct import were sent, so the extra presses
    // made nothing.
    EXPECT_EQ(targets(), (QList<QByteArray>{"GET /cms.php?api=1", "GET /draaiboek.php?api=1"}));

    // While the import it fell through to runs, a press waits for that too; afterwards a new list is asked.
    server.setResponder([](const LoopbackHttpServer::Request &request) {
        if (request.target.startsWith("/cms.php"))
            return Reply::withStatus(200, "OK", R"({"shows":[{"id":"a"}]})");
        // The show arrives slowly, which keeps the picked import running while the next presses
        // happen.
        return Reply::dripping(rundown(QStringLiteral("Direct"), 3) + QByteArray(10000, ' '), 20);
    });
    exchange->cmsPickerSelectAction(QStringLiteral("a"));
    ASSERT_TRUE(exchange->isDraaiboekSyncing());
    exchange->importDraaiboekFromServer();
    exchange->pushDraaiboekToServer();
    // The second alert of the test is the one from this picked import.
    ASSERT_TRUE(waitForAlert(2));
    // The list, the first direct import and this show fetch: the import and push pressed during
    // the fetch sent nothing.
    EXPECT_EQ(server.requests().size(), 3) << "no list and no push while the import runs";
    // Once the import is done, a press asks for the list again and this time the picker opens.
    exchange->importDraaiboekFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickers == 1; }, 10000));
}

TEST_F(RundownServerExchangeTest, AListOrShowBeyondItsSizeOrDeadlineEndsWithTheAlertAndNoSpinner)
{
    // The minute of silence runs in 1.2 s and the deadline in 2.4 s; the drip is never silent for long.
    const TimerScaleGuard scale(0.02);
    const qint64 socketSlackBytes = LoopbackHttpServer::socketSlackBytes;
    // The endless reply may send three times the document limit, more than a reader should take.
    const qint64 cap = 3 * documentMaxBytes;
    struct Case {
        const char *name;
        Reply reply;
    };
    const QList<Case> cases{
        {"sends without end", Reply::endless(cap)},
        {"drips", Reply::dripping(QByteArray(R"({"shows":[{"id":"a"}]})") + QByteArray(10000, ' '), 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list falls through to the direct import.
        alerts.clear();
        server.closeConnections();
        server.setResponder([&](const LoopbackHttpServer::Request &request) {
            if (request.target.startsWith("/cms.php"))
                return c.reply;
            return Reply::withStatus(200, "OK", rundown(QStringLiteral("Direct"), 3));
        });
        qint64 sentBefore = server.bodyBytesSent();
        exchange->importDraaiboekFromServer();
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(pickers, 0);
        EXPECT_EQ(alerts.at(0).message, QStringLiteral("Draaiboek geïmporteerd. 3 cues aangemaakt."));
        // The bytes sent stay under the limit plus the socket's slack, so reading stopped near the
        // limit.
        EXPECT_LT(server.bodyBytesSent() - sentBefore, documentMaxBytes + socketSlackBytes);

        // A picked show fails with its alert, and the spinner stops.
        alerts.clear();
        server.closeConnections();
        server.setReply(c.reply);
        sentBefore = server.bodyBytesSent();
        exchange->cmsPickerSelectAction(QStringLiteral("a"));
        EXPECT_TRUE(exchange->isDraaiboekSyncing());
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(alerts.at(0).message, QStringLiteral("Kan show niet ophalen van de server."));
        EXPECT_FALSE(alerts.at(0).success);
        EXPECT_FALSE(exchange->isDraaiboekSyncing());
        // The name still comes from the earlier direct import, so the failed pick changed nothing.
        EXPECT_EQ(model->showName(), QStringLiteral("Direct"));
        EXPECT_LT(server.bodyBytesSent() - sentBefore, documentMaxBytes + socketSlackBytes);
    }
}

TEST_F(RundownServerExchangeTest, ALongListOfShowsIsReadWhileTheWindowGoesOn)
{
    // Long enough that parsing it on the GUI thread would stop the window for seconds.
    const int showCount = 300000;
    QJsonArray shows;
    for (int i = 0; i < showCount; ++i)
        shows.append(QJsonObject{{"id", QString::number(i)},
                                 {"showName", QStringLiteral("Show %1").arg(i)},
                                 {"cueCount", 12},
                                 {"updatedAt", "2026-12-13T09:40:12Z"}});
    const QByteArray body = QJsonDocument(QJsonObject{{"shows", shows}}).toJson(QJsonDocument::Compact);

    // On a thread of its own: sending the list is no work of the GUI thread.
    const LoopbackHttpServerThread listServer(Reply::withStatus(200, "OK", body));
    url = listServer.baseUrl() + QStringLiteral("/");
    // With every worker held, a list parsed on a worker waits; one parsed on the GUI thread would not. The
    // gaps are seen from when the workers are held: holding them waits for each to start.
    std::optional<PoolHold> workers(std::in_place, QThreadPool::globalInstance());
    const EventLoopGaps gaps;
    exchange->importDraaiboekFromServer();
    // With the replies handled but the workers held, no picker yet means the parsing is waiting on
    // a worker.
    ASSERT_TRUE(waitForRepliesHandled(exchange.get()));
    EXPECT_EQ(pickers, 0) << "the list was parsed on the GUI thread";
    workers.reset();
    // Seconds of work on a quiet machine, many times that on a loaded one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickers == 1; }, 180000));
    ASSERT_EQ(exchange->cmsShowList().size(), showCount);
    EXPECT_EQ(exchange->cmsShowList().last().id, QString::number(showCount - 1));
    // The GUI event loop never stalled longer than allowed while the list was read.
    EXPECT_LT(gaps.longestMs(), EventLoopGaps::allowedMs) << "parsing the list held up the GUI thread";
}
