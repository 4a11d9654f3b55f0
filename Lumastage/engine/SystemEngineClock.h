// The program's own clock: the system's monotonic timer and the system's date and time.
#pragma once

#include "EngineClock.h"

#include <QElapsedTimer>

class SystemEngineClock : public EngineClock {
public:
    SystemEngineClock();
    qint64 monotonicMs() const override;
    QDateTime wallNow() const override;

private:
    // Started once; its origin is this clock's zero.
    QElapsedTimer m_monotonic;
};
