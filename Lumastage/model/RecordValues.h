// The numbers and dates a stored record may hold, so that every record written reads back equal.
#pragma once

#include <QDateTime>

// JSON has no text for NaN or infinity, and the stored date form is UTC with a four-digit year. The views and readers that set record fields pass what they take in through these;
// the writers apply them once more, so that a value that slipped past never makes a file unreadable.
class RecordValues {
public:
    // The value when finite, otherwise fallback (the field's previous value or its default).
    static double finiteOr(double value, double fallback);
    static bool isStorable(double value);

    // A date before 0001-01-01T00:00:00Z or after 9999-12-31T23:59:59Z becomes the nearer end; an invalid
    // date stays invalid. (Milliseconds are left to the writer, which stores whole seconds.)
    static QDateTime storableDate(const QDateTime &date);
    // Valid and within the range above.
    static bool isStorable(const QDateTime &date);
    // What a time in a field with minute resolution means: second 0 of its minute, as a UTC date.
    static QDateTime minuteStart(const QDateTime &date);

    static QDateTime earliestDate();
    static QDateTime latestDate();
};
