// The time texts of the main window's rows: the transport bar's minutes and seconds and the countdown.
#pragma once

#include <QString>

// "%02d:%02d" of the whole minutes and seconds; minutes are not wrapped at 60 (4500 s is "75:00"). A value
// that is not finite or does not fit a 64-bit integer reads as 0.
QString formatMinutesSeconds(double seconds);

// The scheduled start's countdown: "%02d:%02d" below one hour, "%d:%02d:%02d" from one hour on; negative
// values, values that are not finite and values too large for a 64-bit integer read as 0.
QString formatCountdown(double seconds);
