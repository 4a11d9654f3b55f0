/*
 * Runs the update checker against local HTTP servers: FeedServer answers every GET with one fixed
 * JSON body, and LoopbackHttpServer serves the endless and dripping replies. Each test points the
 * updateFeedURL setting at a server, builds an UpdateManager with a current version and Seams
 * whose callbacks only record what would be opened, offered or told, then waits for checkFinished.
 * The cases cover the version rule, one check at a time, quiet background failures, the delayed
 * start-up check, literal notes, and the size and time limits.
 */
#include "app/UpdateManager.h"
#include "ModalAnswerer.h"
#include "support/LoopbackHttpServer.h"
#include "support/RenderedText.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Answers every GET with one fixed body and counts the requests.
class FeedServer : public QObject {
public:
    // Listens on a free localhost port. Each connection gathers bytes until the blank line that
    // ends the headers, then gets a 200 reply with a Content-Length and is closed.
    explicit FeedServer(QByteArray body) : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Headers may arrive in several reads, so the bytes are gathered in one
                    // buffer. A request body is never waited for.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // Counts complete request headers, which the tests read as the number of GETs
                    // the checker made.
                    ++requests;
                    m_request.clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself after the peer disconnects, so the server keeps no
                // finished connections.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // serverPort gives the port that listen picked.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/feed.json").arg(m_server.serverPort()); }
    int requests = 0;

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
};
} // namespace

class UpdateManagerTest : public ::testing::Test {
protected:
    // openUrl records the URL and reports success. askToOpen records the version and answers yes,
    // so an offered update goes straight on to openUrl. tell records only the detail text.
    UpdateManager::Seams recordingSeams()
    {
        UpdateManager::Seams seams;
        seams.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return true;
        };
        seams.askToOpen = [this](const QString &version, const QString &) {
            offered.append(version);
            return true;
        };
        seams.tell = [this](UpdateManager::Outcome, const QString &detail) { told.append(detail); };
        return seams;
    }

    TempSettings settings;
    QList<QUrl> opened;
    QStringList offered;
    QStringList told;
};

TEST_F(UpdateManagerTest, ChecksTheFeedAndOnlyOffersANewerVersion)
{
    struct Case {
        const char *name;
        QByteArray body;
        UpdateManager::Outcome outcome;
        bool offered;
    };
    // Against current version 1.2.0, 1.10.0 is newer because parts compare as numbers. A non-web
    // URL fails even with a newer version, and a body that is not JSON fails too.
    const Case cases[] = {
        {"newer", R"({"version": "1.10.0", "url": "https://example.org/lumastage", "notes": "n"})",
         UpdateManager::Outcome::newer, true},
        {"same", R"({"version": "1.2.0", "url": "https://example.org/lumastage"})",
         UpdateManager::Outcome::upToDate, false},
        {"older", R"({"version": "1.1.9", "url": "https://example.org/lumastage"})",
         UpdateManager::Outcome::upToDate, false},
        {"page that is not a web page", R"({"version": "9.0", "url": "file:///bin/sh"})",
         UpdateManager::Outcome::failed, false},
        {"not json", "<html>", UpdateManager::Outcome::failed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        offered.clear();
        FeedServer feed(c.body);
        settings.settings()->setValue(QStringLiteral("updateFeedURL"), feed.url());
        UpdateManager manager(settings.settings(), QStringLiteral("1.2.0"), recordingSeams());
        ASSERT_TRUE(manager.canCheckForUpdates());
        QSignalSpy finished(&manager, &UpdateManager::checkFinished);
        manager.checkForUpdates();
        // While a check runs, canCheckForUpdates is false. It turns true again once checkFinished
        // has fired.
        EXPECT_FALSE(manager.canCheckForUpdates()) << "no second check while one runs";
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.first().first().value<UpdateManager::Outcome>(), c.outcome);
        EXPECT_TRUE(manager.canCheckForUpdates());
        EXPECT_EQ(feed.requests, 1);
        EXPECT_EQ(!offered.isEmpty(), c.offered);
        // opened holds the feed's URL only in the cases where an update was offered.
        EXPECT_EQ(opened, c.offered ? QList<QUrl>{QUrl(QStringLiteral("https://example.org/lumastage"))}
                                    : QList<QUrl>{});
    }
}

TEST_F(UpdateManagerTest, AnUnreachableFeedFailsAndTellsOnlyWhenAsked)
{
    QTcpServer closed;
    // The port comes from a listener that is then closed, so connecting to it is refused.
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    settings.settings()->setValue(QStringLiteral("updateFeedURL"),
                                  QStringLiteral("http://127.0.0.1:%1/").arg(port));
    UpdateManager manager(settings.settings(), QStringLiteral("1.0"), recordingSeams());
    for (auto trigger : {UpdateManager::Trigger::background, UpdateManager::Trigger::user}) {
        QSignalSpy finished(&manager, &UpdateManager::checkFinished);
        manager.checkForUpdates(trigger);
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(finished.first().first().value<UpdateManager::Outcome>(), UpdateManager::Outcome::failed);
    }
    // Both triggers fail, but only the user trigger calls tell.
    EXPECT_EQ(told.size(), 1) << "a background check fails quietly";
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateManagerTest, BackgroundCheckRunsOnceAfterTheDelayAndNotWithoutAFeed)
{
    // Timers run at 1% of their length, so the start-up delay passes quickly.
    TimerScaleGuard fast(0.01);
    FeedServer feed(R"({"version": "2.0", "url": "https://example.org/"})");
    {
        // With an empty feed URL no check is possible, and even an explicit check makes no request
        // within 100 ms.
        settings.settings()->setValue(QStringLiteral("updateFeedURL"), QString());
        UpdateManager manager(settings.settings(), QStringLiteral("1.0"), recordingSeams());
        EXPECT_FALSE(manager.canCheckForUpdates());
        manager.checkForUpdates();
        QTest::qWait(100);
        EXPECT_EQ(feed.requests, 0);
    }
    settings.settings()->setValue(QStringLiteral("updateFeedURL"), feed.url());
    UpdateManager manager(settings.settings(), QStringLiteral("1.0"), recordingSeams());
    // Building the manager makes no request at once. Its background check starts by itself after
    // the delay.
    EXPECT_EQ(feed.requests, 0);
    QSignalSpy finished(&manager, &UpdateManager::checkFinished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(feed.requests, 1);
    // The background check offered the feed's 2.0 through askToOpen.
    EXPECT_EQ(offered, QStringList{QStringLiteral("2.0")});
}

TEST_F(UpdateManagerTest, TheOfferShowsTheFeedsNotesLiterally)
{
    const MarkupTexts markup;
    for (const QString &notes : markup.all()) {
        SCOPED_TRACE(notes.toStdString());
        const QJsonObject entry{
            {"version", "2.0"}, {"url", "https://example.org/lumastage"}, {"notes", notes}};
        FeedServer feed(QJsonDocument(entry).toJson());
        settings.settings()->setValue(QStringLiteral("updateFeedURL"), feed.url());
        // The program's own question box, answered by the test.
        UpdateManager::Seams seams = recordingSeams();
        // With askToOpen null the manager shows its own dialog. ModalAnswerer presses Close on it
        // and records the texts the dialog rendered.
        seams.askToOpen = nullptr;
        UpdateManager manager(settings.settings(), QStringLiteral("1.0"), seams);
        ModalAnswerer answers({QStringLiteral("Close")});
        QSignalSpy finished(&manager, &UpdateManager::checkFinished);
        manager.checkForUpdates();
        ASSERT_TRUE(finished.wait(5000));
        ASSERT_EQ(answers.renderedTexts().size(), 1);
        EXPECT_EQ(answers.renderedTexts().first(), QStringLiteral("Lumastage 2.0|") + notes);
        // Close declines the offer, so no URL is opened.
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(UpdateManagerTest, AFeedBeyondItsSizeOrDeadlineFailsAndSaysWhy)
{
    using Reply = LoopbackHttpServer::Reply;
    struct Case {
        const char *name;
        Reply reply;
        // The size bound must be reached within the real time limits: scaled down they would race a loaded
        // machine to it. The drip is meant to outlast them, so its case runs them 100 times faster (15 s of
        // silence in 150 ms, the deadline in 300 ms).
        double timerScale;
        QString reason;
    };
    // The 16 MB endless reply crosses the 64 KB bound under real timers. The dripping feed runs at
    // 0.01 scale so that it outlasts the silence limit and the deadline.
    const QList<Case> cases{
        {"sends without end", Reply::endless(16 * 1024 * 1024), 1.0,
         QStringLiteral("The reply is larger than 64 KB.")},
        {"drips a feed",
         Reply::dripping(R"({"version": "9.0", "url": "https://example.org/"})" + QByteArray(2000, ' '), 20),
         0.01, QStringLiteral("The request timed out.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimerScaleGuard scale(c.timerScale);
        told.clear();
        LoopbackHttpServer feed;
        feed.setReply(c.reply);
        settings.settings()->setValue(QStringLiteral("updateFeedURL"),
                                      feed.baseUrl() + QStringLiteral("/feed"));
        UpdateManager manager(settings.settings(), QStringLiteral("1.0"), recordingSeams());
        QSignalSpy finished(&manager, &UpdateManager::checkFinished);
        manager.checkForUpdates(UpdateManager::Trigger::user);
        // Polls for up to 10 s, since the endless case runs under unscaled timers.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        EXPECT_EQ(finished.first().first().value<UpdateManager::Outcome>(), UpdateManager::Outcome::failed);
        // A user-triggered failure is told once, with the fixed prefix followed by the reason.
        EXPECT_EQ(told, QStringList{QStringLiteral("Controleren op updates mislukt: ") + c.reason});
        EXPECT_TRUE(manager.canCheckForUpdates()) << "a new check may start";
        EXPECT_TRUE(offered.isEmpty());
    }
}

TEST(UpdateManagerVersionTest, ComparesNumberByNumber)
{
    // isNewer compares part by part as numbers, so 1.10 is newer than 1.9. An extra zero part
    // (1.0.0 against 1.0), a suffixed version like 2.0-beta and an empty string are all not newer.
    EXPECT_TRUE(UpdateManager::isNewer(QStringLiteral("1.10"), QStringLiteral("1.9")));
    EXPECT_TRUE(UpdateManager::isNewer(QStringLiteral("0.2.0"), QStringLiteral("0.1.0")));
    EXPECT_FALSE(UpdateManager::isNewer(QStringLiteral("1.0.0"), QStringLiteral("1.0")));
    EXPECT_FALSE(UpdateManager::isNewer(QStringLiteral("2.0-beta"), QStringLiteral("1.0")));
    EXPECT_FALSE(UpdateManager::isNewer(QStringLiteral(""), QStringLiteral("1.0")));
}
