// The timing figures every display reads, on the measured time of a test clock.
#include "EngineFixture.h"

class CueListViewModelFiguresTest : public EngineFixture {
protected:
    // Cues of 300 s, 120 s and 60 s.
    void setThreeCues()
    {
        QList<Cue> cues;
        for (const double seconds : {300.0, 120.0, 60.0}) {
            Cue cue = makeCue(QStringLiteral("Cue"), CueType::talk);
            cue.duration = seconds;
            cues.append(cue);
        }
        model->setCues(cues);
    }

    const QDateTime planned{QDate(2026, 6, 1), QTime(20, 0), Qt::UTC};
};

TEST_F(CueListViewModelFiguresTest, IdleShowHasNoCurrentFigures)
{
    setThreeCues();
    model->setPlannedShowStartTime(planned);
    EXPECT_FALSE(model->currentCue());
    EXPECT_EQ(model->remainingTime(), 0);
    EXPECT_FALSE(model->isOvertime());
    EXPECT_FALSE(model->isWarning());
    EXPECT_FALSE(model->scheduleDeviation());
    EXPECT_EQ(model->showElapsedTime(), 0);
}

TEST_F(CueListViewModelFiguresTest, RemainingWarningAndOvertimeFollowTheMeasuredElapsedTime)
{
    Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
    cue.duration = 60;
    Cue instant = makeCue(QStringLiteral("Instant"), CueType::talk);
    model->setCues({cue, instant});
    model->go();
    struct Step {
        double advanceSeconds;
        double elapsed;
        double remaining;
        bool warning;
        bool overtime;
    };
    const QList<Step> steps{
        {49.9, 49.9, 60 - 49.9, false, false},
        {0.1, 50.0, 10.0, true, false},
        {10.0, 60.0, 0.0, false, false},
        {0.1, 60.1, 60 - 60.1, false, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.elapsed);
        advanceSeconds(step.advanceSeconds);
        EXPECT_DOUBLE_EQ(model->elapsedTime(), step.elapsed);
        EXPECT_DOUBLE_EQ(model->remainingTime(), step.remaining);
        EXPECT_EQ(model->isWarning(), step.warning);
        EXPECT_EQ(model->isOvertime(), step.overtime);
    }

    // A cue without a duration never warns and is over time as soon as it runs.
    model->go();
    EXPECT_FALSE(model->isOvertime());
    advanceSeconds(0.1);
    EXPECT_TRUE(model->isOvertime());
    EXPECT_FALSE(model->isWarning());
}

TEST_F(CueListViewModelFiguresTest, ElapsedTimeIsMeasuredNotCountedFromTicks)
{
    Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
    cue.duration = 600;
    model->setCues({cue});
    model->go();
    // However few ticks ran in between, the figure is the measured time in whole tenths.
    advanceSeconds(123.456);
    EXPECT_DOUBLE_EQ(model->elapsedTime(), 123.4);
}

TEST_F(CueListViewModelFiguresTest, PlannedStartsAddTheDurationsBefore)
{
    setThreeCues();
    EXPECT_FALSE(model->plannedStartTime(0)) << "no plan";
    model->setPlannedShowStartTime(planned);
    EXPECT_EQ(model->plannedStartTime(0), planned);
    EXPECT_EQ(model->plannedStartTime(2), QDateTime(QDate(2026, 6, 1), QTime(20, 7), Qt::UTC));
    EXPECT_FALSE(model->plannedStartTime(3));
    EXPECT_FALSE(model->plannedStartTime(-1));

    // The one-pass list gives each position exactly what the single look-up gives, fractions included.
    QList<Cue> cues = model->cues();
    cues[0].duration = 0.3337;
    cues[1].duration = 61.0005;
    model->setCues(cues);
    const QList<QDateTime> all = model->plannedStartTimes();
    ASSERT_EQ(all.size(), cues.size());
    for (qsizetype i = 0; i < cues.size(); ++i)
        EXPECT_EQ(all[i], model->plannedStartTime(i)) << i;
    model->setPlannedShowStartTime(std::nullopt);
    EXPECT_TRUE(model->plannedStartTimes().isEmpty());
}

TEST_F(CueListViewModelFiguresTest, ScheduleDeviationComparesNowWithTheCuesPlannedOffset)
{
    setThreeCues();
    model->setPlannedShowStartTime(planned);

    // Current without a recorded start: the actual offset is 0.
    model->setCurrentCueIndex(1);
    ASSERT_TRUE(model->scheduleDeviation());
    EXPECT_DOUBLE_EQ(*model->scheduleDeviation(), -300.0);

    model->setCurrentCueIndex(std::nullopt);
    model->go();
    clock.advanceSeconds(290);
    model->go();
    clock.advanceSeconds(20);
    EXPECT_DOUBLE_EQ(*model->scheduleDeviation(), 10.0) << "310 s into the show, cue 2 planned at 300 s";
}

TEST_F(CueListViewModelFiguresTest, ShowElapsedTimeIgnoresClockChangesAndRunsOnAfterTheEnd)
{
    setThreeCues();
    model->go();
    clock.advanceSeconds(100);
    clock.shiftWallClockMs(-3600 * 1000);
    EXPECT_DOUBLE_EQ(model->showElapsedTime(), 100.0);
    model->endShow();
    clock.advanceSeconds(50);
    EXPECT_DOUBLE_EQ(model->showElapsedTime(), 150.0);

    // A start read from a show file is a date: the wall clock is all there is to go by.
    model->setShowStartTime(clock.wallNow().addSecs(-30));
    EXPECT_DOUBLE_EQ(model->showElapsedTime(), 30.0);
}
