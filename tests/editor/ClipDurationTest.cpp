// The clip durations' arithmetic: the minutes and seconds of the row, their setters, rounding and the total
// line's text.
#include "views/editor/ClipDuration.h"
#include "views/editor/EditorControls.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Minutes truncate toward zero, and seconds are the remainder with the same sign. For example,
// 125.7 reads as 2 and 5, and -65 as -1 and -5. NaN and infinity read as 0 and 0.
TEST(ClipDurationTest, MinutesAndSecondsReadAndWriteWithoutClampingOrCarry)
{
    const struct {
        double duration;
        qint64 minutes;
        qint64 seconds;
    } reads[] = {
        {0, 0, 0},
        {125.7, 2, 5},
        {195, 3, 15},
        {59.99, 0, 59},
        {-5, 0, -5},
        {-65, -1, -5},
        {3725, 62, 5},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
        {1e300, 150119987579016, 32},
    };
    for (const auto &row : reads) {
        EXPECT_EQ(ClipDuration::minutes(row.duration), row.minutes) << row.duration;
        EXPECT_EQ(ClipDuration::seconds(row.duration), row.seconds) << row.duration;
    }

    // Typing into one field keeps the other field's whole value and drops the fraction. For
    // example, 125.7 with 3 minutes gives 3·60+5=185, and 125.7 with 75 seconds gives 2·60+75=195.
    const struct {
        double duration;
        bool minutesField;
        qint64 typed;
        double stored;
    } writes[] = {
        {125.7, true, 3, 185},   // the fraction is dropped
        {125.7, false, 75, 195}, // shows as 3 and 15 on the next read
        {0, false, -5, -5},      // negative numbers are stored as typed
        {0, true, -2, -120},
        {3725, true, 0, 5},
        {12, false, 0, 0},
        // No typed number overflows: the arithmetic is done in floating point.
        {0, true, std::numeric_limits<qint64>::max(), double(std::numeric_limits<qint64>::max()) * 60.0},
    };
    for (const auto &row : writes) {
        const double stored = row.minutesField ? ClipDuration::withMinutes(row.duration, row.typed)
                                               : ClipDuration::withSeconds(row.duration, row.typed);
        EXPECT_DOUBLE_EQ(stored, row.stored) << row.duration << " " << row.typed;
    }
    // 195 from the seconds write reads back as 3 and 15, since the setter does not carry.
    EXPECT_EQ(ClipDuration::minutes(195), 3);
    EXPECT_EQ(ClipDuration::seconds(195), 15);
}

// Halves round away from zero, so 12.5 gives 13 and -12.5 gives -13. A duration counts as usable
// only when it is above 0 and below 1e7: 9999999 passes, while 1e7, NaN and infinity fail.
TEST(ClipDurationTest, MeasuredAndServedDurationsRoundHalfAwayFromZeroAndCountOnlyWhenUsable)
{
    const struct {
        double seconds;
        double rounded;
    } rounding[] = {{12.4, 12}, {12.49, 12}, {12.5, 13}, {29.6, 30}, {-12.5, -13}, {0.5, 1}};
    for (const auto &row : rounding)
        EXPECT_EQ(roundedSeconds(row.seconds), row.rounded) << row.seconds;

    for (const double usable : {0.1, 12.5, 9999999.0})
        EXPECT_TRUE(isUsableDuration(usable)) << usable;
    for (const double unusable :
         {0.0, -1.0, 1e7, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(isUsableDuration(unusable)) << unusable;
}

// Clips are summed first and then truncated. 59.9+0.6=60.5 shows as 01:00, and 30+29.9=59.9 shows
// as 00:59. A negative total puts the sign on each part, as in -1:-5 and 00:-30. A NaN in any
// clip, infinity, or 1e19 shows as 00:00.
TEST(ClipDurationTest, TotalTextSumsTheClipsAndTruncatesToWholeSeconds)
{
    const auto clipsOf = [](const QList<double> &durations) {
        QList<MediaItem> clips;
        for (const double duration : durations) {
            MediaItem clip;
            clip.duration = duration;
            clips.append(clip);
        }
        return clips;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        QList<double> durations;
        const char *text;
    } table[] = {
        {{59.9, 0.6}, "01:00"}, {{30, 29.9}, "00:59"}, {{3725}, "62:05"},     {{}, "00:00"},
        {{0, 0}, "00:00"},      {{0.9}, "00:00"},      {{43}, "00:43"},       {{-65}, "-1:-5"},
        {{-30}, "00:-30"},      {{12, nan}, "00:00"},  {{infinity}, "00:00"}, {{1e19}, "00:00"},
    };
    for (const auto &row : table)
        EXPECT_EQ(ClipDuration::totalText(clipsOf(row.durations)), QString::fromLatin1(row.text)) << row.text;
}

} // namespace
