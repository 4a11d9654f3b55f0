// Opens the presenter's timer window: an ordinary window, or borderless and full screen on a second screen.
#pragma once

#include <QList>
#include <memory>

class CueListViewModel;
class EngineClock;
class QScreen;
class TimerWindowView;

// Lives on the GUI thread for the main window's lifetime. It only builds and shows windows; the view keeps
// itself up to date from the show model.
class TimerWindowController {
public:
    // The clock is the one the show model runs on; it must outlive the controller.
    explicit TimerWindowController(EngineClock *clock);
    // The window goes with the controller: it shows a model that the controller's owner holds.
    ~TimerWindowController();
    TimerWindowController(const TimerWindowController &) = delete;
    TimerWindowController &operator=(const TimerWindowController &) = delete;

    // Brings the visible timer window to the front as it is, or opens a new 800 x 500 window on the clock.
    void show(CueListViewModel *viewModel);
    // Replaces any timer window by a borderless full-screen one on the first screen other than the one the
    // operator works on (the only screen when there is one). X11 places it there; Wayland lets the
    // compositor choose.
    void showFullScreen(CueListViewModel *viewModel);

    // The screen a full-screen timer goes to: the first in the list other than the main screen, else the main
    // screen itself (or the first of the list when there is no main screen); none for an empty list.
    static QScreen *targetScreen(const QList<QScreen *> &screens, QScreen *main);

    // The window opened last, visible or closed by the user; none before the first open.
    TimerWindowView *window() const { return m_window.get(); }

private:
    std::unique_ptr<TimerWindowView> makeWindow(CueListViewModel *viewModel, bool fullScreen) const;
    // The screen of the window the operator works in, else the primary screen (the first of the list).
    static QScreen *mainScreen();

    EngineClock *m_clock = nullptr;
    std::unique_ptr<TimerWindowView> m_window;
};
