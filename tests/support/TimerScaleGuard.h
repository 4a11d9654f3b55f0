// Runs the program's timers faster for one test: a 5 s limit at factor 0.01 lasts 50 ms.
#pragma once

#include "model/TimerScale.h"

class TimerScaleGuard {
public:
    explicit TimerScaleGuard(double factor) { setTimerScaleForTesting(factor); }
    ~TimerScaleGuard() { setTimerScaleForTesting(1.0); }
    TimerScaleGuard(const TimerScaleGuard &) = delete;
    TimerScaleGuard &operator=(const TimerScaleGuard &) = delete;
};
