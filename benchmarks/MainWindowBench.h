// What the benchmarks of the real main window share: the window as the program builds it, shown on the X
// display, a count of the paints that tell when a view has been drawn, and the meter of the event loop's
// stalls.
#pragma once

#include "app/ContentView.h"
#include "app/WelcomeView.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "remote/HidapiTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QSettings>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

// The window benchmarks draw on a real X display through xcb; without one they say so and end.
inline bool useXDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under scripts/with-test-services.sh\n");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// Counts the paints of the widgets it filters: "painted" means the widget received its paint event.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The main window with the program's services over these settings and clock, resized and shown (the start
// screen until a show is opened).
inline std::unique_ptr<ContentView> showMainWindow(QSettings &settings, SystemEngineClock &clock, QSize size)
{
    ContentView::Services services;
    services.settings = &settings;
    services.clock = &clock;
    services.hidTransport = std::make_shared<HidapiTransport>();
    auto window = std::make_unique<ContentView>(std::move(services));
    window->resize(size);
    window->show();
    return window;
}

// Opens the file through the start screen as the operator does, and turns the event loop while the file is
// read in the background, until the show has the given number of cues; false when it has not after a minute.
inline bool openThroughStartScreen(ContentView &window, const QString &file, qsizetype cueCount)
{
    QElapsedTimer timer;
    timer.start();
    window.welcomeView()->openChosenFile(QUrl::fromLocalFile(file));
    while (window.viewModel()->cues().size() != cueCount && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return window.viewModel()->cues().size() == cueCount;
}

// Runs the event loop, sleeping while nothing is due, for the given time: animations end, pending paints
// are done, and the CPU used is what the program itself asks for.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the step and the event loop until the counted widget was painted, or after maxTurns turns of the loop
// (a step that changes nothing visible is then not waited for forever); the time in ms.
inline double untilPainted(PaintCounter &counter, int maxTurns, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    const int before = counter.paints;
    step();
    for (int spins = 0; counter.paints == before && spins < maxTurns && timer.elapsed() < 600000; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

// The longest stretch without a tick of a timer on the GUI thread since the last reset (or the start): how
// long the event loop ran nothing else. The tick's interval bounds how short a stall it can tell.
class StallMeter {
public:
    explicit StallMeter(int tickMs)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        reset();
        m_timer.start(tickMs);
    }
    void reset()
    {
        m_longestMs = 0;
        m_sinceTick.start();
    }
    double longestMs() const { return std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6); }

private:
    void tick()
    {
        m_longestMs = std::max(m_longestMs, m_sinceTick.nsecsElapsed() / 1e6);
        m_sinceTick.start();
    }
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};
