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
    // The longest gap a test allows the GUI thread: generous enough for a loaded machine, where the scheduler
    // and the hand-over of a result cost more (a run of the whole suite 16 at a time beside four busy loops
    // on eight cores saw gaps of up to 1.8 s with the work off the GUI thread), yet below the 4.4 s and more
    // that the work of the fixtures takes on the GUI thread of a quiet machine.
    static constexpr qint64 allowedMs = 2500;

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
