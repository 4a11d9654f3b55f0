/*
 * Implements the engine clock with a timer started at construction and the current UTC date and
 * time.
 */
#include "SystemEngineClock.h"

SystemEngineClock::SystemEngineClock()
{
    m_monotonic.start();
}

qint64 SystemEngineClock::monotonicMs() const
{
    return m_monotonic.elapsed();
}

QDateTime SystemEngineClock::wallNow() const
{
    return QDateTime::currentDateTimeUtc();
}
