// Time for an engine on a test clock: the clock moves on, and a running cue's elapsed timer reads it.
#pragma once

#include "engine/CueListViewModel.h"
#include "support/TestClock.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Moves the clock on; while a cue runs, waits until the engine has read the new time.
inline void advanceEngineTime(TestClock &clock, CueListViewModel &model, double seconds)
{
    QSignalSpy ticks(&model, &CueListViewModel::elapsedTimeChanged);
    const bool running = model.isRunning();
    clock.advanceSeconds(seconds);
    if (running) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() > 0; }, 5000));
    }
}
