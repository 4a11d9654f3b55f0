#include "TimerWindowController.h"

#include "TimerWindowView.h"
#include "views/style/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

TimerWindowController::TimerWindowController(EngineClock *clock) : m_clock(clock) {}

TimerWindowController::~TimerWindowController() = default;

std::unique_ptr<TimerWindowView> TimerWindowController::makeWindow(CueListViewModel *viewModel,
                                                                   bool fullScreen) const
{
    auto window = std::make_unique<TimerWindowView>(viewModel, m_clock, TimerDisplayMode::broadcastClock);
    Qt::WindowFlags flags = Qt::Window;
    if (fullScreen)
        flags |= Qt::FramelessWindowHint;
    window->setWindowFlags(flags);
    window->setWindowTitle(QStringLiteral("Timer"));
    // Closing only hides it: the controller keeps it until it opens the next one.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

QScreen *TimerWindowController::mainScreen()
{
    if (QWidget *active = QApplication::activeWindow()) {
        if (QScreen *screen = active->screen())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QScreen *TimerWindowController::targetScreen(const QList<QScreen *> &screens, QScreen *main)
{
    for (QScreen *screen : screens) {
        if (main && screen != main)
            return screen;
    }
    if (main && screens.contains(main))
        return main;
    return screens.isEmpty() ? nullptr : screens.first();
}

void TimerWindowController::show(CueListViewModel *viewModel)
{
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }

    // A closed window is not reopened: a fresh one, back on the clock, takes its place.
    std::unique_ptr<TimerWindowView> window = makeWindow(viewModel, false);
    QScreen *screen = mainScreen();
    if (screen)
        window->setScreen(screen);
    placeOnScreen(window.get(), QSize(800, 500), screen);
    window->show();
    window->raise();
    window->activateWindow();
    m_window = std::move(window);
}

void TimerWindowController::showFullScreen(CueListViewModel *viewModel)
{
    if (m_window) {
        m_window->close();
        m_window.reset();
    }

    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        show(viewModel);
        return;
    }
    QScreen *target = targetScreen(screens, mainScreen());

    std::unique_ptr<TimerWindowView> window = makeWindow(viewModel, true);
    // The screen is chosen before the native window exists, so that it is made there (on X11 the screen may
    // belong to another X screen altogether).
    window->setScreen(target);
    window->setGeometry(target->geometry());
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    m_window = std::move(window);
}
