// A clock for the show engine that stands still until a test advances it.
#pragma once

#include "engine/EngineClock.h"

class TestClock : public EngineClock {
public:
    qint64 monotonicMs() const override { return m_monotonicMs; }
    QDateTime wallNow() const override { return m_wallStart.addMSecs(m_monotonicMs + m_wallOffsetMs); }

    // Both clocks move together.
    void advanceMs(qint64 ms) { m_monotonicMs += ms; }
    void advanceSeconds(double seconds)
    {
        m_monotonicMs += qint64(seconds * 1000.0 + (seconds < 0 ? -0.5 : 0.5));
    }
    // Only the wall clock jumps, as when the system time is set.
    void shiftWallClockMs(qint64 ms) { m_wallOffsetMs += ms; }

private:
    qint64 m_monotonicMs = 1'000'000;
    qint64 m_wallOffsetMs = 0;
    QDateTime m_wallStart = QDateTime(QDate(2026, 6, 1), QTime(19, 30, 0), Qt::UTC);
};
