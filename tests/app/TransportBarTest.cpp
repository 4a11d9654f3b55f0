// The transport bar over the real engine: GO and STOP by key, the focus rule, the time and deviation badges.
#include "app/TransportBar.h"
#include "RowsFixture.h"
#include "app/TimeFormatters.h"
#include "support/RenderedText.h"
#include "views/cuelist/OverviewCueRow.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/ShownLine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

// Builds a TransportBar over the fixture's model inside the shared window and finds its parts by
// object name, so the tests check the widgets a user sees.
class TransportBarTest : public RowsFixture {
protected:
    // Call it before showWindow so the bar is laid out with the window. addWidget reparents the
    // bar to the window, which then owns it; the raw pointer stays valid until the window is
    // destroyed.
    TransportBar &makeBar()
    {
        bar = new TransportBar(model.get());
        windowLayout->addWidget(bar);
        return *bar;
    }
    // findChild returns null when no label has that name, so a misspelt name fails at the
    // dereference in the test and not here.
    QLabel *label(const char *name) const { return bar->findChild<QLabel *>(QString::fromLatin1(name)); }
    bool shown(const char *name) const
    {
        // isVisible is true only if the widget and every ancestor are shown, so before showWindow
        // this reports false even for parts the bar means to show.
        return bar->findChild<QWidget *>(QString::fromLatin1(name))->isVisible();
    }

    TransportBar *bar = nullptr;
};

// formatMinutesSeconds keeps counting minutes past an hour (3723 s gives 62:03), while
// formatCountdown switches to h:mm:ss (1:02:03). Both truncate fractions, so 59.9 gives 00:59.
TEST(TimeFormattersTest, MinutesSecondsAndCountdown)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        const char *minutesSeconds;
        const char *countdown;
    };
    // NaN, both infinities and 1e30 render as 00:00 in both formats, and a countdown of -3 s is
    // clamped to 00:00.
    const QList<Case> cases{
        {0, "00:00", "00:00"},      {9.9, "00:09", "00:09"},        {59.9, "00:59", "00:59"},
        {3599.9, "59:59", "59:59"}, {3600, "60:00", "1:00:00"},     {3723, "62:03", "1:02:03"},
        {4500, "75:00", "1:15:00"}, {90061, "1501:01", "25:01:01"}, {-3, "00:-3", "00:00"},
        {nan, "00:00", "00:00"},    {inf, "00:00", "00:00"},        {-inf, "00:00", "00:00"},
        {1e30, "00:00", "00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        // Negative finite seconds skip the formatMinutesSeconds check, so for -3 only the
        // countdown column is compared.
        if (c.seconds >= 0 || !std::isfinite(c.seconds)) {
            EXPECT_EQ(formatMinutesSeconds(c.seconds), QString::fromLatin1(c.minutesSeconds));
        }
        EXPECT_EQ(formatCountdown(c.seconds), QString::fromLatin1(c.countdown));
    }
}

// A deviation of exactly 5 s either way is on schedule. Past that, positive values count as behind
// (5.4) and negative values as ahead (-65.9).
TEST(TimeFormattersTest, DeviationClassBoundsAreOnSchedule)
{
    using D = TransportBar::DeviationClass;
    EXPECT_EQ(TransportBar::deviationClass(5.0), D::onSchedule);
    EXPECT_EQ(TransportBar::deviationClass(-5.0), D::onSchedule);
    EXPECT_EQ(TransportBar::deviationClass(5.4), D::behind);
    EXPECT_EQ(TransportBar::deviationClass(-65.9), D::ahead);
}

// Keys go to the window and not to the bar, so GO and STOP have to work from anywhere in the
// window while no text field has focus.
TEST_F(TransportBarTest, SpaceGoesLiveAndEscapeReturnsToStandby)
{
    model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 90),
                    rowsCue(QStringLiteral("Interview"), QStringLiteral("TALK"), 60)});
    makeBar();
    showWindow();
    EXPECT_TRUE(shown("standbyRow"));
    EXPECT_EQ(label("runStateLabel")->text(), QStringLiteral("STANDBY"));
    EXPECT_FALSE(bar->stopButton()->isVisible());
    EXPECT_EQ(label("nextTitleLabel")->text(), QStringLiteral("Opening"));
    EXPECT_FALSE(shown("plannedStartLabel"));

    // Escape in standby does nothing.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // With no live cue, Escape sends nothing.
    EXPECT_TRUE(sentLines().isEmpty());

    // Space triggers the first cue, and the PLAY line carries that cue's command name.
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "OPEN")"});
    EXPECT_TRUE(shown("liveRows"));
    EXPECT_FALSE(shown("standbyRow"));
    EXPECT_EQ(label("liveLabel")->text(), QStringLiteral("LIVE"));
    EXPECT_EQ(label("currentTitleLabel")->text(), QStringLiteral("Opening"));
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_EQ(bar->stopButton()->toolTip(), QStringLiteral("Stop current cue (Esc)"));
    EXPECT_EQ(bar->goButton()->toolTip(), QStringLiteral("Trigger next cue (Spacebar)"));
    // After GO the next-cue label moves on to the second cue.
    EXPECT_EQ(label("nextTitleLabel")->text(), QStringLiteral("Interview"));

    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Stopping sends at least one line; its wording is not pinned here.
    EXPECT_FALSE(sentLines().isEmpty());
    EXPECT_TRUE(shown("standbyRow"));
    EXPECT_FALSE(bar->stopButton()->isVisible());
    EXPECT_FALSE(model->currentCue().has_value());
}

TEST_F(TransportBarTest, LiveRowIsCentredAndALongTitleIsCut)
{
    const QString longTitle = QStringLiteral("Interview met de burgemeester over de plannen voor het nieuwe "
                                             "stadhuis, de haven, de bibliotheek en het station")
                                  .repeated(3);
    model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 90),
                    rowsCue(longTitle, QStringLiteral("TALK"), 90)});
    makeBar();
    showWindow();
    // go() is called on the model directly, so the bar has to follow model changes and not only
    // its own button.
    model->go();
    // Layout requests are posted events; flushing them first makes the geometry reflect the new
    // title before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel *title = label("currentTitleLabel");
    QWidget *row = title->parentWidget();
    // The title's text is drawn from the label's left edge.
    const int textRight = title->x() + title->fontMetrics().horizontalAdvance(title->text());
    // Centring check: the empty space left of the row's children should match the space right of
    // the title's drawn text, within 2 px.
    EXPECT_LE(std::abs(row->childrenRect().left() - (row->width() - textRight)), 2)
        << "dot, LIVE and title stand in the middle of the column";
    // A short title gets its full width and is not cut.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(QStringLiteral("Opening")));

    model->go();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The label keeps the whole title as its text. The cut happens only in the width it is given.
    EXPECT_EQ(title->text(), longTitle);
    EXPECT_LT(title->width(), title->fontMetrics().horizontalAdvance(longTitle));
    // The row's right edge stays left of the STOP button, so a long title never runs under it.
    EXPECT_LE(row->mapTo(bar, QPoint(row->width(), 0)).x(), bar->stopButton()->x());
    // The GO button stays inside the bar however long the title is.
    EXPECT_TRUE(bar->rect().contains(bar->goButton()->geometry()));
}

TEST_F(TransportBarTest, TextInputKeepsSpaceAndEscape)
{
    model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 90)});
    makeBar();
    auto *field = new QLineEdit;
    windowLayout->addWidget(field);
    showWindow();
    field->setFocus();
    // Focus arrives through asynchronous window activation, so the test waits up to 2 s for it and
    // aborts if it never comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));

    // A space typed into the field lands in its text and does not trigger GO.
    QTest::keyClicks(field, QStringLiteral("a b"));
    EXPECT_EQ(field->text(), QStringLiteral("a b"));
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_FALSE(model->currentCue().has_value());

    // A click on GO still works while the field has focus.
    bar->goButton()->click();
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "OPEN")"});
    // Escape typed into the field leaves the cue running. The PLAY line read above is not returned
    // again, so sentLines yields only lines sent since the last call.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(model->currentCue().has_value());
    EXPECT_TRUE(sentLines().isEmpty());

    // Away from the field the keys work again.
    field->clearFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(model->currentCue().has_value());
}

TEST_F(TransportBarTest, TheGoButtonNamesTheNextCueInAbout24Characters)
{
    const QString welcome = QStringLiteral("Welcome talk by the mayor of the city on the new harbour");
    model->setCues({rowsCue(QStringLiteral("Opening"), QStringLiteral("OPEN"), 90),
                    rowsCue(welcome, QStringLiteral("TALK"), 90),
                    rowsCue(QStringLiteral("Opening of the exhibition"), QStringLiteral("EXPO"), 90)});
    makeBar();
    showWindow();
    auto *next = static_cast<QLabel *>(label("nextTitleLabel"));
    // Flushes layout, then elides the text to the label's content width, which gives the
    // characters the label would actually draw.
    const auto shownText = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return next->fontMetrics().elidedText(next->text(), Qt::ElideRight, next->contentsRect().width());
    };
    struct Step {
        const char *what;
        QString title;
    };
    // A short name, then a long one, then one just over 24 characters: each as much as fits of about 24.
    for (const Step &step : {Step{"standby", QStringLiteral("Opening")}, Step{"first cue live", welcome},
                             Step{"second cue live", QStringLiteral("Opening of the exhibition")}}) {
        SCOPED_TRACE(step.what);
        // The standby step presses nothing. Each later step presses GO once, which makes the
        // step's title the next cue.
        if (step.title != QStringLiteral("Opening"))
            model->go();
        ASSERT_EQ(next->text(), step.title);
        // The tooltip carries the full title even when the label shows it cut.
        EXPECT_EQ(renderedText(next->toolTip()), step.title);
        const QString shown = shownText();
        // Titles of up to 20 characters must show whole. Longer ones show 20 to 32 characters,
        // ellipsis included: the 57-character welcome title is cut, and the 25-character one may
        // or may not be.
        if (step.title.size() <= 20)
            EXPECT_EQ(shown, step.title);
        else
            EXPECT_GE(shown.size(), 20) << shown.toStdString();
        EXPECT_LE(shown.size(), 32) << shown.toStdString();
        EXPECT_TRUE(bar->rect().contains(bar->goButton()->geometry()));
    }

    // The name takes the hover for its tooltip, yet a click on it is a click on GO.
    const std::optional<Cue> before = model->currentCue();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_NE(model->currentCue()->id, before->id);
}

TEST_F(TransportBarTest, TheNextCuesTooltipShowsItsTitleLiterally)
{
    const MarkupTexts markup;
    QList<Cue> cues;
    // One cue per markup title, in the same order, so each go() moves the next-cue label on to the
    // following title.
    for (const QString &title : markup.all())
        cues.append(rowsCue(title, QStringLiteral("CLIP"), 30));
    model->setCues(cues);
    makeBar();
    showWindow();
    auto *next = label("nextTitleLabel");
    for (const QString &title : markup.all()) {
        SCOPED_TRACE(title.toStdString());
        // One line: a line break in the title shows as a space.
        ASSERT_EQ(next->text(), QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // shownToolTip gives the tooltip label shown for the widget, or null if none appeared.
        QLabel *tip = shownToolTip(next);
        ASSERT_NE(tip, nullptr);
        // The tooltip text must match the title exactly, line breaks included, with no markup
        // interpreted.
        EXPECT_EQ(renderedText(tip), title);
        model->go();
    }
}

TEST_F(TransportBarTest, AMegabyteTitleReachesTheLabelsAsALinesWorth)
{
    // Titles from a show file have no length bound; the labels are given what one line can show.
    const QString huge = QStringLiteral("Opening ") + QString(1'000'000, QLatin1Char('w'));
    model->setCues({rowsCue(huge, QStringLiteral("OPEN"), 90), rowsCue(huge, QStringLiteral("TALK"), 90)});
    makeBar();
    showWindow();
    QLabel *next = label("nextTitleLabel");
    EXPECT_TRUE(next->text().startsWith(QStringLiteral("Opening www")));
    // The label text is capped at shownLineMaxChars and the tooltip at twice that, whatever the
    // title's length.
    EXPECT_LE(next->text().size(), shownLineMaxChars);
    EXPECT_LE(next->toolTip().size(), 2 * shownLineMaxChars);
    model->go();
    QLabel *current = label("currentTitleLabel");
    EXPECT_TRUE(current->text().startsWith(QStringLiteral("Opening www")));
    EXPECT_LE(current->text().size(), shownLineMaxChars);
    // After GO both cues carry the huge title, and both the current and the next label stay within
    // the cap.
    EXPECT_LE(next->text().size(), shownLineMaxChars);
}

TEST_F(TransportBarTest, EmptyListGoChangesNothing)
{
    makeBar();
    showWindow();
    // With no cues the next-cue label is hidden, and Space sends nothing and leaves the bar in
    // standby.
    EXPECT_FALSE(label("nextTitleLabel")->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_TRUE(shown("standbyRow"));
}

TEST_F(TransportBarTest, RemainingTimeBadgeFollowsTheCue)
{
    using S = TransportBar::TimingState;
    struct Step {
        double elapsedSeconds;
        const char *time;
        S state;
        bool plus;
    };
    // For a 90 s cue: at 80 s the 10 s left already count as warning, and 80.1 s shows 00:09
    // because 9.9 is truncated. At exactly 90 s it reads 00:00 and is back to normal, not
    // overtime. At 102.5 s it shows 00:12 with the plus sign and the overtime state.
    const QList<Step> steps{
        {0, "01:30", S::normal, false},      {80.0, "00:10", S::warning, false},
        {80.1, "00:09", S::warning, false},  {90.0, "00:00", S::normal, false},
        {102.5, "00:12", S::overtime, true},
    };
    model->setCues({rowsCue(QStringLiteral("Ninety"), QStringLiteral("NINETY"), 90)});
    makeBar();
    showWindow();
    bar->goButton()->click();
    double elapsed = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.elapsedSeconds);
        // Elapsed time only moves forward, so the fixture clock is advanced by the difference from
        // the previous step.
        if (step.elapsedSeconds > elapsed)
            advanceSeconds(step.elapsedSeconds - elapsed);
        elapsed = step.elapsedSeconds;
        EXPECT_EQ(label("remainingTimeLabel")->text(), QString::fromLatin1(step.time));
        EXPECT_EQ(bar->shownTimingState(), step.state);
        EXPECT_EQ(shown("overtimeSign"), step.plus);
        // Opacity is pinned only outside the warning state, because warning digits blink.
        if (step.state != S::warning) {
            EXPECT_EQ(bar->timeTextOpacity(), 1.0);
        }
    }
}

TEST_F(TransportBarTest, WarningDigitsBlinkWithTheWallClock)
{
    // An 8 s cue one second in has 7 s left, which is inside the warning band.
    model->setCues({rowsCue(QStringLiteral("Short"), QStringLiteral("SHORT"), 8)});
    makeBar();
    showWindow();
    bar->goButton()->click();
    advanceSeconds(1);
    ASSERT_EQ(bar->shownTimingState(), TransportBar::TimingState::warning);
    const double before = bar->timeTextOpacity();
    clock.shiftWallClockMs(500);
    // Where the blink starts is not fixed, so the expected value is the opposite of whatever
    // opacity was first seen, toggling between 1.0 and 0.3 on each 500 ms of wall clock.
    const double expected = before == 1.0 ? 0.3 : 1.0;
    // The opacity changes from a timer, not at once, so the test polls for up to 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->timeTextOpacity() == expected; }, 2000));
    clock.shiftWallClockMs(500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->timeTextOpacity() == before; }, 2000));
}

TEST_F(TransportBarTest, LongRemainingTimeIsNotWrapped)
{
    model->setCues({rowsCue(QStringLiteral("Long"), QStringLiteral("LONG"), 4000)});
    makeBar();
    showWindow();
    bar->goButton()->click();
    // 4000 - 277 leaves 3723 s. The badge uses minutes and seconds, giving 62:03 and not 1:02:03.
    advanceSeconds(277);
    EXPECT_EQ(label("remainingTimeLabel")->text(), QStringLiteral("62:03"));
}

TEST_F(TransportBarTest, DeviationBadgeAgainstThePlannedStart)
{
    model->setCues({rowsCue(QStringLiteral("First"), QStringLiteral("FIRST"), 70),
                    rowsCue(QStringLiteral("Second"), QStringLiteral("SECOND"), 600)});
    makeBar();
    showWindow();
    EXPECT_FALSE(shown("plannedStartLabel"));
    bar->goButton()->click();
    // Without a planned show start, neither the start label nor the deviation badge appears.
    EXPECT_FALSE(shown("deviationBadge"));
    model->stop();

    // Stop, then reset, so the next GO starts again from the first cue.
    model->resetPlayback();
    // The planned start is set to the fixture's current wall time, and the label shows it in local
    // HH:mm.
    const QDateTime planned = clock.wallNow();
    model->setPlannedShowStartTime(planned);
    EXPECT_TRUE(shown("plannedStartLabel"));
    EXPECT_EQ(label("plannedStartLabel")->text(),
              QStringLiteral("Start: ") + planned.toLocalTime().toString(QStringLiteral("HH:mm")));

    const auto expectBadge = [&](const char *time, const char *text) {
        // The badge reads the deviation afresh once a second, without a model change.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // An empty time means the time part must be hidden, which is how on schedule is
                // shown.
                return label("deviationLabel")->text() == QString::fromLatin1(text) &&
                       (QByteArray(time).isEmpty() ? !shown("deviationTime")
                                                   : label("deviationTime")->text() == QLatin1String(time));
            },
            2000))
            << label("deviationTime")->text().toStdString() << " "
            << label("deviationLabel")->text().toStdString();
        EXPECT_TRUE(shown("deviationBadge"));
    };
    // On the first cue the deviation is the time since the show start.
    bar->goButton()->click();
    // At 5 s past the planned start the first cue is still inside the on-schedule band. At 5.4 s
    // it reads behind by +00:05, with the fraction truncated.
    clock.advanceSeconds(5.0);
    expectBadge("", "OP SCHEMA");
    clock.advanceSeconds(0.4);
    expectBadge("+00:05", "ACHTER");

    // The second cue was planned 70 s after the show start.
    model->resetPlayback();
    // Two GOs after the reset make the second cue live, so its own planned offset is what it is
    // measured against.
    bar->goButton()->click();
    bar->goButton()->click();
    clock.advanceSeconds(4.1);
    // Early on the second cue the badge reads ahead by 01:05. Letting the rest of the 65 s pass
    // brings it back to on schedule.
    expectBadge("-01:05", "VOOR");
    clock.advanceSeconds(65.0 - 4.1);
    expectBadge("", "OP SCHEMA");
}

// A cue whose commands reached no device says so, with the device, in the transport bar and on its live row
// in the overview, until the next GO starts a cue whose commands all go out.
TEST_F(TransportBarTest, CommandsThatWentNowhereShowUntilTheNextGo)
{
    // The offline device points at an unused loopback port, so nothing accepts its commands.
    const Device offline = loopbackDevice(QStringLiteral("Studio B"), DeviceType::casparCG,
                                          unusedLoopbackPort(), ConnectionType::tcp, false);
    hub().setDevices({server, localOutput, offline});
    Cue unreachable = rowsCue(QStringLiteral("Elsewhere"), QStringLiteral("ELSEWHERE"), 60);
    unreachable.targetDeviceID = offline.id;
    Cue reachable = rowsCue(QStringLiteral("Here"), QStringLiteral("HERE"), 60);
    reachable.targetDeviceID = server.id;
    model->setCues({unreachable, reachable});
    makeBar();
    auto *overview = new ShowOverviewView(model.get());
    windowLayout->addWidget(overview);
    // The window is made large enough for the overview to lay out its cue rows, so cueRow can find
    // them.
    window->resize(900, 500);
    showWindow();
    // Before any GO there is nothing to report as unsent.
    EXPECT_TRUE(bar->unsentText().isEmpty());

    // The first cue targets the offline device. The bar and that cue's overview row show the same
    // text naming the device, and the other row stays empty.
    model->go();
    const QString expected = QStringLiteral("Niet gestuurd naar Studio B");
    EXPECT_EQ(bar->unsentText(), expected);
    EXPECT_TRUE(label("unsentCommandsLabel")->isVisible());
    EXPECT_EQ(overview->cueRow(unreachable.id)->unsentText(), expected);
    EXPECT_TRUE(overview->cueRow(reachable.id)->unsentText().isEmpty());
    // The notice is tied to the cue, not to a timer, so two seconds later it is still there.
    advanceSeconds(2);
    EXPECT_EQ(bar->unsentText(), expected) << "it stays while the cue runs";

    model->go();
    // Only the reachable cue's line reaches the server, and the GO that sent it clears the notice
    // in both places.
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "HERE")"});
    EXPECT_TRUE(bar->unsentText().isEmpty());
    EXPECT_FALSE(label("unsentCommandsLabel")->isVisible());
    EXPECT_TRUE(overview->cueRow(unreachable.id)->unsentText().isEmpty());
    EXPECT_TRUE(overview->cueRow(reachable.id)->unsentText().isEmpty());
}
