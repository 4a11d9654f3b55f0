// The time texts of the main window's rows: the transport bar's minutes and seconds and the countdown.
#pragma once

#include "model/TextRendering.h"

#include <QString>

// The scheduled start's countdown: "%02d:%02d" below one hour, "%d:%02d:%02d" from one hour on; negative
// values, values that are not finite and values too large for a 64-bit integer read as 0.
QString formatCountdown(double seconds);
