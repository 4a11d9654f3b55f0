#include "model/RateLimitedLog.h"
#include "support/StdoutCapture.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(RateLimitedLogTest, WritesTheFirstLinesOfEachKindThenOneCountPerInterval)
{
    StdoutCapture capture;
    const int intervalMs = 200;
    {
        RateLimitedLog log(3, intervalMs);
        for (int i = 0; i < 100; ++i) {
            log.log(QStringLiteral("Peer: Heartbeat"));
            log.log(QStringLiteral("Peer: Unknown: %1").arg(i), QStringLiteral("Peer: Unknown"));
        }
        // Each kind has its own lines; the counts wait for the end of the interval.
        EXPECT_EQ(capture.lines(), QStringList({"Peer: Heartbeat", "Peer: Unknown: 0", "Peer: Heartbeat",
                                                "Peer: Unknown: 1", "Peer: Heartbeat", "Peer: Unknown: 2"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.lines().size() == 8; }, 5 * intervalMs));
        EXPECT_EQ(capture.lines().mid(6),
                  QStringList({"Peer: Heartbeat … 97 more like this", "Peer: Unknown … 97 more like this"}));

        // A new interval starts afresh; a kind that stayed within its lines gets no count.
        for (int i = 0; i < 4; ++i)
            log.log(QStringLiteral("Peer: Unknown: again %1").arg(i), QStringLiteral("Peer: Unknown"));
        log.log(QStringLiteral("Peer: Heartbeat"));
        QTest::qWait(2 * intervalMs);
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
