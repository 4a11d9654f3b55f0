// Pure renderings of values into the exact texts that screens, documents and devices receive.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Seconds as "mm:ss", or "h:mm:ss" from one hour on; the fraction is dropped.
QString formatDuration(double seconds);
// "%02d:%02d" of the whole minutes and seconds; minutes are not wrapped at 60 (4500 s is "75:00"). A value
// that is not finite or does not fit a 64-bit integer reads as 0.
QString formatMinutesSeconds(double seconds);

// One JSON member text per entry, "key": "value", keys and values JSON-escaped, in map order.
QStringList templateDataPairs(const QMap<QString, QString> &data);

// Escapes & < > and " for HTML text and attribute values.
QString htmlEscape(const QString &text);

// A JSON string literal (with its quotes) for the text: quote, backslash and control characters escaped.
QString jsonQuoted(const QString &text);

// An AMCP argument between double quotes: backslash and quote escaped, line feed as \n,
// carriage return and other control characters dropped, so no argument can end the command line.
QString amcpQuoted(const QString &argument);
