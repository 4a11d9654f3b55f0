// Playlists clip by clip and the preload of the next cue, on the measured time of a test clock.
#include "EngineFixture.h"

// Fixture for playlist and preload tests; its builders return a fresh cue on each call, so a case
// can edit one without touching the next.
class CueListViewModelPlaylistTest : public EngineFixture {
protected:
    // Clips of 10 s, 20 s and 5 s; the third names its own device, channel and layer.
    Cue playlist(bool autoAdvance)
    {
        Cue cue = makeCue(QStringLiteral("Reel"), CueType::playlist, {}, VideoEndAction::stop);
        cue.autoAdvance = autoAdvance;
        MediaItem third = makeItem(QStringLiteral("Closing"), QStringLiteral("CLIP3"), 5);
        third.targetDeviceID = server.id;
        third.channel = 4;
        third.layer = 40;
        cue.mediaItems = {makeItem(QStringLiteral("Intro"), QStringLiteral("CLIP1"), 10),
                          makeItem(QStringLiteral("Opening"), QStringLiteral("CLIP2"), 20), third};
        // The cue's total comes from its clips, 10 + 20 + 5 = 35 s, which is the moment the first
        // test expects the automatic advance.
        cue.updatePlaylistDuration();
        return cue;
    }

    Cue after()
    {
        Cue cue = makeCue(QStringLiteral("After"), CueType::instart, QStringLiteral("AFTER"));
        // Channel 2 makes this cue's PLAY read "2-10", so it can't be mistaken for a reel line on
        // 1-10 or 4-40.
        cue.channel = 2;
        return cue;
    }

    bool waitForLine(const QString &line) const
    {
        // Polls the peer's received lines for up to 5 s of real time. Tests use it where the line
        // is not checked straight after one of the fixture's clock steps.
        return QTest::qWaitFor([&] { return peer.lines().contains(line); }, 5000);
    }
};

TEST_F(CueListViewModelPlaylistTest, ClipsChangeAtTheirMeasuredEndsAndTheCueAdvancesAtTheTotal)
{
    model->setCues({playlist(true), after()});
    model->go();
    // GO starts only the first clip, on the cue's own channel and layer.
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "CLIP1")"});
    EXPECT_EQ(model->currentPlaylistItemIndex(), 0);

    struct Step {
        double advanceSeconds;
        QStringList lines;
        qsizetype clip;
    };
    // Each step advances the clock from where the last one stopped, so the running times are 9.9,
    // 10.0, 29.9, 30.0 and 34.9 s. The clip changes exactly at 10 s and at 30 s. The third clip
    // plays on its own 4-40, and the STOP before it clears 1-10, where the second clip ran.
    const QList<Step> steps{
        {9.9, {}, 0},  {0.1, {"STOP 1-10", R"(PLAY 1-10 "CLIP2")"}, 1},
        {19.9, {}, 1}, {0.1, {"STOP 1-10", R"(PLAY 4-40 "CLIP3")"}, 2},
        {4.9, {}, 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.advanceSeconds);
        advanceSeconds(step.advanceSeconds);
        EXPECT_EQ(sentLines(), step.lines);
        EXPECT_EQ(model->currentPlaylistItemIndex(), step.clip);
        EXPECT_EQ(model->currentCueIndex(), 0);
    }
    // Clips are counted from 1 of 3, and starting the first clip logs nothing.
    EXPECT_EQ(logsStartingWith(QStringLiteral("[PLAYLIST] ")),
              (QStringList{"[PLAYLIST] Transitioned to clip 2/3: Opening",
                           "[PLAYLIST] Transitioned to clip 3/3: Closing"}));

    // At 35 s the last clip is cleared, GO clears the clip on air (the same one) and starts the next cue.
    advanceSeconds(0.1);
    // The running total is now 35.0 s. The stop at the clip's end and the one from GO both go to
    // 4-40.
    EXPECT_EQ(sentLines(), (QStringList{"STOP 4-40", "STOP 4-40", R"(PLAY 2-10 "AFTER")"}));
    EXPECT_EQ(model->currentCueIndex(), 1);
    // The clock restarts for the newly current cue.
    EXPECT_EQ(model->elapsedTime(), 0);
}

TEST_F(CueListViewModelPlaylistTest, WithoutAutoAdvanceTheLastClipStaysOnAir)
{
    model->setCues({playlist(false), after()});
    model->go();
    // After 30 s the third clip is on air. The drain drops the lines that got it there, so the
    // next check sees only what the following 60 s send.
    advanceSeconds(30);
    sentLines();
    advanceSeconds(60);
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_EQ(model->currentPlaylistItemIndex(), 2);
    // Elapsed time keeps running past the 35 s total, to 30 + 60.
    EXPECT_EQ(model->elapsedTime(), 90.0);
}

TEST_F(CueListViewModelPlaylistTest, AnEmptyPlaylistStartsNothingAndNeverEnds)
{
    // The media name is set, but the cue has no clips.
    Cue empty = makeCue(QStringLiteral("Empty"), CueType::playlist, QStringLiteral("IGNORED"));
    empty.autoAdvance = true;
    model->setCues({playlist(false), empty, after()});
    model->go();
    // 12 s is past the first clip's 10 s end, so the second clip is current.
    advanceSeconds(12);
    EXPECT_EQ(model->currentPlaylistItemIndex(), 1);
    model->go();
    // GO on the empty playlist resets the clip index to 0 although no clip plays. Then 600 s pass
    // without the cue ending, so neither "IGNORED" nor "AFTER" is ever sent.
    EXPECT_EQ(model->currentPlaylistItemIndex(), 0);
    advanceSeconds(600);
    EXPECT_EQ(model->currentCueIndex(), 1);
    const QStringList lines = sentLines();
    EXPECT_FALSE(lines.contains(QStringLiteral(R"(PLAY 1-10 "IGNORED")")));
    EXPECT_FALSE(lines.contains(QStringLiteral(R"(PLAY 2-10 "AFTER")")));
}

TEST_F(CueListViewModelPlaylistTest, PreloadSendsLoadbgTwoSecondsBeforeTheEnd)
{
    Cue first = makeCue(QStringLiteral("One"), CueType::instart, QStringLiteral("CLIP1"));
    first.duration = 60;
    first.preloadNext = true;
    Cue second = makeCue(QStringLiteral("Two"), CueType::instart, QStringLiteral("CLIP2"));
    model->setCues({first, second});
    model->go();
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "CLIP1")"});
    // The delay is the duration minus a 2 s lead, 60 − 2 = 58.0 s. The target is the next cue's
    // default 1-10.
    EXPECT_TRUE(capture.contains(QStringLiteral("[PRELOAD] Scheduling LOADBG for 'CLIP2' on 1-10 in 58.0s")));

    // 57.9 s followed by 0.1 s lands exactly on 58.0 s.
    advanceSeconds(57.9);
    EXPECT_TRUE(sentLines().isEmpty());
    advanceSeconds(0.1);
    EXPECT_EQ(sentLines(), QStringList{R"(LOADBG 1-10 "CLIP2")"});
    EXPECT_TRUE(capture.contains(QStringLiteral("[PRELOAD] Timer fired \u2014 sending LOADBG now")));
    advanceSeconds(10);
    EXPECT_TRUE(sentLines().isEmpty()) << "the preload goes out once";
}

TEST_F(CueListViewModelPlaylistTest, GoBeforeThePreloadCancelsIt)
{
    Cue first = makeCue(QStringLiteral("One"), CueType::instart, QStringLiteral("CLIP1"));
    first.duration = 60;
    first.preloadNext = true;
    model->setCues({first, makeCue(QStringLiteral("Two"), CueType::instart, QStringLiteral("CLIP2")),
                    makeCue(QStringLiteral("Three"), CueType::instart, QStringLiteral("CLIP3"))});
    model->go();
    advanceSeconds(30);
    // The second GO comes at 30 s, before the 58 s preload. Nothing is loaded for CLIP2, and cue
    // Two's own preload is off, so CLIP3 is never loaded either.
    model->go();
    advanceSeconds(60);
    EXPECT_EQ(sentLines(), (QStringList{R"(PLAY 1-10 "CLIP1")", R"(PLAY 1-10 "CLIP2")"}));
    EXPECT_TRUE(capture.contains(QStringLiteral("[PRELOAD] Preload disabled for cue 'Two'")));
}

TEST_F(CueListViewModelPlaylistTest, APreloadStillFiresAfterTheShowEnded)
{
    Cue first = makeCue(QStringLiteral("One"), CueType::instart, QStringLiteral("CLIP1"));
    first.duration = 5;
    first.preloadNext = true;
    model->setCues({first, makeCue(QStringLiteral("Two"), CueType::instart, QStringLiteral("CLIP2"))});
    model->go();
    model->endShow();
    // 3 s is when the preload falls due, 5 − 2. It is sent even though the show has ended.
    clock.advanceSeconds(3);
    EXPECT_TRUE(waitForLine(QStringLiteral(R"(LOADBG 1-10 "CLIP2")")));
}

TEST_F(CueListViewModelPlaylistTest, AShortCuePreloadsAtOnce)
{
    Cue first = makeCue(QStringLiteral("One"), CueType::instart, QStringLiteral("CLIP1"));
    // 1.5 s is shorter than the 2 s lead, so the delay becomes 0.0 s and the LOADBG goes out with
    // no clock step.
    first.duration = 1.5;
    first.preloadNext = true;
    model->setCues({first, makeCue(QStringLiteral("Two"), CueType::instart, QStringLiteral("CLIP2"))});
    model->go();
    EXPECT_TRUE(waitForLine(QStringLiteral(R"(LOADBG 1-10 "CLIP2")")));
    EXPECT_TRUE(capture.contains(QStringLiteral("[PRELOAD] Scheduling LOADBG for 'CLIP2' on 1-10 in 0.0s")));
}

TEST_F(CueListViewModelPlaylistTest, PreloadsThatCannotBeArmedSayWhy)
{
    struct Case {
        const char *name;
        double durationSeconds;
        bool preloadNext;
        bool hasNext;
        QString nextMedia;
        QString log;
    };
    // Each case expects exactly one PRELOAD log line. Only the lines logged after logsBefore
    // count, because the log capture keeps growing across cases.
    const QList<Case> cases{
        {"switched off", 60, false, true, "CLIP2", "[PRELOAD] Preload disabled for cue 'One'"},
        {"no duration", 0, true, true, "CLIP2", "[PRELOAD] Cue duration is 0 \u2014 skipping preload"},
        {"last cue", 60, true, false, {}, "[PRELOAD] No next cue after index 0"},
        {"next has no media",
         60,
         true,
         true,
         {},
         "[PRELOAD] Next cue 'Two' has no mediaName \u2014 skipping"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Cue first = makeCue(QStringLiteral("One"), CueType::instart, QStringLiteral("CLIP1"));
        first.duration = c.durationSeconds;
        first.preloadNext = c.preloadNext;
        QList<Cue> cues{first};
        if (c.hasNext)
            cues.append(makeCue(QStringLiteral("Two"), CueType::instart, c.nextMedia));
        model->setCues(cues);
        const qsizetype logsBefore = logsStartingWith(QStringLiteral("[PRELOAD] ")).size();
        model->go();
        advanceSeconds(59);
        EXPECT_EQ(logsStartingWith(QStringLiteral("[PRELOAD] ")).mid(logsBefore), QStringList{c.log});
        EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "CLIP1")"});
        // Returns the list to its start, so the next case's GO plays cue 0 again.
        model->resetPlayback();
    }
}

TEST_F(CueListViewModelPlaylistTest, PreloadAndClipLinesQuoteTheStartOfALongName)
{
    // Titles and clip names from a show file have no length bound; a log line on GO quotes their start alone.
    const QString longName = QStringLiteral("Opening ") + QString(100000, QLatin1Char('w'));
    // The excerpt is the first 80 characters followed by an ellipsis.
    const QString excerpt = longName.left(80) + QChar(0x2026);
    Cue first = makeCue(longName, CueType::instart, QStringLiteral("CLIP1"));
    first.duration = 60;
    first.preloadNext = true;
    Cue second = makeCue(longName, CueType::instart, {});
    second.duration = 60;
    Cue reel = playlist(true);
    reel.mediaItems[1].name = longName;
    model->setCues({first, second, reel});
    // Three GOs in turn: cue One logs that its next cue has no media name, cue Two logs that its
    // preload is off, and the reel logs the same under its short title. The 10 s step then moves
    // the reel to its second clip, whose long name is quoted.
    model->go();
    model->go();
    model->go();
    advanceSeconds(10);
    EXPECT_EQ(
        logsStartingWith(QStringLiteral("[PRELOAD] ")),
        (QStringList{QStringLiteral("[PRELOAD] Next cue '") + excerpt +
                         QStringLiteral("' has no mediaName \u2014 skipping"),
                     QStringLiteral("[PRELOAD] Preload disabled for cue '") + excerpt + QLatin1Char('\''),
                     QStringLiteral("[PRELOAD] Preload disabled for cue 'Reel'")}));
    EXPECT_EQ(logsStartingWith(QStringLiteral("[PLAYLIST] ")),
              QStringList{QStringLiteral("[PLAYLIST] Transitioned to clip 2/3: ") + excerpt});
}
