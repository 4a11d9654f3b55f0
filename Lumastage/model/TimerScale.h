// Device and show timers in milliseconds, scaled down by tests so that seconds run in milliseconds.
#pragma once

// Every timer interval and time limit of the program goes through this.
int scaledMs(int ms);
// Tests only: multiply every interval by factor (1.0 in the program).
void setTimerScaleForTesting(double factor);
