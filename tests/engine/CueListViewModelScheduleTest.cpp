// Auto-advance on the measured time, the armed show start, cue schedules and the next-start banner.
#include "EngineFixture.h"

class CueListViewModelScheduleTest : public EngineFixture {
protected:
    // Builds an instart cue whose media name is the title in capitals ("First" plays as "FIRST" in
    // the sent lines). Its start is the test clock's wall time plus the offset, truncated to whole
    // milliseconds, so 0.5 gives 500 ms and a negative offset puts the start in the past.
    Cue scheduledCue(const QString &title, double secondsFromNow)
    {
        Cue cue = makeCue(title, CueType::instart, title.toUpper());
        cue.scheduledStartTime = clock.wallNow().addMSecs(qint64(secondsFromNow * 1000));
        return cue;
    }
};

TEST_F(CueListViewModelScheduleTest, AutoAdvanceAtTheCuesDurationByItsStopRule)
{
    // One row per stop rule: lines is what the server receives at the moment the duration is
    // reached, and currentAfter is the current index expected right after it.
    struct Case {
        const char *name;
        CueType type;
        VideoEndAction endAction;
        double durationSeconds;
        bool isLast;
        QStringList lines;
        std::optional<qsizetype> currentAfter;
    };
    // The follow-up cue is set on channel 2 so that its PLAY line can be told apart from any line
    // on the subject's channel 1.
    const QString next = QStringLiteral(R"(PLAY 2-10 "NEXT")");
    const QList<Case> cases{
        {"instart clear: stopped twice, then the next cue",
         CueType::instart,
         VideoEndAction::stop,
         10,
         false,
         {"STOP 1-10", "STOP 1-10", next},
         1},
        {"instart freeze: over the frozen frame",
         CueType::instart,
         VideoEndAction::freeze,
         10,
         false,
         {next},
         1},
        {"spreektijd: no stop", CueType::talk, VideoEndAction::stop, 10, false, {next}, 1},
        {"no duration: never", CueType::instart, VideoEndAction::stop, 0, false, {}, 0},
        {"last cue: the clock stops, the cue stays",
         CueType::instart,
         VideoEndAction::freeze,
         10,
         true,
         {},
         0},
    };
    // Each row rebuilds the list and ends with resetPlayback, so no row inherits the running state
    // or the current cue of the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cue cue = makeCue(QStringLiteral("Subject"), c.type, QStringLiteral("SUBJECT"), c.endAction);
        cue.duration = c.durationSeconds;
        cue.autoAdvance = true;
        Cue after = makeCue(QStringLiteral("Next"), CueType::instart, QStringLiteral("NEXT"));
        after.channel = 2;
        // In the last-cue row the subject is the only cue, so nothing can follow it.
        model->setCues(c.isLast ? QList<Cue>{cue} : QList<Cue>{cue, after});
        model->go();
        // Drains the subject's own PLAY line, so the checks below see only what the auto-advance
        // sends.
        sentLines();

        // 9.9 s and then 0.1 s: nothing may happen before the 10 s duration, and the advance must
        // happen once exactly 10.0 s have passed.
        advanceSeconds(9.9);
        EXPECT_TRUE(sentLines().isEmpty());
        EXPECT_EQ(model->currentCueIndex(), 0);
        advanceSeconds(0.1);
        EXPECT_EQ(sentLines(), c.lines);
        EXPECT_EQ(model->currentCueIndex(), c.currentAfter);
        // The clock stops only when the subject was the last cue. Otherwise the follow-up cue is
        // running.
        EXPECT_EQ(model->isRunning(), !c.isLast);
        if (model->isRunning()) {
            // The follow-up cue sets no duration of its own, so 30 more seconds must bring no
            // second advance.
            advanceSeconds(30);
            EXPECT_TRUE(sentLines().isEmpty()) << "advances once";
        }
        model->resetPlayback();
    }
}

TEST_F(CueListViewModelScheduleTest, AnArmedShowStartGoesWhenItsMomentComes)
{
    model->setCues({makeCue(QStringLiteral("Opening"), CueType::instart, QStringLiteral("OPEN"))});
    // Armed 30 s ahead on the test clock, so the countdown reads exactly 30.0 before any time
    // passes.
    model->scheduleShowStart(clock.wallNow().addSecs(30));
    EXPECT_TRUE(model->isScheduleActive());
    EXPECT_EQ(model->timeUntilScheduledStart(), 30.0);

    // Moves only the test clock and not the fixture's advanceSeconds, because no cue runs yet. The
    // firing comes from a timer, so the next line waits for it.
    clock.advanceSeconds(30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentCueIndex().has_value(); }, 5000));
    // Once fired, the show start stays stored but is disarmed, so no countdown is left.
    EXPECT_FALSE(model->isScheduleActive());
    EXPECT_TRUE(model->scheduledStartTime());
    EXPECT_FALSE(model->timeUntilScheduledStart());
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "OPEN")"});
}

TEST_F(CueListViewModelScheduleTest, AShowStartedByHandOnlyDisarms)
{
    model->setCues({makeCue(QStringLiteral("A"), CueType::instart, QStringLiteral("A")),
                    makeCue(QStringLiteral("B"), CueType::instart, QStringLiteral("B"))});
    model->scheduleShowStart(clock.wallNow().addSecs(10));
    // The operator starts the show before the armed moment.
    model->go();
    clock.advanceSeconds(10);
    // Once the moment has passed, the schedule is off, cue 0 is still current and only its one
    // PLAY line was sent. The show start did not play a cue of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isScheduleActive(); }, 5000));
    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "A")"});
}

TEST_F(CueListViewModelScheduleTest, APastOrCancelledShowStartNeverFires)
{
    model->setCues({makeCue(QStringLiteral("A"), CueType::instart, QStringLiteral("A"))});
    const QDateTime past = clock.wallNow().addSecs(-5);
    // A start 5 s in the past is stored but never armed, so no countdown is shown.
    model->scheduleShowStart(past);
    EXPECT_FALSE(model->isScheduleActive());
    EXPECT_EQ(model->scheduledStartTime(), past);
    EXPECT_FALSE(model->timeUntilScheduledStart());

    const QDateTime ahead = clock.wallNow().addSecs(5);
    model->scheduleShowStart(ahead);
    // Disarming keeps the chosen time but drops the countdown, and 10 s later a check starts
    // nothing.
    model->disarmShowStart();
    EXPECT_EQ(model->scheduledStartTime(), ahead);
    EXPECT_FALSE(model->timeUntilScheduledStart());
    clock.advanceSeconds(10);
    model->checkScheduledCues();
    EXPECT_FALSE(model->currentCueIndex());
}

// The checks are called by hand here, with no event loop turn in between, so each call is one check.
TEST_F(CueListViewModelScheduleTest, DueCuesFireOnePerCheckInRunningOrder)
{
    // Cue 0 has no schedule, and cues 1 and 2 are both due at +60 s. After 61 s both are due, yet
    // each check starts only the first due cue in list order and clears its scheduled start. The
    // third check finds nothing due and leaves cue 2 current.
    model->setCues({makeCue(QStringLiteral("Idle"), CueType::talk), scheduledCue(QStringLiteral("First"), 60),
                    scheduledCue(QStringLiteral("Second"), 60)});
    clock.advanceSeconds(61);
    model->checkScheduledCues();
    EXPECT_EQ(model->currentCueIndex(), 1);
    EXPECT_FALSE(model->cues().at(1).scheduledStartTime);
    EXPECT_TRUE(model->cues().at(2).scheduledStartTime);
    model->checkScheduledCues();
    EXPECT_EQ(model->currentCueIndex(), 2);
    EXPECT_FALSE(model->cues().at(2).scheduledStartTime);
    model->checkScheduledCues();
    EXPECT_EQ(model->currentCueIndex(), 2);
    // The first cue on air was not stopped when the second took over.
    EXPECT_EQ(sentLines(), (QStringList{R"(PLAY 1-10 "FIRST")", R"(PLAY 1-10 "SECOND")"}));
}

TEST_F(CueListViewModelScheduleTest, StartsThatWereAlreadyPastNeverFire)
{
    // As a show file opened now brings them: one long past, one just past.
    Cue entered = makeCue(QStringLiteral("Entered"), CueType::instart, QStringLiteral("ENTERED"));
    // Starts at -3600 s and -1 s are already past when the list arrives. Three checks in a row
    // start neither of them.
    model->setCues(
        {scheduledCue(QStringLiteral("Old"), -3600), scheduledCue(QStringLiteral("Recent"), -1), entered});
    for (int check = 0; check < 3; ++check)
        model->checkScheduledCues();
    EXPECT_FALSE(model->currentCueIndex());

    // The operator types a moment that has just gone, then one ahead.
    QList<Cue> cues = model->cues();
    // A start typed 2 s in the past fires no more than one loaded from a file.
    cues[2].scheduledStartTime = clock.wallNow().addSecs(-2);
    model->setCues(cues);
    model->checkScheduledCues();
    EXPECT_FALSE(model->currentCueIndex());
    cues[2].scheduledStartTime = clock.wallNow().addSecs(2);
    model->setCues(cues);
    // The clock lands exactly on the start, and that is enough for it to fire.
    clock.advanceSeconds(2);
    model->checkScheduledCues();
    EXPECT_EQ(model->currentCueIndex(), 2);
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "ENTERED")"});
}

TEST_F(CueListViewModelScheduleTest, AScheduledCueFiresWhereverItMoved)
{
    model->setCues(
        {scheduledCue(QStringLiteral("Later"), 30), makeCue(QStringLiteral("Other"), CueType::talk)});
    // The expected index 2 follows from the insert at 0, which moves the scheduled cue to 1, and
    // then from the move of index 1 to the end of the three cues.
    model->insertCue(0);
    model->moveCues({1}, 3);
    clock.advanceSeconds(30);
    model->checkScheduledCues();
    ASSERT_TRUE(model->currentCue());
    // The cue is found by its title, so the scheduled start went along with the cue and did not
    // stay at a position in the list.
    EXPECT_EQ(model->currentCue()->title, QStringLiteral("Later"));
    EXPECT_EQ(model->currentCueIndex(), 2);
}

TEST_F(CueListViewModelScheduleTest, NextScheduledInfoPicksTheNearestStartWithinAMinute)
{
    struct Case {
        const char *name;
        std::optional<double> showStartAhead;
        std::optional<double> cueAhead;
        bool withCues;
        std::optional<QString> title;
        double timeUntil;
    };
    // Rows: a cue at 20 s beats a show start at 30 s. On a tie the show start wins. Starts at 61 s
    // and 90 s give nothing, while exactly 60 s is still shown. With no cues the show start names
    // "Cue 1", and a cue already past is never shown.
    const QList<Case> cases{
        {"cue before start", 30.0, 20.0, true, QStringLiteral("\"Speech\" start over"), 20},
        {"tie: the show start", 20.0, 20.0, true, QStringLiteral("De show start met \"Opening\""), 20},
        {"beyond a minute", 61.0, 90.0, true, std::nullopt, 0},
        {"exactly a minute", std::nullopt, 60.0, true, QStringLiteral("\"Speech\" start over"), 60},
        {"no cues", 45.0, std::nullopt, false, QStringLiteral("De show start met \"Cue 1\""), 45},
        {"cue already gone", std::nullopt, -1.0, true, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the show start armed by the row before, so each row sees only its own.
        model->disarmShowStart();
        QList<Cue> cues;
        if (c.withCues) {
            cues.append(makeCue(QStringLiteral("Opening"), CueType::talk));
            // Rows without a cue offset keep "Speech" as an unscheduled talk cue, so only the show
            // start can be picked.
            cues.append(c.cueAhead ? scheduledCue(QStringLiteral("Speech"), *c.cueAhead)
                                   : makeCue(QStringLiteral("Speech"), CueType::talk));
        }
        model->setCues(cues);
        if (c.showStartAhead)
            model->scheduleShowStart(clock.wallNow().addMSecs(qint64(*c.showStartAhead * 1000)));
        const std::optional<CueListViewModel::NextScheduledInfo> info = model->nextScheduledInfo();
        ASSERT_EQ(info.has_value(), c.title.has_value());
        if (info) {
            EXPECT_EQ(info->title, *c.title);
            EXPECT_DOUBLE_EQ(info->timeUntil, c.timeUntil);
            // timeUntil is in seconds from the test clock's now. A row's 20 gives a scheduledTime
            // 20000 ms ahead.
            EXPECT_EQ(info->scheduledTime, clock.wallNow().addMSecs(qint64(c.timeUntil * 1000)));
        }
    }
}

// The autosave writes a copy of the cue list on a thread of its own while the show runs: the engine's rounds
// over the list must read it, never copy it, or each autosave would cost a copy of the whole show on the GUI
// thread, in front of the next GO.
TEST_F(CueListViewModelScheduleTest, RoundsOverTheCuesLeaveACopyHeldElsewhereShared)
{
    QList<Cue> cues;
    // Every start lies an hour or more ahead, so the checks below fire nothing and change no cue.
    for (int i = 0; i < 50; ++i)
        cues.append(scheduledCue(QStringLiteral("Cue %1").arg(i), 3600 + i));
    model->setCues(cues);
    const QList<Cue> held = model->cues();
    model->checkScheduledCues();
    model->nextScheduledInfo();
    model->verifyAllMedia();
    // QList shares its data between copies until one of them is written through a non-const
    // access. An equal data pointer shows that none of the three rounds detached the model's list
    // from the held copy.
    EXPECT_EQ(model->cues().constData(), held.constData());
}
