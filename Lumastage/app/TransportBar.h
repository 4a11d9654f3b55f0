// The bottom row of the main window: what is on air, the time left, the schedule deviation, STOP and GO.
#pragma once

#include <QPointer>
#include <QWidget>

class CueListViewModel;
class QFrame;
class QLabel;
class QPushButton;
class QShortcut;
class QTimer;
class SymbolLabel;

// Built once and updated in place from the engine's figures; it keeps no show state of its own. GO and STOP
// are shortcuts on Space and Escape of the bar's window and of the timer window of its show, while that
// window is active and no modal dialog blocks it; in every other window the keys are that window's own. A key
// held down is one press: its auto-repeats run nothing. While a text input of the bar's window has the focus
// the key goes to the input, so typing a space in a field never starts a cue, and Escape leaves a one-line
// field without stopping the show. Return in a one-line field of the bar's window keeps the edit and leaves
// the field too, so the next Space is GO again.
class TransportBar : public QWidget {
    Q_OBJECT
public:
    enum class TimingState { normal, warning, overtime };
    enum class DeviationClass { onSchedule, behind, ahead };

    explicit TransportBar(CueListViewModel *viewModel, QWidget *parent = nullptr);
    ~TransportBar() override;

    static TimingState timingState(bool isOvertime, bool isWarning);
    static DeviationClass deviationClass(double deviationSeconds);

    // For the views' own tests and screenshots.
    QPushButton *goButton() const { return m_goButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    bool isLive() const;
    TimingState shownTimingState() const { return m_timingState; }
    // The time text's opacity at the last blink tick: 0.3 or 1.0.
    double timeTextOpacity() const { return m_timeOpacity; }
    // Empty while every command of the cue on air went out.
    QString unsentText() const;

signals:
    // Escape or Return took the focus out of a one-line field of that window; the window may give it to its
    // list.
    void textFieldLeft(QWidget *window);

protected:
    // Return in a one-line field of this window, the presses and releases of Space and Escape, and the timer
    // window as it opens, for the application.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStandbyRow(QWidget *column);
    void buildLiveRows(QWidget *column);
    QPushButton *buildStopButton();
    QPushButton *buildGoButton();
    void installShortcuts();
    // Whether Space and Escape are the show's GO and STOP in this window.
    bool runsShowKeys(const QWidget *window) const;
    bool hasShowKeys(const QWidget *window) const;
    // Space and Escape as GO and STOP in the owner's window; they go with the owner.
    void addShowKeys(QWidget *owner);
    void triggerShortcut(int key);
    // Gives a key that a shortcut caught to the widget it was meant for.
    void handBack(QWidget *target, int key, bool repeat);

    void refresh();
    void refreshStart();
    void refreshUnsent();
    void refreshRemaining();
    void refreshDeviation();
    void blinkTick();
    void applyTimingStyle();

    CueListViewModel *m_viewModel = nullptr;

    QWidget *m_standbyRow = nullptr;
    QLabel *m_standbyLabel = nullptr;
    QWidget *m_startGroup = nullptr;
    QLabel *m_startLabel = nullptr;

    QWidget *m_liveRows = nullptr;
    QLabel *m_titleLabel = nullptr;
    QFrame *m_remainingBadge = nullptr;
    QLabel *m_plusLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QFrame *m_deviationBadge = nullptr;
    SymbolLabel *m_deviationSymbol = nullptr;
    QLabel *m_deviationTime = nullptr;
    QLabel *m_deviationLabel = nullptr;
    QLabel *m_unsentLabel = nullptr;

    QPushButton *m_stopButton = nullptr;
    QPushButton *m_goButton = nullptr;
    QLabel *m_nextTitleLabel = nullptr;
    // The pairs of every window that runs the show's keys: the bar's own, and the timer window's, which the
    // bar removes when it goes first.
    QList<QPointer<QShortcut>> m_shortcuts;
    // The last release of Space or Escape. X repeats a held key as a release and a press stamped with the
    // same time; Qt flags the pair as a repeat only when the press has already come in as it reads the
    // release, which a busy program often misses. (Keys that tests send carry no time.)
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
    // Whether the press that the shortcut map is matching repeats a held key, for the shortcut it fires.
    bool m_pressRepeats = false;
    // Set while the field has the Return handed to it, so the application filter lets that one through.
    bool m_handingReturn = false;

    // Runs only in the Warning state; the digits dim on odd half seconds of the wall clock.
    QTimer *m_blinkTimer = nullptr;
    // Reads the deviation afresh every second, since it grows while a cue runs without a model change.
    QTimer *m_deviationTimer = nullptr;
    TimingState m_timingState = TimingState::normal;
    double m_timeOpacity = 1.0;
    // The style sheets last applied, so the 0.1 s elapsed tick does not restyle unchanged widgets.
    int m_appliedStyle = -1;
    int m_appliedDeviation = -1;
};
