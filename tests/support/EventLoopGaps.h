// The longest stretch in which the GUI thread's event loop ran nothing, seen by a short timer: work that runs
// on the GUI thread shows as a gap as long as the work; work on another thread does not. A second check only:
// how long the work takes depends on the machine, so a test first shows that the work waits for a held pool
// (PoolHold), and then bounds the gaps of the whole run.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class EventLoopGaps {
public:
    // The longest gap a test allows the GUI thread: a bound on a gross stall only, as where the work runs is
    // shown by the held pool. On a loaded machine the scheduler alone starves the GUI thread for seconds:
    // four copies of each fixture side by side at a load of 35 on eight cores saw gaps of up to 2.8 s with
    // the work off the GUI thread.
    static constexpr qint64 allowedMs = 10000;

    EventLoopGaps()
    {
        m_sinceTick.start();
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_sinceTick.restart()); });
        m_timer.start(5);
    }
    qint64 longestMs() const { return std::max(m_longestMs, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
};
