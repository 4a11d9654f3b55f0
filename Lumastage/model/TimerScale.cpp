/*
 * Scales millisecond intervals by one process-wide atomic factor, rounding up so that a positive
 * interval never drops below one millisecond.
 */
#include "TimerScale.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
std::atomic<double> timerScale{1.0};
}

int scaledMs(int ms)
{
    if (ms <= 0)
        return ms;
    const double scaled = std::ceil(ms * timerScale.load());
    return std::max(1, int(scaled));
}

void setTimerScaleForTesting(double factor)
{
    timerScale.store(factor > 0 ? factor : 1.0);
}
