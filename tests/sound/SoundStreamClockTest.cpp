// A stream's clock against the sound server's reports: what it says has been heard, at an output that holds
// nothing, a little or a lot, through a cork, a restart and a hang.
#include "sound/SoundStreamClock.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 ms = 1000;

SoundStreamClock::ServerReport report(qint64 readUs, bool playing, qint64 sinkLatencyUs,
                                      qint64 ageUs = 10 * ms, qint64 transportUs = 1 * ms)
{
    SoundStreamClock::ServerReport made;
    made.readUs = readUs;
    made.playing = playing;
    made.ageUs = ageUs;
    made.transportUs = transportUs;
    made.sinkLatencyUs = sinkLatencyUs;
    return made;
}

} // namespace

TEST(SoundStreamClockTest, FollowsWhatTheServersOutputHasPlayed)
{
    struct Case {
        const char *name;
        // The clock's time before the report (run on by itself), and where the followed stream joined.
        qint64 heardBeforeUs;
        qint64 joinWrittenUs;
        qint64 joinServerUs;
        SoundStreamClock::ServerReport report;
        bool corked;
        qint64 writtenUs;
        qint64 expectedUs;
    };
    const Case cases[] = {
        {"playing, the output holds nothing", 0, 0, 0, report(400 * ms, true, 0), false, 5000 * ms, 411 * ms},
        {"playing, the output holds 15 ms", 0, 0, 0, report(400 * ms, true, 15 * ms), false, 5000 * ms,
         396 * ms},
        {"playing, the output holds 200 ms", 0, 0, 0, report(400 * ms, true, 200 * ms), false, 5000 * ms,
         211 * ms},
        {"at the start, nothing has reached the ear yet", 0, 0, 0, report(100 * ms, true, 200 * ms), false,
         5000 * ms, 0},
        {"corked: the output gave back what it held", 0, 0, 0, report(400 * ms, false, 200 * ms), true,
         5000 * ms, 400 * ms},
        {"run dry: what the output held has been heard by now", 0, 0, 0, report(400 * ms, false, 15 * ms),
         false, 5000 * ms, 386 * ms},
        {"a stream made again after a restart counts on from the writer's time", 2000 * ms, 2500 * ms, 0,
         report(100 * ms, true, 15 * ms, 0, 0), false, 5000 * ms, 2585 * ms},
        {"after a hang, what the server still held is heard first", 1500 * ms, 1600 * ms, 800 * ms,
         report(700 * ms, true, 0, 0, 0), false, 5000 * ms, 1500 * ms},
        {"after a hang, then on with what the server plays", 1500 * ms, 1600 * ms, 800 * ms,
         report(750 * ms, true, 0, 0, 0), false, 5000 * ms, 1550 * ms},
        {"never past what was written", 0, 0, 0, report(400 * ms, true, 0), false, 300 * ms, 300 * ms},
        {"never back", 1000 * ms, 0, 0, report(500 * ms, true, 15 * ms), false, 5000 * ms, 1000 * ms},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SoundStreamClock clock(0);
        qint64 nowNs = test.heardBeforeUs * 1000;
        clock.runOn(nowNs, test.writtenUs);
        ASSERT_EQ(clock.heardUs(), test.heardBeforeUs);
        clock.join(test.joinWrittenUs, test.joinServerUs);
        nowNs += 1000000;
        EXPECT_EQ(clock.follow(test.report, test.corked, nowNs, test.writtenUs), test.expectedUs);
        EXPECT_EQ(clock.heardUs(), test.expectedUs);
    }
}

// Nothing hears the stream (no server, or one that hangs): the clock runs on at real-time pace from its last
// reading, as far as anything was written; a clock that stood counts on from where it stood.
TEST(SoundStreamClockTest, RunsOnByItselfAsFarAsWasWritten)
{
    SoundStreamClock clock(1000000000);
    EXPECT_EQ(clock.runOn(1030000000, 1000 * ms), 30 * ms);
    EXPECT_EQ(clock.stand(1500000000), 30 * ms);
    EXPECT_EQ(clock.runOn(1520000000, 1000 * ms), 50 * ms);
    EXPECT_EQ(clock.runOn(3000000000, 1000 * ms), 1000 * ms);
    // Held at what was written, it does not make up that time once more is written.
    EXPECT_EQ(clock.runOn(3100000000, 1200 * ms), 1100 * ms);
}
