/*
 * Static helpers test or adjust numbers and dates to what the record file form can hold:
 * non-finite numbers are rejected or replaced, and dates are held to the UTC span from
 * earliestDate to latestDate.
 */
#include "RecordValues.h"

#include <cmath>

double RecordValues::finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

bool RecordValues::isStorable(double value)
{
    return std::isfinite(value);
}

QDateTime RecordValues::earliestDate()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0, 0), Qt::UTC);
}

QDateTime RecordValues::latestDate()
{
    return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
}

QDateTime RecordValues::storableDate(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    if (date < earliestDate())
        return earliestDate();
    if (date > latestDate())
        return latestDate();
    return date;
}

bool RecordValues::isStorable(const QDateTime &date)
{
    return date.isValid() && date >= earliestDate() && date <= latestDate();
}

QDateTime RecordValues::minuteStart(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    // Every zone in use is a whole number of minutes off UTC, so the minute is the same in both.
    const QDateTime utc = date.toUTC();
    // Seconds and milliseconds are dropped: 10:42:37.500 at UTC+2 gives 08:42:00 UTC.
    return QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute()), Qt::UTC);
}
