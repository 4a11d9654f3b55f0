#include "model/RateLimitedLog.h"
#include "support/StdoutCapture.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(RateLimitedLogTest, WritesTheFirstLinesOfEachKindThenOneCountPerInterval)
{
    StdoutCapture capture;
    // The intervals end when this clock says so, whatever the time on the wall; the log's timer only wakes it
    // to look.
    qint64 nowMs = 0;
    const int intervalMs = 50;
    // Proof that the log's timer has had its turn since the last line: a timer started after it with a
    // longer interval has fired.
    const auto waitForTheLogToLook = [&] {
        bool fired = false;
        QTimer::singleShot(3 * intervalMs, [&] { fired = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }));
    };
    {
        RateLimitedLog log(3, intervalMs, [&] { return nowMs; });
        for (int i = 0; i < 100; ++i) {
            log.log(QStringLiteral("Peer: Heartbeat"));
            log.log(QStringLiteral("Peer: Unknown: %1").arg(i), QStringLiteral("Peer: Unknown"));
        }
        // Each kind has its own lines; the counts wait for the end of the interval, by the clock.
        EXPECT_EQ(capture.lines(), QStringList({"Peer: Heartbeat", "Peer: Unknown: 0", "Peer: Heartbeat",
                                                "Peer: Unknown: 1", "Peer: Heartbeat", "Peer: Unknown: 2"}));
        nowMs += intervalMs - 1;
        ASSERT_NO_FATAL_FAILURE(waitForTheLogToLook());
        EXPECT_EQ(capture.lines().size(), 6);
        nowMs += 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.lines().size() == 8; }));
        EXPECT_EQ(capture.lines().mid(6),
                  QStringList({"Peer: Heartbeat … 97 more like this", "Peer: Unknown … 97 more like this"}));

        // A new interval starts afresh at its first line; a kind that stayed within its lines gets no count.
        nowMs += 10 * intervalMs;
        for (int i = 0; i < 4; ++i)
            log.log(QStringLiteral("Peer: Unknown: again %1").arg(i), QStringLiteral("Peer: Unknown"));
        log.log(QStringLiteral("Peer: Heartbeat"));
        ASSERT_NO_FATAL_FAILURE(waitForTheLogToLook());
        EXPECT_EQ(capture.lines().size(), 12);
        nowMs += intervalMs;
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.lines().size() == 13; }));
        EXPECT_EQ(capture.lines().mid(8),
                  QStringList({"Peer: Unknown: again 0", "Peer: Unknown: again 1", "Peer: Unknown: again 2",
                               "Peer: Heartbeat", "Peer: Unknown … 1 more like this"}));

        // What is held back when the log goes is written then.
        for (int i = 0; i < 5; ++i)
            log.log(QStringLiteral("Peer: Heartbeat"));
    }
    EXPECT_EQ(capture.lines().mid(13), QStringList({"Peer: Heartbeat", "Peer: Heartbeat", "Peer: Heartbeat",
                                                    "Peer: Heartbeat … 2 more like this"}));
}
