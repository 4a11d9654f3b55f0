/*
 * Keeps a stream's heard time from one of three sources: the server's report offset by join(),
 * real time while nothing hears the stream, or standing still. Every reading goes through
 * settle(), which caps it at what was written, never lets it go back, and records the time of
 * reading so that runOn counts on from there.
 */
#include "SoundStreamClock.h"

#include <algorithm>

void SoundStreamClock::join(qint64 writtenUs, qint64 serverUs)
{
    m_joinWrittenUs = writtenUs;
    m_joinServerUs = serverUs;
}

qint64 SoundStreamClock::follow(const ServerReport &report, bool corked, qint64 nowNs, qint64 writtenUs)
{
    // As libpulse's own pa_stream_get_time reckons it, brought forward to now while the stream plays.
    qint64 serverUs = std::max<qint64>(0, report.readUs);
    if (!corked) {
        serverUs += report.transportUs + (report.playing ? std::max<qint64>(0, report.ageUs) : 0);
        serverUs = std::max<qint64>(0, serverUs - report.sinkLatencyUs);
    }
    // Example: joined at written 2000000 µs and server time 500000 µs, a server time of 800000 µs
    // gives 2300000 µs.
    return settle(m_joinWrittenUs + (serverUs - m_joinServerUs), nowNs, writtenUs);
}

qint64 SoundStreamClock::runOn(qint64 nowNs, qint64 writtenUs)
{
    return settle(m_heardUs + std::max<qint64>(0, nowNs - m_tickNs) / 1000, nowNs, writtenUs);
}

qint64 SoundStreamClock::stand(qint64 nowNs)
{
    m_tickNs = nowNs;
    return m_heardUs;
}

qint64 SoundStreamClock::settle(qint64 candidateUs, qint64 nowNs, qint64 writtenUs)
{
    m_tickNs = nowNs;
    m_heardUs = std::max(m_heardUs, std::min(candidateUs, writtenUs));
    return m_heardUs;
}
