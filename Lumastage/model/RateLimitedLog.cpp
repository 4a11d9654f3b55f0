/*
 * Counts lines per kind, writing the first m_linesPerInterval of each kind and counting the rest.
 * The single-shot timer wakes endIntervalWhenDue, which asks the injected clock whether the
 * interval is over and either rearms for the time left or calls flush. flush writes one summary
 * per kind in first-seen order and clears everything, so the next line opens a new interval.
 */
#include "RateLimitedLog.h"

#include "Log.h"
#include "TimerScale.h"

#include <chrono>
#include <utility>

namespace {

qint64 steadyClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RateLimitedLog::RateLimitedLog(int linesPerInterval, int intervalMs, std::function<qint64()> monotonicMs)
    : m_linesPerInterval(linesPerInterval), m_intervalMs(intervalMs),
      m_monotonicMs(monotonicMs ? std::move(monotonicMs) : steadyClockMs)
{
    m_interval.setSingleShot(true);
    QObject::connect(&m_interval, &QTimer::timeout, [this] { endIntervalWhenDue(); });
}

RateLimitedLog::~RateLimitedLog()
{
    flush();
}

void RateLimitedLog::log(const QString &line, const QString &kind)
{
    if (!m_interval.isActive()) {
        // The start comes from the injected clock, which alone decides when the interval ends; the
        // timer only wakes the log.
        m_intervalStartMs = m_monotonicMs();
        m_interval.start(scaledMs(m_intervalMs));
    }
    const QString &key = kind.isEmpty() ? line : kind;
    auto seen = m_seen.find(key);
    if (seen == m_seen.end()) {
        seen = m_seen.insert(key, {});
        m_kinds.append(key);
    }
    if (seen->written < m_linesPerInterval) {
        ++seen->written;
        logLine(line);
        return;
    }
    ++seen->heldBack;
}

void RateLimitedLog::endIntervalWhenDue()
{
    // When the scaled interval is 1000 ms and started at clock 5000, a wake at 5800 leaves 200 ms
    // and rearms for that; at 6000 or later the interval closes.
    const qint64 leftMs = m_intervalStartMs + scaledMs(m_intervalMs) - m_monotonicMs();
    if (leftMs > 0) {
        m_interval.start(int(leftMs));
        return;
    }
    flush();
}

void RateLimitedLog::flush()
{
    m_interval.stop();
    // Counts and kinds are moved out and cleared before the summaries go out; a kind that held
    // nothing back writes no line.
    const QHash<QString, Seen> seen = std::exchange(m_seen, {});
    const QList<QString> kinds = std::exchange(m_kinds, {});
    for (const QString &kind : kinds) {
        const qint64 heldBack = seen.value(kind).heldBack;
        if (heldBack > 0)
            logLine(kind + QStringLiteral(" … %1 more like this").arg(heldBack));
    }
}
