#include "TimeFormatters.h"

#include <cmath>

namespace {

// Whole seconds truncated toward zero; 0 for what cannot be a count of seconds.
qint64 wholeSeconds(double seconds)
{
    // 2^63: the first value whose whole part no longer fits a signed 64-bit integer.
    constexpr double int64Limit = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds >= int64Limit || seconds < -int64Limit)
        return 0;
    return static_cast<qint64>(seconds);
}

} // namespace

QString formatCountdown(double seconds)
{
    const qint64 whole = std::max<qint64>(wholeSeconds(seconds), 0);
    const auto hours = static_cast<long long>(whole / 3600);
    const auto minutes = static_cast<long long>((whole % 3600) / 60);
    const auto secs = static_cast<long long>(whole % 60);
    if (whole < 3600)
        return QString::asprintf("%02lld:%02lld", minutes, secs);
    return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, secs);
}
