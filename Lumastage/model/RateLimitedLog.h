// Log lines that a peer can cause once per message, a few per interval: the rest are counted and reported
// in one line, so that a peer's flood fills neither the log nor the GUI thread's time.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>
#include <functional>

class RateLimitedLog {
public:
    // intervalMs goes through the timer scale, like every interval of the program. An interval ends when
    // monotonicMs (milliseconds that never go back; by default the system's steady clock) says so, so that a
    // test decides when it ends.
    explicit RateLimitedLog(int linesPerInterval = defaultLinesPerInterval,
                            int intervalMs = defaultIntervalMs, std::function<qint64()> monotonicMs = {});
    // Writes what is still held back.
    ~RateLimitedLog();
    RateLimitedLog(const RateLimitedLog &) = delete;
    RateLimitedLog &operator=(const RateLimitedLog &) = delete;

    // Writes line unless linesPerInterval lines of its kind went out in this interval; a line held back is
    // counted, and when the interval ends one line says how many: kind + " … N more like this". An empty
    // kind makes the line its own kind. Kinds are the caller's own texts, never text from outside, so that
    // there are few of them.
    void log(const QString &line, const QString &kind = {});
    // Ends the interval now: the counts held back are written.
    void flush();

    static constexpr int defaultLinesPerInterval = 5;
    static constexpr int defaultIntervalMs = 1000;

private:
    void endIntervalWhenDue();

    struct Seen {
        int written = 0;
        qint64 heldBack = 0;
    };

    int m_linesPerInterval = defaultLinesPerInterval;
    int m_intervalMs = defaultIntervalMs;
    std::function<qint64()> m_monotonicMs;
    // Runs while an interval is open; the first line after it opens the next. It only wakes the log: the
    // clock says whether the interval is over.
    QTimer m_interval;
    qint64 m_intervalStartMs = 0;
    // By kind, in the order first seen in this interval.
    QHash<QString, Seen> m_seen;
    QList<QString> m_kinds;
};
