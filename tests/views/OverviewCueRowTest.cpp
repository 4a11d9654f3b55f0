// The cue row's texts and figures: number, timing by state, progress and playlist segments.
#include "OverviewFixture.h"

#include <cmath>
#include <limits>

TEST(OverviewCueRowTest, FormatTimeHasNoHourFieldAndTreatsNonFiniteAsZero)
{
    EXPECT_EQ(OverviewCueRow::formatTime(3725), QStringLiteral("62:05"));
    EXPECT_EQ(OverviewCueRow::formatTime(-61.9), QStringLiteral("01:01"));
    EXPECT_EQ(OverviewCueRow::formatTime(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("00:00"));
    EXPECT_EQ(OverviewCueRow::formatTime(std::numeric_limits<double>::infinity()), QStringLiteral("00:00"));
}

TEST(OverviewCueRowTest, TimingTextColourAndFillByElapsedTime)
{
    struct Case {
        double duration;
        double elapsed;
        QString text;
        NamedColor color;
        bool overtime;
        double fraction;
    };
    const QList<Case> cases = {
        {60, 55, "00:05", NamedColor::yellow, false, 55.0 / 60},
        {60, 60, "00:00", NamedColor::yellow, false, 1},
        {60, 61, "+00:01", NamedColor::orange, true, 1},
        {60, 20, "00:40", NamedColor::white, false, 20.0 / 60},
        {0, 75, "01:15", NamedColor::yellow, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        OverviewCueRow row;
        Cue cue;
        cue.duration = c.duration;
        row.setCue(cue);
        row.setState(CueState::live, true);
        row.setTiming(c.elapsed, 0);
        EXPECT_EQ(row.timingText(), c.text);
        EXPECT_EQ(row.timingColor(), namedColor(c.color));
        EXPECT_EQ(row.isOvertime(), c.overtime);
        EXPECT_DOUBLE_EQ(row.progressFraction(), c.fraction);
    }
}

TEST(OverviewCueRowTest, NumberButtonAndFillByState)
{
    OverviewCueRow row;
    Cue cue;
    cue.duration = 30;
    row.setCue(cue);
    row.setIndex(99);
    EXPECT_EQ(row.numberText(), QStringLiteral("100"));
    row.setIndex(0);
    EXPECT_EQ(row.numberText(), QStringLiteral("01"));
    row.setState(CueState::done, false);
    EXPECT_EQ(row.startStopButton()->toolTip(), QStringLiteral("Opnieuw afspelen"));
    EXPECT_EQ(row.progressFraction(), 1.0) << "a done cue shows a full fill";
    row.setState(CueState::standby, false);
    EXPECT_EQ(row.startStopButton()->toolTip(), QStringLiteral("Start deze cue"));
    EXPECT_EQ(row.progressFraction(), 0.0);
    EXPECT_EQ(row.timingText(), QStringLiteral("00:30"));
    row.setState(CueState::live, true);
    EXPECT_EQ(row.startStopButton()->toolTip(), QStringLiteral("Stop deze cue"));
}

TEST(OverviewCueRowTest, PlaylistSegments)
{
    struct Case {
        const char *name;
        QList<double> clips;
        double duration;
        double width;
        QList<double> expected;
    };
    const QList<Case> cases = {
        {"one clip: single track", {10}, 10, 302, {}},
        {"by duration", {10, 20, 30}, 60, 302, {50, 100, 150}},
        {"no durations: equal", {0, 0, 0}, 0, 302, {100, 100, 100}},
        {"at least 2 wide", {0, 0, 0}, 0, 4, {2, 2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OverviewCueRow row;
        Cue cue;
        cue.cueType = CueType::playlist;
        for (double d : c.clips)
            cue.mediaItems.append(makeItem(QStringLiteral("clip"), QStringLiteral("CLIP"), d));
        cue.duration = c.duration;
        row.setCue(cue);
        EXPECT_EQ(row.segmentWidths(c.width), c.expected);
    }
}

class OverviewCueRowShowTest : public OverviewFixture {};

TEST_F(OverviewCueRowShowTest, PlannedStartAndClipText)
{
    QList<Cue> cues = talkCues(3);
    cues[0].duration = 300;
    cues[1].duration = 300;
    model->setCues(cues);
    EXPECT_TRUE(view->cueRow(cues[2].id)->plannedText().isEmpty());
    model->setPlannedShowStartTime(QDateTime(QDate(2026, 6, 1), QTime(20, 0)));
    EXPECT_EQ(view->cueRow(cues[2].id)->plannedText(), QStringLiteral("20:10"));
}
