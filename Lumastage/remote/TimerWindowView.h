// The timer window's content: the countdown of the cue on air, a broadcast clock or the show-ended face, with
// the mode switcher, the next-start banner and the live block, drawn with QPainter at any window size.
#pragma once

#include "model/Enums.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class CueListViewModel;
class EngineClock;

// What an idle show displays; the operator picks it with the switcher. The texts are also the labels.
enum class TimerDisplayMode { countdown, broadcastClock };

QString toString(TimerDisplayMode value);
template <> std::optional<TimerDisplayMode> fromString<TimerDisplayMode>(const QString &text);
template <> QList<TimerDisplayMode> allCases<TimerDisplayMode>();

// Reads the show model and the clock, changes nothing in them; its only state is the display mode. Each part
// is repainted on its own schedule and only when what it shows has changed: the clock face is checked every
// 0.1 s, the banner every 0.25 s, the countdown digits on every engine tick and at each half second of a
// warning, the live block at every second.
class TimerWindowView : public QWidget {
    Q_OBJECT
public:
    // The middle of the window.
    enum class Face { countdown, standby, broadcastClock, ended };

    // The cue's title and countdown digits as drawn: the figures of the engine, the colour and the blink of
    // the moment.
    struct CountdownReadout {
        QString title;
        bool plus = false;
        QString text;
        QColor color;
        double opacity = 1.0;
        bool operator==(const CountdownReadout &) const = default;
    };

    // The next-start banner as drawn; text empty when no banner shows.
    struct BannerReadout {
        QString title;
        QString text;
        QColor accent;
        bool on = true;
        double progress = 0;
        bool visible() const { return !text.isEmpty(); }
        bool operator==(const BannerReadout &) const = default;
    };

    // The clock must outlive the view and is the one the model runs on; a model that goes first leaves the
    // idle clock on screen.
    TimerWindowView(CueListViewModel *viewModel, EngineClock *clock, TimerDisplayMode displayMode,
                    QWidget *parent = nullptr);
    ~TimerWindowView() override;

    // The show it displays; none once that show's model is gone.
    CueListViewModel *viewModel() const;
    TimerDisplayMode displayMode() const { return m_displayMode; }
    // What the switcher's buttons do: the change fades in over 0.2 s.
    void setDisplayMode(TimerDisplayMode mode);

    Face face() const;
    CountdownReadout countdownReadout() const;
    BannerReadout bannerReadout() const;
    // Where the switcher's button for the mode is, and the area the face is drawn in (and clipped to), in
    // this widget's coordinates.
    QRectF modeButtonRect(TimerDisplayMode mode) const;
    QRectF faceArea() const;

    // A cue on air always shows its countdown; the mode decides only what an idle show displays, and the end
    // of the show wins over both.
    static Face chooseFace(bool hasShowEndTime, TimerDisplayMode mode, bool hasCurrentCue);
    // "mm:ss" of the whole seconds; minutes are not capped at 59.
    static QString formatMinutesSeconds(double seconds);
    // "h:mm:ss" of the whole seconds; the hour is always shown.
    static QString formatHoursMinutesSeconds(double seconds);
    // "Maandag 3 Maart 2025": the Dutch day and month names, every word capitalised, in local time.
    static QString formatDutchDate(const QDateTime &date);

signals:
    void displayModeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Where each part stands for the current size and for what is shown.
    struct Layout {
        QRectF switcher;
        QRectF switcherButtons[2];
        QRectF banner;
        double bannerScale = 1.0;
        QRectF face;
        QRectF live;
        // Space below and above the live block; less in a low window.
        double liveInset = 24;
    };

    QDateTime now() const;
    bool hasLiveRow() const;

    // Model changes (TimerWindowView.cpp).
    void onCurrentCueChanged();
    void onShowEndTimeChanged();
    void refreshFace();
    void refreshCountdown();
    void refreshBanner();
    void refreshClock();
    void refreshLive();
    void armBlinkTimer();
    void armLiveTimer();
    void setMode(TimerDisplayMode mode, bool animated);

    // Layout and drawing (TimerWindowView_Paint.cpp).
    Layout layout() const;
    void paintFace(QPainter &painter, Face face, const QRectF &area) const;
    void paintCountdown(QPainter &painter, const QRectF &area) const;
    void paintStandby(QPainter &painter, const QRectF &area) const;
    void paintClock(QPainter &painter, const QRectF &area) const;
    void paintEnded(QPainter &painter, const QRectF &area) const;
    void paintSwitcher(QPainter &painter, const Layout &parts) const;
    void paintBanner(QPainter &painter, const Layout &parts, const BannerReadout &banner) const;
    void paintLive(QPainter &painter, const Layout &parts) const;

    QPointer<CueListViewModel> m_viewModel;
    EngineClock *m_clock = nullptr;
    TimerDisplayMode m_displayMode = TimerDisplayMode::broadcastClock;

    // The mode rules react to changes only, never to the state met when the window opens.
    bool m_hadCurrentCue = false;
    bool m_hadShowEndTime = false;

    // The switcher's fade: the mode left and the face it showed, crossfaded while the animation runs.
    QVariantAnimation m_modeAnimation;
    TimerDisplayMode m_previousMode = TimerDisplayMode::broadcastClock;
    std::optional<Face> m_fadingFace;
    std::optional<TimerDisplayMode> m_pressedMode;

    // What was drawn last, so a check that finds nothing new repaints nothing.
    Face m_shownFace = Face::broadcastClock;
    CountdownReadout m_shownCountdown;
    BannerReadout m_shownBanner;
    qint64 m_shownClockSecond = -1;
    bool m_shownLiveRow = false;

    QTimer m_clockTimer;
    QTimer m_bannerTimer;
    QTimer m_blinkTimer;
    QTimer m_liveTimer;
};
