// The timer window's state: the display mode and its rules, the refresh schedules, the time texts.
#include "TimerWindowView.h"

#include "engine/CueListViewModel.h"
#include "engine/EngineClock.h"
#include "model/TimerScale.h"
#include "views/style/DarkPalette.h"
#include "views/style/NamedColor.h"

#include <QEasingCurve>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <cmath>

namespace {

// Ten checks a second, so the clock face shows a new second within 100 ms of it.
constexpr int clockCheckMs = 100;
constexpr int bannerCheckMs = 250;
// Matches halfSecondCount, so the warning blink and the banner blink change phase together.
constexpr int blinkStepMs = 500;
constexpr int liveStepMs = 1000;
constexpr int modeFadeMs = 200;

// The time texts take whole seconds; a value that is not finite or beyond any show's length shows as zero.
qint64 wholeSeconds(double seconds)
{
    // Also keeps the cast below within qint64's range. A NaN or out-of-range conversion to an
    // integer would be undefined.
    if (!std::isfinite(seconds) || std::abs(seconds) >= 9.0e15)
        return 0;
    // 59.9 gives 59 and -0.5 gives 0.
    return static_cast<qint64>(seconds); // truncates toward zero
}

// The wall clock in half seconds since 1970: the blink is on at even counts.
qint64 halfSecondCount(const QDateTime &moment)
{
    return moment.toMSecsSinceEpoch() / 500;
}

// Milliseconds from moment to the next multiple of stepMs of the wall clock, so that a blink or a seconds
// display changes together with the clock it follows.
int msToNextStep(const QDateTime &moment, int stepMs)
{
    // C++ % keeps the sign of a negative count, so it is shifted back into 0..stepMs-1. For moment
    // …1234 ms and step 500, into is 234 and the result is 266. Exactly on a step, the result is a
    // full 500, never 0.
    const qint64 into = moment.toMSecsSinceEpoch() % stepMs;
    return int(stepMs - (into < 0 ? into + stepMs : into));
}

} // namespace

QString toString(TimerDisplayMode value)
{
    switch (value) {
    case TimerDisplayMode::countdown:
        return QStringLiteral("Countdown");
    case TimerDisplayMode::broadcastClock:
        return QStringLiteral("Clock");
    }
    // Reached only for a value that is not a listed enumerator.
    return {};
}

// Matches the exact, case-sensitive strings of toString: "Clock" gives broadcastClock, and "clock"
// gives no value.
template <> std::optional<TimerDisplayMode> fromString<TimerDisplayMode>(const QString &text)
{
    for (TimerDisplayMode mode : allCases<TimerDisplayMode>()) {
        if (toString(mode) == text)
            return mode;
    }
    return std::nullopt;
}

template <> QList<TimerDisplayMode> allCases<TimerDisplayMode>()
{
    return {TimerDisplayMode::countdown, TimerDisplayMode::broadcastClock};
}

TimerWindowView::TimerWindowView(CueListViewModel *viewModel, EngineClock *clock,
                                 TimerDisplayMode displayMode, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_clock(clock), m_displayMode(displayMode),
      m_previousMode(displayMode)
{
    setMinimumSize(400, 300);
    QPalette palette = darkPalette();
    palette.setColor(QPalette::Window, namedColor(NamedColor::black));
    setPalette(palette);
    // With WA_OpaquePaintEvent set, Qt does not clear the background; paint fills it itself.
    setAutoFillBackground(false);
    // Every pixel is painted on each repaint of a part: nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // Control points (0.42, 0) and (0.58, 1) give the common ease-in-out curve from 0 to 1.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_modeAnimation.setEasingCurve(easeInOut);
    m_modeAnimation.setStartValue(0.0);
    m_modeAnimation.setEndValue(1.0);
    // Each animation step repaints only the switcher and face rectangles, not the whole window.
    connect(&m_modeAnimation, &QVariantAnimation::valueChanged, this, [this] {
        const Layout parts = layout();
        update(parts.switcher.toAlignedRect());
        update(parts.face.toAlignedRect());
    });
    // Dropping the fading face lets refreshFace stop the clock timer if the old face was the
    // clock.
    connect(&m_modeAnimation, &QVariantAnimation::finished, this, [this] {
        m_fadingFace.reset();
        refreshFace();
        update(layout().face.toAlignedRect());
    });

    m_clockTimer.setInterval(scaledMs(clockCheckMs));
    connect(&m_clockTimer, &QTimer::timeout, this, &TimerWindowView::refreshClock);
    m_bannerTimer.setInterval(scaledMs(bannerCheckMs));
    connect(&m_bannerTimer, &QTimer::timeout, this, &TimerWindowView::refreshBanner);
    // The blink and live timers are single-shot and re-armed each time against the wall clock, so
    // they stay aligned to it rather than drifting.
    m_blinkTimer.setSingleShot(true);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TimerWindowView::refreshCountdown);
    m_liveTimer.setSingleShot(true);
    connect(&m_liveTimer, &QTimer::timeout, this, &TimerWindowView::refreshLive);

    if (m_viewModel) {
        // Baselines for onCurrentCueChanged and onShowEndTimeChanged, which act only on a change
        // of these.
        m_hadCurrentCue = m_viewModel->currentCue().has_value();
        m_hadShowEndTime = m_viewModel->showEndTime().has_value();
        connect(m_viewModel, &CueListViewModel::currentCueIndexChanged, this,
                &TimerWindowView::onCurrentCueChanged);
        // Editing the cues may change the current cue without changing its index, so both signals
        // lead here.
        connect(m_viewModel, &CueListViewModel::cuesChanged, this, &TimerWindowView::onCurrentCueChanged);
        connect(m_viewModel, &CueListViewModel::cuesChanged, this, &TimerWindowView::refreshBanner);
        connect(m_viewModel, &CueListViewModel::elapsedTimeChanged, this, &TimerWindowView::refreshCountdown);
        connect(m_viewModel, &CueListViewModel::showEndTimeChanged, this,
                &TimerWindowView::onShowEndTimeChanged);
        connect(m_viewModel, &CueListViewModel::showStartTimeChanged, this, &TimerWindowView::refreshLive);
        connect(m_viewModel, &CueListViewModel::scheduledStartTimeChanged, this,
                &TimerWindowView::refreshBanner);
        connect(m_viewModel, &CueListViewModel::isScheduleActiveChanged, this,
                &TimerWindowView::refreshBanner);
    }

    // Snapshots of what is painted; the refresh methods repaint only when a fresh value differs
    // from these.
    m_shownFace = face();
    m_shownCountdown = countdownReadout();
    m_shownBanner = bannerReadout();
    m_shownLiveRow = hasLiveRow();
}

TimerWindowView::~TimerWindowView() = default;

QDateTime TimerWindowView::now() const
{
    // m_clock must not be null; it is read without a check.
    return m_clock->wallNow();
}

bool TimerWindowView::hasLiveRow() const
{
    return m_viewModel && m_viewModel->showStartTime().has_value();
}

CueListViewModel *TimerWindowView::viewModel() const
{
    return m_viewModel;
}

void TimerWindowView::setDisplayMode(TimerDisplayMode mode)
{
    setMode(mode, true);
}

void TimerWindowView::setMode(TimerDisplayMode mode, bool animated)
{
    if (mode == m_displayMode)
        return;
    // Taken before the mode changes, so that the old face can fade out.
    const Face before = face();
    m_previousMode = m_displayMode;
    m_displayMode = mode;
    // An unfinished fade is abandoned, and the new one starts again from 0.
    m_modeAnimation.stop();
    m_fadingFace.reset();
    if (animated) {
        // Only a face that really changes fades: a mode switch while a cue runs keeps
        // Face::countdown, so nothing fades.
        if (before != face())
            m_fadingFace = before;
        m_modeAnimation.setDuration(scaledMs(modeFadeMs));
        m_modeAnimation.start();
    }
    emit displayModeChanged();
    update(layout().switcher.toAlignedRect());
    refreshFace();
}

TimerWindowView::Face TimerWindowView::chooseFace(bool hasShowEndTime, TimerDisplayMode mode,
                                                  bool hasCurrentCue)
{
    // Priority is end of show, then current cue, then mode. A cue in broadcastClock mode still
    // gives Face::countdown.
    if (hasShowEndTime)
        return Face::ended;
    if (hasCurrentCue)
        return Face::countdown;
    if (mode == TimerDisplayMode::countdown)
        return Face::standby;
    return Face::broadcastClock;
}

TimerWindowView::Face TimerWindowView::face() const
{
    if (!m_viewModel)
        return chooseFace(false, m_displayMode, false);
    return chooseFace(m_viewModel->showEndTime().has_value(), m_displayMode,
                      m_viewModel->currentCue().has_value());
}

TimerWindowView::CountdownReadout TimerWindowView::countdownReadout() const
{
    CountdownReadout readout;
    if (!m_viewModel)
        return readout;
    const std::optional<Cue> cue = m_viewModel->currentCue();
    if (!cue)
        return readout;
    const bool overtime = m_viewModel->isOvertime();
    const bool warning = m_viewModel->isWarning();
    readout.title = cue->title;
    readout.plus = overtime;
    // The sign is dropped and shown by plus instead: remaining -75.4 s gives "01:15" with plus
    // set.
    readout.text = formatMinutesSeconds(std::abs(m_viewModel->remainingTime()));
    readout.color = namedColor(overtime  ? NamedColor::orange
                               : warning ? NamedColor::yellow
                                         : NamedColor::white);
    // During a warning, the digits dim to 0.3 on odd half-seconds of the wall clock.
    readout.opacity = warning && halfSecondCount(now()) % 2 != 0 ? 0.3 : 1.0;
    return readout;
}

// The banner counts down to the scheduled moment itself, against the wall clock of this very check.
TimerWindowView::BannerReadout TimerWindowView::bannerReadout() const
{
    BannerReadout readout;
    if (!m_viewModel)
        return readout;
    const std::optional<CueListViewModel::NextScheduledInfo> info = m_viewModel->nextScheduledInfo();
    if (!info)
        return readout;
    const QDateTime moment = now();
    const double remaining = double(moment.msecsTo(info->scheduledTime)) / 1000.0;
    // A moment that is now or already past gives the empty readout.
    if (remaining <= 0)
        return readout;
    readout.title = info->title;
    readout.text = formatMinutesSeconds(remaining);
    // In the last 10 seconds the accent turns red and blinks with the half-second count.
    if (remaining <= 10) {
        readout.accent = namedColor(NamedColor::red);
        readout.on = halfSecondCount(moment) % 2 == 0;
    } else {
        readout.accent = namedColor(NamedColor::orange);
        readout.on = true;
    }
    // 0 at 60 s or more, rising to 1 at the moment: 15 s left gives 0.75.
    readout.progress = std::max(0.0, 1.0 - remaining / 60.0);
    return readout;
}

QString TimerWindowView::formatMinutesSeconds(double seconds)
{
    const qint64 t = wholeSeconds(seconds);
    // Minutes are not wrapped into hours: 3725 s gives "62:05".
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(t / 60), static_cast<long long>(t % 60));
}

QString TimerWindowView::formatHoursMinutesSeconds(double seconds)
{
    const qint64 t = wholeSeconds(seconds);
    // Hours are unpadded: 3725 s gives "1:02:05".
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(t / 3600),
                             static_cast<long long>((t % 3600) / 60), static_cast<long long>(t % 60));
}

QString TimerWindowView::formatDutchDate(const QDateTime &date)
{
    static const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    QStringList words =
        dutch.toString(date.toLocalTime(), QStringLiteral("dddd d MMMM yyyy")).split(QLatin1Char(' '));
    // Each space-separated word gets an upper-case first letter and the rest in lower case.
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

void TimerWindowView::onCurrentCueChanged()
{
    const bool hasCue = m_viewModel && m_viewModel->currentCue().has_value();
    // Switches to countdown without a fade only on the step from no cue to a cue; a mode the user
    // picks later stays.
    if (hasCue && !m_hadCurrentCue)
        setMode(TimerDisplayMode::countdown, false);
    m_hadCurrentCue = hasCue;
    refreshFace();
}

void TimerWindowView::onShowEndTimeChanged()
{
    const bool hasEnd = m_viewModel && m_viewModel->showEndTime().has_value();
    // Goes back to the clock only when an end time is cleared.
    if (!hasEnd && m_hadShowEndTime)
        setMode(TimerDisplayMode::broadcastClock, false);
    m_hadShowEndTime = hasEnd;
    refreshFace();
}

// The face may have changed (mode, cue, end of show): repaint it when it did, and run only the schedule that
// the face now shown needs.
void TimerWindowView::refreshFace()
{
    const Face current = face();
    if (current != m_shownFace) {
        m_shownFace = current;
        m_shownCountdown = countdownReadout();
        update(layout().face.toAlignedRect());
    }
    // The clock runs while its face is shown or while it is still fading out.
    const bool clockShown =
        isVisible() && (current == Face::broadcastClock || m_fadingFace == Face::broadcastClock);
    if (clockShown && !m_clockTimer.isActive()) {
        // -1 matches no real second, so the first tick repaints.
        m_shownClockSecond = -1;
        m_clockTimer.start();
    } else if (!clockShown) {
        m_clockTimer.stop();
    }
    refreshCountdown();
}

// Called on every engine tick and at each half second of a warning: the digits are repainted only when
// their text, colour or blink phase changed.
void TimerWindowView::refreshCountdown()
{
    // A changed face goes through refreshFace, which calls back here once m_shownFace matches.
    if (face() != m_shownFace) {
        refreshFace();
        return;
    }
    if (m_shownFace != Face::countdown) {
        m_blinkTimer.stop();
        return;
    }
    const CountdownReadout readout = countdownReadout();
    if (readout != m_shownCountdown) {
        m_shownCountdown = readout;
        update(layout().face.toAlignedRect());
    }
    armBlinkTimer();
}

void TimerWindowView::armBlinkTimer()
{
    const bool warning =
        isVisible() && m_viewModel && m_shownFace == Face::countdown && m_viewModel->isWarning();
    if (!warning) {
        m_blinkTimer.stop();
        return;
    }
    // Arms only an idle timer, for the next 500 ms boundary. refreshCountdown re-arms it on each
    // firing while the warning lasts.
    if (!m_blinkTimer.isActive())
        m_blinkTimer.start(scaledMs(msToNextStep(now(), blinkStepMs)));
}

void TimerWindowView::refreshClock()
{
    if (m_shownFace != Face::broadcastClock && !m_fadingFace) {
        m_clockTimer.stop();
        return;
    }
    const qint64 second = now().toSecsSinceEpoch();
    // Of the ten checks each second, only the one in a new second repaints.
    if (second == m_shownClockSecond)
        return;
    m_shownClockSecond = second;
    update(layout().face.toAlignedRect());
}

void TimerWindowView::refreshBanner()
{
    const BannerReadout readout = bannerReadout();
    if (readout == m_shownBanner)
        return;
    // A banner that appears or disappears moves the other parts, so the whole window is repainted.
    const bool relayout = readout.visible() != m_shownBanner.visible();
    m_shownBanner = readout;
    if (relayout)
        update();
    else
        update(layout().banner.toAlignedRect());
}

void TimerWindowView::refreshLive()
{
    const bool liveRow = hasLiveRow();
    // The live row appearing or going away changes the layout, so everything is repainted.
    if (liveRow != m_shownLiveRow) {
        m_shownLiveRow = liveRow;
        update();
    } else {
        update(layout().live.toAlignedRect());
    }
    armLiveTimer();
}

void TimerWindowView::armLiveTimer()
{
    // Left unarmed while hidden; showEvent arms it again.
    if (!isVisible())
        return;
    // A few milliseconds past the second, so the seconds shown are the new ones.
    m_liveTimer.start(scaledMs(msToNextStep(now(), liveStepMs) + 5));
}

// The schedules run only while the window is on screen; a closed window, which the controller keeps, costs
// nothing.
void TimerWindowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_bannerTimer.start();
    armLiveTimer();
    refreshFace();
    refreshBanner();
}

void TimerWindowView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_clockTimer.stop();
    m_bannerTimer.stop();
    m_blinkTimer.stop();
    m_liveTimer.stop();
}

void TimerWindowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void TimerWindowView::mousePressEvent(QMouseEvent *event)
{
    // Cleared on each press, so a press outside the mode buttons selects nothing.
    m_pressedMode.reset();
    if (event->button() == Qt::LeftButton) {
        for (TimerDisplayMode mode : allCases<TimerDisplayMode>()) {
            if (modeButtonRect(mode).contains(event->position()))
                m_pressedMode = mode;
        }
    }
    QWidget::mousePressEvent(event);
}

// A plain button acts when the press is let go over it.
void TimerWindowView::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<TimerDisplayMode> pressed = m_pressedMode;
    // Cleared first, so a release with no matching press does nothing.
    m_pressedMode.reset();
    if (pressed && event->button() == Qt::LeftButton && modeButtonRect(*pressed).contains(event->position()))
        setDisplayMode(*pressed);
    QWidget::mouseReleaseEvent(event);
}
