// The two times the show engine reads: a monotonic clock for durations and the wall clock for time of day.
#pragma once

#include <QDateTime>

// Durations (a cue's elapsed time, the preload delay) are measured on the monotonic clock so that a busy GUI
// thread or a change of the system time never stretches or shortens them; dates only stamp the show's start
// and end and compare against scheduled starts. Tests hand the engine a clock they advance by hand.
class EngineClock {
public:
    virtual ~EngineClock() = default;
    // Milliseconds since an arbitrary fixed origin; never goes back.
    virtual qint64 monotonicMs() const = 0;
    virtual QDateTime wallNow() const = 0;
};
