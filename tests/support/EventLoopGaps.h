// The longest stretch in which the GUI thread's event loop ran nothing, seen by a short timer: work that runs
// on the GUI thread shows as a gap as long as the work; work on another thread does not.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class EventLoopGaps {
public:
    // The longest gap a test allows the GUI thread: generous enough for a loaded machine, where the scheduler
    // and the hand-over of a result cost a little, yet far below the seconds that work of a large fixture
    // takes when it runs on the GUI thread.
    static constexpr qint64 allowedMs = 1000;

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
