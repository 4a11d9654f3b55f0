/*
 * Pushes extreme numbers and dates through the RecordValues rules, then through ShowFile's writer
 * and reader in both key orders, checking that they read back equal. It also checks that a writer
 * given values that skipped the rules still produces a file that opens, and that the reader does
 * not take numbers or dates it could not write again. One show with one cue and one clip carries
 * each value to every number and date field at once.
 */
#include "model/RecordValues.h"
#include "model/ShowFile.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double largest = std::numeric_limits<double>::max();

// Builds a UTC date-time; hour, minute and second default to midnight.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// A show with one cue and one clip whose numbers and dates are set by the test.
ShowFile showWith(double number, const QDateTime &date)
{
    // Each number field gets the same number and each date field the same date, so one check
    // covers every writer path.
    ShowFile show;
    show.showName = QStringLiteral("Extremes");
    show.createdAt = date;
    show.modifiedAt = date;
    show.showStartTime = date;
    show.plannedShowStartTime = date;
    Cue cue;
    cue.duration = number;
    cue.countdownOverlay = number;
    cue.scheduledStartTime = date;
    MediaItem clip;
    clip.duration = number;
    cue.mediaItems = {clip};
    show.cues = {cue};
    return show;
}

// Writes the show in both file forms and reads each back.
std::vector<ShowFile> writtenAndReadBack(const ShowFile &show)
{
    std::vector<ShowFile> readBack;
    // Both key orders are tried. A failed read adds a failure with the written text but is left
    // out of the returned list, so callers loop over what did read.
    for (const bool sortedKeys : {true, false}) {
        QString error;
        const std::optional<ShowFile> read = ShowFile::fromJson(show.toJson(sortedKeys), &error);
        EXPECT_TRUE(read.has_value()) << error.toStdString() << "\n" << show.toJson(sortedKeys).toStdString();
        if (read)
            readBack.push_back(*read);
    }
    return readBack;
}

void expectSameNumbersAndDates(const ShowFile &actual, double number, const QDateTime &date)
{
    // Stops before indexing when a read lost the cue or its clip.
    ASSERT_EQ(actual.cues.size(), 1);
    ASSERT_EQ(actual.cues[0].mediaItems.size(), 1);
    EXPECT_EQ(actual.cues[0].duration, number);
    EXPECT_EQ(actual.cues[0].countdownOverlay, number);
    EXPECT_EQ(actual.cues[0].mediaItems[0].duration, number);
    EXPECT_EQ(actual.cues[0].scheduledStartTime, date);
    EXPECT_EQ(actual.createdAt, date);
    EXPECT_EQ(actual.modifiedAt, date);
    EXPECT_EQ(actual.showStartTime, date);
    EXPECT_EQ(actual.plannedShowStartTime, date);
}

// Values that a view or a reader takes in pass through the rules and then survive a save and a reopen.
TEST(RecordValuesTest, ExtremeValuesTakenInByTheRulesReadBackEqual)
{
    // Every finite value passes finiteOr unchanged, even the extremes. NaN and both infinities
    // become the fallback 0.45.
    const struct {
        const char *name;
        double number;
        double expectedNumber;
    } numbers[] = {
        {"zero", 0, 0},
        {"negative zero", -0.0, -0.0},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(),
         std::numeric_limits<double>::denorm_min()},
        {"largest", largest, largest},
        {"most negative", -largest, -largest},
        {"not a number", nan, 0.45},
        {"infinity", infinity, 0.45},
        {"negative infinity", -infinity, 0.45},
    };
    // storableDate keeps dates within 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC. For
    // example, 9999-12-31 23:30 at -01:00 is 10000-01-01 00:30 UTC, so it is clamped to the last
    // second.
    const struct {
        const char *name;
        QDateTime date;
        QDateTime expectedDate;
    } dates[] = {
        {"first storable second", utc(1, 1, 1), utc(1, 1, 1)},
        {"last storable second", utc(9999, 12, 31, 23, 59, 59), utc(9999, 12, 31, 23, 59, 59)},
        {"five-digit year", utc(12025, 6, 1), utc(9999, 12, 31, 23, 59, 59)},
        {"before the first year", utc(-44, 3, 15), utc(1, 1, 1)},
        {"offset that crosses into year 10000",
         QDateTime(QDate(9999, 12, 31), QTime(23, 30, 0), QTimeZone(-3600)), utc(9999, 12, 31, 23, 59, 59)},
        {"an ordinary evening", utc(2026, 12, 14, 19, 30), utc(2026, 12, 14, 19, 30)},
    };
    // Eight numbers by six dates give 48 combinations, each written and read in two forms.
    for (const auto &n : numbers) {
        for (const auto &d : dates) {
            SCOPED_TRACE(std::string(n.name) + ", " + d.name);
            // The fallback is the field's value before the edit; here the overlay's default for all three.
            const double taken = RecordValues::finiteOr(n.number, 0.45);
            const QDateTime takenDate = RecordValues::storableDate(d.date);
            EXPECT_EQ(taken, n.expectedNumber);
            EXPECT_EQ(takenDate, d.expectedDate);
            EXPECT_TRUE(RecordValues::isStorable(taken));
            EXPECT_TRUE(RecordValues::isStorable(takenDate));
            for (const ShowFile &read : writtenAndReadBack(showWith(taken, takenDate)))
                expectSameNumbersAndDates(read, n.expectedNumber, d.expectedDate);
        }
    }
}

// A value that reached a record past the rules still leaves a file that opens: no null number, no empty date.
TEST(RecordValuesTest, WritersNeverLeaveAnUnreadableFile)
{
    // These values skip finiteOr and storableDate, so only the writer and reader stand between
    // them and the file. A null date is expected back as the epoch in UTC.
    const struct {
        const char *name;
        double number;
        QDateTime date;
        QDateTime expectedDate;
    } cases[] = {
        {"not a number, five-digit year", nan, utc(12025, 6, 1), utc(9999, 12, 31, 23, 59, 59)},
        {"infinity, year before the first", infinity, utc(-1, 1, 1), utc(1, 1, 1)},
        {"negative infinity, no date at all", -infinity, QDateTime(),
         QDateTime::fromSecsSinceEpoch(0, Qt::UTC)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ShowFile show = showWith(c.number, c.date);
        EXPECT_FALSE(show.toJson().contains("null"));
        for (const ShowFile &read : writtenAndReadBack(show)) {
            // Each number falls back to its field's default.
            EXPECT_EQ(read.cues[0].duration, Cue().duration);
            EXPECT_EQ(read.cues[0].countdownOverlay, Cue().countdownOverlay);
            EXPECT_EQ(read.cues[0].mediaItems[0].duration, MediaItem().duration);
            EXPECT_EQ(read.createdAt, c.expectedDate);
            EXPECT_EQ(read.cues[0].scheduledStartTime, c.expectedDate);
        }
    }
}

TEST(RecordValuesTest, ReadersTakeNoNumberOrDateThatCannotBeWrittenAgain)
{
    // JSON cannot spell infinity; a number too large for a double does not read as one.
    const QByteArray tooLarge = R"({"showName": "X", "createdAt": "2025-03-01T18:00:00Z",
        "modifiedAt": "2025-03-01T18:00:00Z", "cues": [{"duration": 1e400}]})";
    const std::optional<ShowFile> show = ShowFile::fromJson(tooLarge);
    // A refused read and a finite value are both accepted outcomes for 1e400.
    if (show) {
        ASSERT_EQ(show->cues.size(), 1);
        EXPECT_TRUE(std::isfinite(show->cues[0].duration));
    }

    // 23:30 at -01:00 on the last day of 9999 falls in year 10000 UTC. The reader clamps it to the
    // last storable second, and writing it again must read.
    const QByteArray lateOffset = R"({"showName": "X", "createdAt": "9999-12-31T23:30:00-01:00",
        "modifiedAt": "2025-03-01T18:00:00Z", "cues": []})";
    const std::optional<ShowFile> late = ShowFile::fromJson(lateOffset);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->createdAt, utc(9999, 12, 31, 23, 59, 59));
    EXPECT_TRUE(ShowFile::fromJson(late->toJson()).has_value());
}

} // namespace
