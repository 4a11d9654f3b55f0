// The test playback of a video cue against a loopback playout server: the lines it sends, the state it shows,
// and that nothing changes for a command that was not sent.
#include "views/editor/TestPlaybackControls.h"
#include "InstartFixture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <limits>

namespace {

// Runs a video cue's test playback against a loopback playout server and checks the exact AMCP
// lines sent, the form's state flags and which controls are shown. The helpers read the form's
// state and click a named button only after asserting that it is enabled. Most tests call
// sentLines() once first, to discard what opening sent, so later checks see only their own
// commands. Waits poll the state, because the server's replies arrive asynchronously.
class TestPlaybackControlsTest : public InstartFixture {
protected:
    const CueDetailView::State &state() const { return form->state(); }
    // Asserting that the button is enabled first keeps a disabled button from being clicked
    // silently with nothing sent.
    void click(const char *name)
    {
        QPushButton *button = child<QPushButton>(name);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
};

TEST_F(TestPlaybackControlsTest, ScriptedSessionSendsTheLinesOfEachStepInOrder)
{
    // A 30 s clip gives the slider 60 steps of half a second each.
    openSection(videoCue(QStringLiteral("AMB"), server.id, 30));
    sentLines();
    EXPECT_FALSE(shown("previewStatusBadge"));
    EXPECT_FALSE(child<QPushButton>("previewPauseButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("previewStopButton")->isEnabled());

    click("previewPlayButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isPreviewPlaying; }, 5000));
    EXPECT_TRUE(shown("previewStatusBadge"));
    EXPECT_EQ(child<QLabel>("previewStatusText")->text(), QStringLiteral("PLAYING"));

    click("previewPauseButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isPreviewPaused; }, 5000));
    EXPECT_TRUE(shown("previewResumeButton"));
    EXPECT_FALSE(shown("previewPlayButton"));
    EXPECT_TRUE(shown("resumeAfterScrubButton"));

    click("previewResumeButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isPreviewPaused; }, 5000));
    EXPECT_TRUE(state().isPreviewPlaying);

    // A drag from 0 to 12.5 s in the slider's 0.5 s steps: one PAUSE as it begins, a seek per step.
    auto *slider = child<QSlider>("previewSlider");
    EXPECT_EQ(slider->maximum(), 60);
    // Pressing the handle while playing starts a scrub, which sends one PAUSE and waits for the
    // paused state.
    slider->setSliderDown(true);
    EXPECT_TRUE(state().isScrubbing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isPreviewPaused; }, 5000));
    EXPECT_EQ(child<QLabel>("previewScrubHint")->text(), QStringLiteral("Scrubbing..."));
    EXPECT_FALSE(shown("resumeAfterScrubButton"));
    for (int step = 1; step <= 25; ++step)
        slider->setSliderPosition(step);
    slider->setSliderDown(false);
    EXPECT_FALSE(state().isScrubbing);
    EXPECT_DOUBLE_EQ(state().previewSeekPosition, 12.5);
    // 12.5 s shows as "00:12", and the 17.5 s left shows as "-00:17"; both are cut to whole
    // seconds.
    EXPECT_EQ(child<QLabel>("previewElapsed")->text(), QStringLiteral("00:12"));
    EXPECT_EQ(child<QLabel>("previewRemaining")->text(), QStringLiteral("-00:17"));
    EXPECT_TRUE(state().isPreviewPaused);
    ASSERT_TRUE(shown("resumeAfterScrubButton"));
    // Scrolls to the bottom so the controls are in view for the screenshot.
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    screenshot(QStringLiteral("instart-test-playback-paused"));

    click("resumeAfterScrubButton");
    // The resume after a scrub is delayed, so right after the click the state is still paused.
    EXPECT_TRUE(state().isPreviewPaused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isPreviewPaused; }, 5000));
    click("previewStopButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state().isPreviewPlaying; }, 5000));
    EXPECT_EQ(state().previewSeekPosition, 0);
    EXPECT_FALSE(shown("previewStatusBadge"));

    QStringList expected{QStringLiteral("PLAY 1-10 \"AMB\""), QStringLiteral("PAUSE 1-10"),
                         QStringLiteral("RESUME 1-10"), QStringLiteral("PAUSE 1-10")};
    // Each step seeks to its time times 25 frames, cut to a whole number; step 1 is 0.5 × 25 =
    // 12.5, which becomes 12.
    for (int step = 1; step <= 25; ++step)
        expected.append(QStringLiteral("CALL 1-10 SEEK %1").arg(qint64(step * 0.5 * 25)));
    // The release seeks to the last frame again (12.5 × 25 = 312.5, which becomes 312), and the
    // delayed resume seeks to it a third time before RESUME.
    expected += {QStringLiteral("CALL 1-10 SEEK 312"), QStringLiteral("CALL 1-10 SEEK 312"),
                 QStringLiteral("RESUME 1-10"), QStringLiteral("STOP 1-10")};
    EXPECT_EQ(sentLines(), expected);
}

TEST_F(TestPlaybackControlsTest, PlayWhilePlayingRestartsAndADragFromIdleOnlySeeks)
{
    openSection(videoCue(QStringLiteral("AMB"), server.id, 10));
    sentLines();
    auto *slider = child<QSlider>("previewSlider");
    // Idle: the drag seeks but neither pauses nor offers "Hervat afspelen".
    slider->setSliderDown(true);
    slider->setSliderPosition(1);
    slider->setSliderDown(false);
    EXPECT_FALSE(state().isPreviewPlaying);
    EXPECT_FALSE(shown("resumeAfterScrubButton"));
    // Moving to position 1 and releasing there each send the seek for 0.5 s, hence two identical
    // lines.
    EXPECT_EQ(sentLines(), (QStringList{"CALL 1-10 SEEK 12", "CALL 1-10 SEEK 12"}));

    click("previewPlayButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isPreviewPlaying; }, 5000));
    // Starting play puts the slider back at zero.
    EXPECT_EQ(slider->value(), 0);
    // The channel and layer are read at each press.
    form->cue().update([](Cue &cue) {
        cue.channel = 2;
        cue.layer = 20;
    });
    // Play while playing sends a fresh PLAY, as Restart does, both on the new channel and layer.
    click("previewPlayButton");
    click("previewRestartButton");
    click("previewStopButton");
    EXPECT_EQ(sentLines(),
              (QStringList{"PLAY 1-10 \"AMB\"", "PLAY 2-20 \"AMB\"", "PLAY 2-20 \"AMB\"", "STOP 2-20"}));
}

TEST_F(TestPlaybackControlsTest, WithoutALinkTheStateStaysAndTheHubSaysNothingWasSent)
{
    // The offline device has no connection, so each press is logged instead of sent and the state
    // never turns to playing.
    openSection(videoCue(QStringLiteral("AMB"), offline.id, 10));
    click("previewPlayButton");
    click("previewRestartButton");
    EXPECT_FALSE(state().isPreviewPlaying);
    EXPECT_FALSE(shown("previewStatusBadge"));
    EXPECT_EQ(logsStartingWith(QStringLiteral("No connection for device ")),
              (QStringList{"No connection for device Offline", "No connection for device Offline"}));

    // Paused on a link that has gone since: "Hervat afspelen" seeks and resumes nowhere, and stays paused.
    form->updateState([](CueDetailView::State &now) {
        now.isPreviewPlaying = true;
        now.isPreviewPaused = true;
    });
    click("resumeAfterScrubButton");
    click("previewStopButton");
    // The resume follows after a delay, so the test waits for its log line, which comes after the
    // seek's and the stop's.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logsStartingWith(QStringLiteral("Not sent (no connection for device Offline): RESUME"))
                       .size() == 1;
        },
        5000));
    // A command that was not sent leaves the state as it was, even for the stop.
    EXPECT_TRUE(state().isPreviewPlaying);
    EXPECT_TRUE(state().isPreviewPaused);
    EXPECT_EQ(logsStartingWith(QStringLiteral("Not sent")),
              (QStringList{"Not sent (no connection for device Offline): CALL 1-10 SEEK 0",
                           "Not sent (no connection for device Offline): STOP 1-10",
                           "Not sent (no connection for device Offline): RESUME 1-10"}));
}

TEST_F(TestPlaybackControlsTest, TheDelayedResumeOutlivesTheEditor)
{
    openSection(videoCue(QStringLiteral("AMB"), server.id, 10));
    form->updateState([](CueDetailView::State &now) {
        now.isPreviewPlaying = true;
        now.isPreviewPaused = true;
    });
    sentLines();
    click("resumeAfterScrubButton");
    // Destroying the form right after the click shows that the pending resume does not depend on
    // the editor object.
    form.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return peer.lines().last().trimmed() == QStringLiteral("RESUME 1-10"); }, 5000));
    EXPECT_EQ(sentLines(), (QStringList{"CALL 1-10 SEEK 0", "RESUME 1-10"}));
}

TEST_F(TestPlaybackControlsTest, AClickOnTheGrooveJumpsThereAndSeeks)
{
    openSection(videoCue(QStringLiteral("AMB"), server.id, 20));
    // A fixed size gives the groove a known width for the click point.
    form->resize(680, 1200);
    click("previewPlayButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isPreviewPlaying; }, 5000));
    sentLines();
    auto *slider = child<QSlider>("previewSlider");
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // The groove rectangle comes from the slider's style, using an option built the same way the
    // slider's own is, so the click lands on the groove as drawn.
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    // Three quarters along a 20 s groove is about 15 s, hence the check between 10 and 20.
    const QPoint target(groove.left() + groove.width() * 3 / 4, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, target);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, target);
    EXPECT_GT(state().previewSeekPosition, 10.0);
    EXPECT_LT(state().previewSeekPosition, 20.0);
    // A click while playing acts like a short scrub: it pauses, then seeks once to the computed
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().isPreviewPaused; }, 5000));
    const QString seek = QStringLiteral("CALL 1-10 SEEK %1")
                             .arg(TestPlaybackControls::frameNumber(state().previewSeekPosition));
    EXPECT_EQ(sentLines(), (QStringList{"PAUSE 1-10", seek}));
    EXPECT_TRUE(shown("resumeAfterScrubButton"));
}

TEST_F(TestPlaybackControlsTest, TheScrubberNeedsAFinitePositiveDurationAndFramesNeverOverflow)
{
    const struct {
        double duration;
        bool scrubber;
    } table[] = {{0, false},
                 {-3, false},
                 {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), false},
                 {0.3, true},
                 {1e300, true}};
    openSection(videoCue(QStringLiteral("AMB"), server.id));
    for (const auto &row : table) {
        // Only a finite duration above zero shows the scrubber, while play stays available in
        // every case.
        form->cue().update([&](Cue &cue) { cue.duration = row.duration; });
        EXPECT_EQ(shown("previewScrubber"), row.scrubber) << row.duration;
        EXPECT_TRUE(shown("previewPlayButton")) << row.duration;
    }
    // 12.5 × 25 = 312.5 and 0.5 × 25 = 12.5, both cut to whole frames.
    EXPECT_EQ(TestPlaybackControls::frameNumber(12.5), 312);
    EXPECT_EQ(TestPlaybackControls::frameNumber(0.5), 12);
    // A product beyond qint64's range clamps to its maximum, and NaN gives 0.
    EXPECT_EQ(TestPlaybackControls::frameNumber(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(TestPlaybackControls::frameNumber(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(TestPlaybackControlsTest, AQuoteAndALineBreakReachTheServerAsOneEscapedLineThatThePreviewShows)
{
    InstartVideoSection &section = openSection(videoCue(QStringLiteral("say \"hi\"\nAMB"), server.id));
    sentLines();
    // The quote and the line break are escaped inside the quoted name, so the whole command stays
    // on one line.
    const QString line = QStringLiteral("PLAY 1-10 \"say \\\"hi\\\"\\nAMB\"");
    EXPECT_EQ(child<QLabel>("amcpPreview")->text(), line);
    click("previewPlayButton");
    EXPECT_EQ(sentLines(), QStringList{line});

    // No name: no preview and no test playback; a name without a device: the preview only.
    form->cue().update([](Cue &cue) { cue.mediaName.clear(); });
    EXPECT_FALSE(shown("amcpPreview"));
    EXPECT_FALSE(shown("testPlayback"));
    form->cue().update([](Cue &cue) {
        cue.mediaName = QStringLiteral("AMB");
        cue.targetDeviceID.reset();
        cue.channel = 3;
        // The preview uses the cue's channel and layer as they are, even a layer of 1200.
        cue.layer = 1200;
    });
    EXPECT_TRUE(shown("amcpPreview"));
    EXPECT_EQ(child<QLabel>("amcpPreview")->text(), QStringLiteral("PLAY 3-1200 \"AMB\""));
    EXPECT_FALSE(shown("testPlayback"));
    // Without a device the section also leaves out the local output layout.
    EXPECT_FALSE(section.showsLocalOutputLayout());
}

} // namespace
