// Reading a reply whole within its size bound and total deadline, against a loopback server that answers
// normally, announces or sends a body without end, drips it, or stays silent.
#include "model/BoundedReply.h"
#include "model/TimerScale.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackHttpServerThread.h"
#include "support/ResidentMemory.h"
#include "support/TimerScaleGuard.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using Reply = LoopbackHttpServer::Reply;
using Outcome = BoundedReply::Outcome;

namespace {

// Size bound for every read, 1024 * 1024 bytes; the expected error texts for it read 1 MB.
constexpr qint64 maxBytes = 1024 * 1024;
constexpr qint64 socketSlackBytes = LoopbackHttpServer::socketSlackBytes;
// Total deadline for one read. It is longer than silenceMs, so a server that says nothing is cut
// by the transfer timeout, giving failed, while a dripping one runs into this deadline, giving
// timedOut.
constexpr int deadlineMs = 800;
constexpr int silenceMs = 400;

class BoundedReplyTest : public ::testing::Test {
protected:
    QNetworkReply *get() { return get(server.baseUrl()); }
    QNetworkReply *get(const QString &baseUrl)
    {
        QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/feed")));
        // The network layer aborts the request once no data has moved for this long, after scaling
        // by scaledMs.
        request.setTransferTimeout(scaledMs(silenceMs));
        return network.get(request);
    }

    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

} // namespace

TEST_F(BoundedReplyTest, TakesAWholeAnswerAndStopsAtEachBound)
{
    const QByteArray fits(maxBytes, 'x');
    // Eight times the bound plus the socket slack: used as the length of the endless replies and,
    // in one case, announced as Content-Length.
    const qint64 endlessCap = 8 * maxBytes + socketSlackBytes;
    struct Case {
        const char *name;
        Reply reply;
        Outcome outcome;
        std::optional<int> status;
        QString errorText;
    };
    const QList<Case> cases{
        {"exactly the bound", Reply::withStatus(200, "OK", fits), Outcome::answered, 200, {}},
        {"an error status is an answer",
         Reply::withStatus(404, "Not Found", "gone"),
         Outcome::answered,
         404,
         {}},
        {"one byte past the bound", Reply::withStatus(200, "OK", fits + 'x'), Outcome::tooLarge, 200,
         BoundedReply::tooLargeText(maxBytes)},
        {"announces more", Reply::endless(endlessCap, {{"Content-Length", QByteArray::number(endlessCap)}}),
         Outcome::tooLarge, 200, QStringLiteral("The reply is larger than 1 MB.")},
        {"sends without end", Reply::endless(endlessCap), Outcome::tooLarge, 200,
         QStringLiteral("The reply is larger than 1 MB.")},
        {"drips", Reply::dripping(QByteArray(100000, 'x'), 20), Outcome::timedOut, 200,
         QStringLiteral("The request timed out.")},
        {"silent", Reply::none(), Outcome::failed, std::nullopt, QStringLiteral("The request timed out.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Closed before each case, so every case starts on a new connection.
        server.closeConnections();
        server.setReply(c.reply);
        // The server's byte count runs over all cases, so each case measures only its own
        // difference.
        const qint64 sentBefore = server.bodyBytesSent();
        QList<BoundedReply::Result> results;
        QElapsedTimer elapsed;
        elapsed.start();
        BoundedReply::read(get(), {maxBytes, deadlineMs}, nullptr,
                           [&](const BoundedReply::Result &result) { results.append(result); });
        EXPECT_TRUE(results.isEmpty()) << "completes later, never inside the call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !results.isEmpty(); }, 10000));
        const qint64 tookMs = elapsed.elapsed();
        // A short extra wait, so a second call of the callback would be seen by the next check.
        QTest::qWait(50);
        ASSERT_EQ(results.size(), 1) << "completes once";
        const BoundedReply::Result &result = results.first();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.httpStatus, c.status);
        if (c.outcome == Outcome::answered)
            EXPECT_EQ(result.body, c.reply.body);
        else
            EXPECT_EQ(result.errorText, c.errorText);
        // A 404 counts as answered but is not ok; only answered with status 200 is.
        EXPECT_EQ(result.isOk(), c.outcome == Outcome::answered && c.status == 200);
        if (c.outcome == Outcome::timedOut)
            EXPECT_GE(tookMs, deadlineMs * 9 / 10)
                << "not before the deadline (a coarse timer's slack aside)";
        EXPECT_LT(server.bodyBytesSent() - sentBefore, maxBytes + socketSlackBytes)
            << "the client stopped taking the body at the bound";
    }
}

TEST_F(BoundedReplyTest, NothingIsCalledForAContextThatIsGone)
{
    server.setReply(Reply::withStatus(200, "OK", "late"));
    // Destroyed before the reply finishes, so read must drop the callback while still handling and
    // deleting the reply.
    auto context = std::make_unique<QObject>();
    int calls = 0;
    QNetworkReply *reply = get();
    // The reply is deleted once it has been handled: then the call would have been made.
    QPointer<QNetworkReply> handled(reply);
    BoundedReply::read(reply, {maxBytes, deadlineMs}, context.get(),
                       [&](const BoundedReply::Result &) { ++calls; });
    context.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.isNull(); }, 10000));
    // The request did reach the server, so the missing call comes from the context being gone, not
    // from a missing answer.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(calls, 0);
}

// The network layer reads on a thread of its own: while the GUI thread is busy (a large show being opened),
// an endless reply must not pile up there.
TEST_F(BoundedReplyTest, AnEndlessReplyStaysWithinItsBoundWhileTheGuiThreadIsBusy)
{
    // The GUI thread sleeps this long without running its event loop.
    constexpr int busyMs = 3000;
    // The server answers a moment after the request came, when the GUI thread is sure to be busy.
    std::atomic<bool> requested = false;
    LoopbackHttpServerThread endless([&](const LoopbackHttpServer::Request &) {
        requested = true;
        // The delay makes the endless body start only after the GUI thread has gone to sleep
        // below.
        QThread::msleep(500);
        return Reply::endless(std::numeric_limits<qint64>::max());
    });
    std::optional<BoundedReply::Result> result;
    // A 60 s deadline, so only the size bound can end this read.
    BoundedReply::read(get(endless.baseUrl()), {maxBytes, 60000}, nullptr,
                       [&](const BoundedReply::Result &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested.load(); }, 10000));
    // Nothing can have completed yet, since the server is still sleeping before it answers.
    ASSERT_FALSE(result.has_value());

    const qint64 residentBefore = residentBytes();
    QThread::msleep(busyMs);
    // Measures resident memory before and after the busy spell; reading on the network thread must
    // not keep buffering past the bound.
    const qint64 grownBytes = residentBytes() - residentBefore;
    EXPECT_LT(grownBytes, 64 * 1024 * 1024) << "grew by " << grownBytes / (1024 * 1024)
                                            << " MB with a bound of " << maxBytes / (1024 * 1024) << " MB";

    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    EXPECT_EQ(result->outcome, Outcome::tooLarge);
}
