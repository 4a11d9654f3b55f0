// The timer window's faces: the time texts, the choice of face and the mode rules, the countdown and banner
// figures against the engine, and what is actually drawn at two window sizes.
#include "TimerWindowFixture.h"

#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <cmath>
#include <numbers>

namespace {

struct SecondsCase {
    double seconds;
    const char *minutesSeconds;
    const char *hoursMinutesSeconds;
};

} // namespace

TEST(TimerWindowViewFormatTest, TimeTextsDropTheFractionAndNeverCapTheirLeadingField)
{
    const SecondsCase cases[] = {
        {0, "00:00", "0:00:00"},        {0.5, "00:00", "0:00:00"},  {9.6, "00:09", "0:00:09"},
        {59.9, "00:59", "0:00:59"},     {60, "01:00", "0:01:00"},   {754, "12:34", "0:12:34"},
        {3599.99, "59:59", "0:59:59"},  {3723, "62:03", "1:02:03"}, {3725, "62:05", "1:02:05"},
        {90000, "1500:00", "25:00:00"},
    };
    for (const SecondsCase &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(TimerWindowView::formatMinutesSeconds(c.seconds), QString::fromLatin1(c.minutesSeconds));
        EXPECT_EQ(TimerWindowView::formatHoursMinutesSeconds(c.seconds),
                  QString::fromLatin1(c.hoursMinutesSeconds));
    }
    // Figures that are no time at all still give a text.
    EXPECT_EQ(TimerWindowView::formatMinutesSeconds(std::nan("")), QStringLiteral("00:00"));
    EXPECT_EQ(TimerWindowView::formatHoursMinutesSeconds(INFINITY), QStringLiteral("0:00:00"));
}

TEST(TimerWindowViewFormatTest, DutchDateCapitalisesEveryWord)
{
    const struct {
        QDate date;
        const char *text;
    } cases[] = {
        {QDate(2025, 3, 3), "Maandag 3 Maart 2025"},
        {QDate(2025, 12, 25), "Donderdag 25 December 2025"},
        {QDate(2026, 6, 14), "Zondag 14 Juni 2026"},
    };
    for (const auto &c : cases) {
        // Noon local time: the same day in any time zone the machine is in.
        EXPECT_EQ(TimerWindowView::formatDutchDate(QDateTime(c.date, QTime(12, 0), Qt::LocalTime)),
                  QString::fromUtf8(c.text));
    }
}

TEST(TimerWindowViewFormatTest, ModeTextsAreTheLabelsInSwitcherOrder)
{
    EXPECT_EQ(allCases<TimerDisplayMode>(),
              (QList<TimerDisplayMode>{TimerDisplayMode::countdown, TimerDisplayMode::broadcastClock}));
    EXPECT_EQ(toString(TimerDisplayMode::countdown), QStringLiteral("Countdown"));
    EXPECT_EQ(toString(TimerDisplayMode::broadcastClock), QStringLiteral("Clock"));
    EXPECT_EQ(fromString<TimerDisplayMode>(QStringLiteral("Clock")), TimerDisplayMode::broadcastClock);
    EXPECT_EQ(fromString<TimerDisplayMode>(QStringLiteral("Countdown")), TimerDisplayMode::countdown);
    EXPECT_EQ(fromString<TimerDisplayMode>(QStringLiteral("clock")), std::nullopt);
    EXPECT_EQ(fromString<TimerDisplayMode>(QStringLiteral("broadcastClock")), std::nullopt);
}

TEST(TimerWindowViewFormatTest, EndOfShowWinsThenACueOnAirThenTheMode)
{
    using Face = TimerWindowView::Face;
    const struct {
        bool ended;
        TimerDisplayMode mode;
        bool cue;
        Face face;
    } cases[] = {
        {true, TimerDisplayMode::countdown, true, Face::ended},
        {true, TimerDisplayMode::broadcastClock, false, Face::ended},
        {false, TimerDisplayMode::broadcastClock, true, Face::countdown},
        {false, TimerDisplayMode::countdown, true, Face::countdown},
        {false, TimerDisplayMode::countdown, false, Face::standby},
        {false, TimerDisplayMode::broadcastClock, false, Face::broadcastClock},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TimerWindowView::chooseFace(c.ended, c.mode, c.cue), c.face);
}

class TimerWindowViewTest : public TimerWindowFixture {
protected:
    void click(TimerWindowView &view, TimerDisplayMode mode)
    {
        if (view.size() != QSize(800, 500))
            view.resize(800, 500);
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.modeButtonRect(mode).center().toPoint());
    }
};

TEST_F(TimerWindowViewTest, ModeFollowsTheFirstCueAndTheClearedEndButNotTheStateItOpensIn)
{
    using Face = TimerWindowView::Face;
    // Opened idle: the clock.
    auto idle = makeView();
    EXPECT_EQ(idle->face(), Face::broadcastClock);

    // The first GO switches to the countdown; "Clock" pressed during the cue keeps the countdown.
    runCue(60, 5);
    EXPECT_EQ(idle->displayMode(), TimerDisplayMode::countdown);
    EXPECT_EQ(idle->face(), Face::countdown);

    // Opened while a cue runs: the countdown shows, but the mode stays on the clock.
    auto opened = makeView();
    EXPECT_EQ(opened->displayMode(), TimerDisplayMode::broadcastClock);
    EXPECT_EQ(opened->face(), Face::countdown);

    click(*idle, TimerDisplayMode::broadcastClock);
    EXPECT_EQ(idle->displayMode(), TimerDisplayMode::broadcastClock);
    EXPECT_EQ(idle->face(), Face::countdown);

    // GO to the next cue: one cue replaced by another changes no mode.
    idle->setDisplayMode(TimerDisplayMode::countdown);
    opened->setDisplayMode(TimerDisplayMode::broadcastClock);
    model->go();
    EXPECT_EQ(opened->displayMode(), TimerDisplayMode::broadcastClock);

    // Stop: the countdown mode leaves "STANDBY" until "Clock" is pressed; the clock mode shows the clock.
    model->stop();
    EXPECT_EQ(idle->face(), Face::standby);
    EXPECT_EQ(opened->face(), Face::broadcastClock);
    click(*idle, TimerDisplayMode::broadcastClock);
    EXPECT_EQ(idle->face(), Face::broadcastClock);
}

TEST_F(TimerWindowViewTest, EndedFaceStaysThroughAGoAndAResetBringsTheClockBack)
{
    using Face = TimerWindowView::Face;
    runCue(5000, 3723);
    auto view = makeView(TimerDisplayMode::countdown);
    model->endShow();
    EXPECT_EQ(view->face(), Face::ended);
    ASSERT_TRUE(model->showDuration().has_value());
    EXPECT_EQ(TimerWindowView::formatHoursMinutesSeconds(*model->showDuration()), QStringLiteral("1:02:03"));

    // GO after the end: the mode turns to the countdown, the end time still wins.
    view->setDisplayMode(TimerDisplayMode::broadcastClock);
    model->go();
    EXPECT_EQ(view->displayMode(), TimerDisplayMode::countdown);
    EXPECT_EQ(view->face(), Face::ended);

    // A reset clears the end time (and takes the cue off air): the clock returns.
    model->resetPlayback();
    EXPECT_EQ(view->displayMode(), TimerDisplayMode::broadcastClock);
    EXPECT_EQ(view->face(), Face::broadcastClock);
}

TEST_F(TimerWindowViewTest, CountdownDigitsFollowTheEngineFigures)
{
    const QColor white = namedColor(NamedColor::white);
    const QColor yellow = namedColor(NamedColor::yellow);
    const QColor orange = namedColor(NamedColor::orange);
    const struct {
        double elapsed;
        bool plus;
        const char *text;
        QColor color;
    } cases[] = {
        {49.9, false, "00:10", white},   {50.0, false, "00:10", yellow}, {59.9, false, "00:00", yellow},
        {60.0, false, "00:00", white},   {60.5, true, "00:00", orange},  {75.4, true, "00:15", orange},
        {3660.0, true, "60:00", orange},
    };
    runCue(60, 0.1);
    auto view = makeView();
    double elapsed = 0.1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elapsed);
        advanceSeconds(c.elapsed - elapsed);
        elapsed = c.elapsed;
        const TimerWindowView::CountdownReadout readout = view->countdownReadout();
        EXPECT_EQ(readout.title, QStringLiteral("Keynote"));
        EXPECT_EQ(readout.plus, c.plus);
        EXPECT_EQ(readout.text, QString::fromLatin1(c.text));
        EXPECT_EQ(readout.color, c.color);
        if (readout.color != yellow) {
            EXPECT_EQ(readout.opacity, 1.0);
        }
    }
}

TEST_F(TimerWindowViewTest, WarningDigitsDimForEveryOtherHalfSecondOfTheWallClock)
{
    runCue(60, 50);
    auto view = makeView();
    // The test clock stands on a whole second.
    ASSERT_EQ(clock.wallNow().time().msec(), 0);
    EXPECT_EQ(view->countdownReadout().opacity, 1.0);
    clock.shiftWallClockMs(500);
    EXPECT_EQ(view->countdownReadout().opacity, 0.3);
    clock.shiftWallClockMs(499);
    EXPECT_EQ(view->countdownReadout().opacity, 0.3);
    clock.shiftWallClockMs(1);
    EXPECT_EQ(view->countdownReadout().opacity, 1.0);
    EXPECT_EQ(view->countdownReadout().text, QStringLiteral("00:10"));
}

TEST_F(TimerWindowViewTest, BannerCountsDownToTheScheduledMomentItself)
{
    model->setCues({timedCue(QStringLiteral("Opening"), 60)});
    auto view = makeView();
    EXPECT_FALSE(view->bannerReadout().visible());

    model->scheduleShowStart(clock.wallNow().addSecs(45));
    TimerWindowView::BannerReadout banner = view->bannerReadout();
    EXPECT_EQ(banner.title, QStringLiteral("De show start met \"Opening\""));
    EXPECT_EQ(banner.text, QStringLiteral("00:45"));
    EXPECT_EQ(banner.accent, namedColor(NamedColor::orange));
    EXPECT_TRUE(banner.on);
    EXPECT_DOUBLE_EQ(banner.progress, 0.25);

    // 9.6 s before: red, blinking with the wall clock's half seconds.
    clock.advanceMs(35'400);
    banner = view->bannerReadout();
    EXPECT_EQ(banner.text, QStringLiteral("00:09"));
    EXPECT_EQ(banner.accent, namedColor(NamedColor::red));
    EXPECT_TRUE(banner.on);
    clock.advanceMs(500);
    EXPECT_FALSE(view->bannerReadout().on);
    clock.advanceMs(500);
    EXPECT_TRUE(view->bannerReadout().on);

    // At the moment itself the banner is gone, whatever the engine has done with the start yet.
    clock.advanceMs(8'600);
    EXPECT_FALSE(view->bannerReadout().visible());
}

// Each face at three sizes: the face's content stays inside its area (it is
// clipped there, so anything cut would light the area's edge), and its colours are where they belong.
TEST_F(TimerWindowViewTest, EveryFaceFitsItsAreaInSmallLargeAndNarrowWindows)
{
    // The smallest window, a full-HD screen, and a narrow window where the digits must shrink to the width.
    const QList<QSize> sizes{QSize(400, 300), QSize(1920, 1080), QSize(400, 900)};
    auto view = makeView();

    // Clock at 14:05:07 with a start armed 9.6 s ahead (red banner) and no show running.
    model->setCues({timedCue(QStringLiteral("Welkom en introductie van de sprekers van vandaag"), 60)});
    setLocalTimeOfDay(QTime(14, 5, 7));
    model->scheduleShowStart(clock.wallNow().addMSecs(9'600));
    for (const QSize &size : sizes) {
        const QImage image = grab(*view, size, QStringLiteral("clock-banner"));
        const QRect face = view->faceArea().toRect();
        EXPECT_FALSE(touchesEdge(image, face)) << size.width();
        EXPECT_FALSE(boundsOfColour(image, face, namedColor(NamedColor::red)).isEmpty());
    }
    model->disarmShowStart();
    for (const QSize &size : sizes) {
        const QImage image = grab(*view, size, QStringLiteral("clock"));
        EXPECT_FALSE(touchesEdge(image, view->faceArea().toRect())) << size.width();
    }

    // The countdown in its warning (yellow), with the show's running time at the bottom right.
    runCue(60, 50, QStringLiteral("Welkom en introductie van de sprekers van vandaag"));
    for (const QSize &size : sizes) {
        const QImage image = grab(*view, size, QStringLiteral("countdown-warning"));
        const QRect face = view->faceArea().toRect();
        EXPECT_FALSE(touchesEdge(image, face)) << size.width();
        const QRect digits = boundsOfColour(image, face, namedColor(NamedColor::yellow));
        ASSERT_FALSE(digits.isEmpty()) << size.width();
        // The digits read across the middle of the window.
        EXPECT_LT(std::abs(digits.center().x() - size.width() / 2), size.width() / 20) << size.width();
        EXPECT_FALSE(boundsOfColour(image, QRect(QPoint(0, face.bottom()), image.rect().bottomRight()),
                                    namedColor(NamedColor::red))
                         .isEmpty())
            << "LIVE at " << size.width();
    }

    // Over time: "+" and the digits in orange.
    advanceSeconds(25.4);
    for (const QSize &size : sizes) {
        const QImage image = grab(*view, size, QStringLiteral("countdown-overtime"));
        const QRect face = view->faceArea().toRect();
        EXPECT_FALSE(touchesEdge(image, face)) << size.width();
        EXPECT_GT(boundsOfColour(image, face, namedColor(NamedColor::orange)).width(), size.width() / 4);
    }

    // Standby after a stop in the countdown mode.
    model->stop();
    ASSERT_EQ(view->face(), TimerWindowView::Face::standby);
    for (const QSize &size : sizes) {
        const QImage image = grab(*view, size, QStringLiteral("standby"));
        const QRect face = view->faceArea().toRect();
        EXPECT_FALSE(touchesEdge(image, face)) << size.width();
        EXPECT_FALSE(boundsOfColour(image, face, namedColor(NamedColor::green)).isEmpty());
    }

    // The ended face with the total duration.
    model->go();
    advanceSeconds(3600);
    model->endShow();
    for (const QSize &size : sizes) {
        const QImage image = grab(*view, size, QStringLiteral("ended"));
        const QRect face = view->faceArea().toRect();
        EXPECT_FALSE(touchesEdge(image, face)) << size.width();
        EXPECT_FALSE(boundsOfColour(image, face, namedColor(NamedColor::green)).isEmpty());
    }
}

// 14:05:07: the ring is lit from the top through dot 7, the rest dimmed.
TEST_F(TimerWindowViewTest, ClockRingLightsTheDotsUpToTheCurrentSecond)
{
    setLocalTimeOfDay(QTime(14, 5, 7));
    auto view = makeView();
    for (const QSize &size : {QSize(900, 600), QSize(500, 900)}) {
        const QImage image = grab(*view, size, QStringLiteral("clock-ring"));
        const QRectF area = view->faceArea();
        const double side = 0.85 * std::min(area.width(), area.height());
        // A window narrower than it is high: the dial follows the width.
        if (size.width() < size.height()) {
            EXPECT_DOUBLE_EQ(side, 0.85 * size.width());
        }
        // The dial stands above the date line, the two centred in the face's area.
        const double dateHeight =
            QFontMetricsF(appFont(side * 0.04, QFont::Medium, FontDesign::monospaced)).height();
        const QPointF centre(area.center().x(),
                             area.center().y() - (side * 1.03 + dateHeight) / 2 + side / 2);
        for (int i = 0; i < 60; ++i) {
            const double theta = (6.0 * i - 90.0) * std::numbers::pi / 180.0;
            const QPoint dot =
                (centre + QPointF(0.92 * side / 2 * std::cos(theta), 0.92 * side / 2 * std::sin(theta)))
                    .toPoint();
            const QColor pixel = image.pixelColor(dot);
            if (i <= 7)
                EXPECT_GT(pixel.red(), 200) << "dot " << i << " at " << size.width();
            else
                EXPECT_LT(pixel.red(), 80) << "dot " << i << " at " << size.width();
        }
    }
}

// Repaints, seen as the paint events the window receives on the X server.
class TimerWindowViewRepaintTest : public TimerWindowFixture {
protected:
    class PaintLog : public QObject {
    public:
        QList<QRect> rects;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                rects.append(static_cast<QPaintEvent *>(event)->rect());
            return QObject::eventFilter(object, event);
        }
        int touching(const QRectF &area) const
        {
            int count = 0;
            for (const QRect &rect : rects) {
                if (rect.intersects(area.toAlignedRect()))
                    ++count;
            }
            return count;
        }
    };

    void showView(TimerWindowView &view)
    {
        view.resize(800, 500);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.installEventFilter(&log);
        QTest::qWait(20);
        log.rects.clear();
    }

    // Waits for some repaints of the bottom row, which come every second of the wall clock (scaled).
    void waitForLiveRepaints(const TimerWindowView &view, int count)
    {
        const QRectF bottom(0, view.height() - 20, view.width(), 20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.touching(bottom) >= count; }, 5000));
    }

    PaintLog log;
};

TEST_F(TimerWindowViewRepaintTest, DigitsRepaintOnlyForANewTextOrBlinkPhase)
{
    runCue(60, 30);
    auto view = makeView();
    showView(*view);
    const QRectF face = view->faceArea();

    // Outside the warning the wall clock alone changes nothing in the digits.
    clock.shiftWallClockMs(500);
    waitForLiveRepaints(*view, 3);
    EXPECT_EQ(log.touching(face), 0);

    // An engine tick that changes the whole seconds repaints them.
    advanceSeconds(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.touching(face) > 0; }, 5000));

    // In the warning the half-second blink repaints them with no engine tick at all.
    advanceSeconds(19);
    ASSERT_TRUE(view->countdownReadout().color == namedColor(NamedColor::yellow));
    QTest::qWait(20);
    log.rects.clear();
    clock.shiftWallClockMs(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.touching(face) > 0; }, 5000));
}

TEST_F(TimerWindowViewRepaintTest, ClockFaceRepaintsWhenTheSecondChanges)
{
    auto view = makeView();
    showView(*view);
    const QRectF face = view->faceArea();
    waitForLiveRepaints(*view, 3);
    EXPECT_EQ(log.touching(face), 0);
    clock.shiftWallClockMs(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.touching(face) > 0; }, 5000));
}
