/*
 * Formats seconds as clock texts and quotes strings for JSON, HTML and AMCP. Each function makes
 * one plain pass over its input, and the functions share no state. The two duration formatters
 * first keep the double inside the qint64 range, because converting an out-of-range double to an
 * integer is undefined behaviour in C++.
 */
#include "TextRendering.h"

#include <cmath>

QString formatDuration(double seconds)
{
    // 2^63: the first value whose whole part no longer fits a signed 64-bit integer.
    constexpr double int64Limit = 9223372036854775808.0;
    // NaN, infinities and values at or beyond plus or minus 2^63 give 00:00. -2^63 itself fits,
    // hence the strict less-than for the lower end.
    if (!std::isfinite(seconds) || seconds >= int64Limit || seconds < -int64Limit)
        return QStringLiteral("00:00");

    // 3725.9 gives whole 3725, so hours 1, minutes 2 and secs 5, and the text 1:02:05. 59.9 gives
    // 00:59.
    const auto whole = static_cast<qint64>(seconds); // truncates toward zero
    const qint64 hours = whole / 3600;
    const qint64 minutes = (whole % 3600) / 60;
    const qint64 secs = whole % 60;
    if (whole < 3600)
        return QString::asprintf("%02lld:%02lld", static_cast<long long>(minutes),
                                 static_cast<long long>(secs));
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(hours),
                             static_cast<long long>(minutes), static_cast<long long>(secs));
}

QString formatMinutesSeconds(double seconds)
{
    constexpr double int64Limit = 9223372036854775808.0;
    // Same range guard as formatDuration, but out-of-range input becomes 0 and still goes through
    // the format. 4500.7 gives 75:00.
    const qint64 whole = !std::isfinite(seconds) || seconds >= int64Limit || seconds < -int64Limit
                             ? 0
                             : static_cast<qint64>(seconds);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(whole / 60),
                             static_cast<long long>(whole % 60));
}

QStringList templateDataPairs(const QMap<QString, QString> &data)
{
    QStringList pairs;
    pairs.reserve(data.size());
    // QMap iterates in key order, so the pairs come out sorted by key.
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        pairs.append(jsonQuoted(it.key()) + QStringLiteral(": ") + jsonQuoted(it.value()));
    return pairs;
}

QString htmlEscape(const QString &text)
{
    QString escaped = text;
    // & must be replaced first; if done later, it would turn the & of each entity added below into
    // &amp;.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return escaped;
}

QString jsonQuoted(const QString &text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(QLatin1Char('"'));
    // Iterates UTF-16 code units. Both halves of a surrogate pair are above 0x20 and pass through
    // unchanged.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '"':
            quoted.append(QStringLiteral("\\\""));
            break;
        case '\\':
            quoted.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            quoted.append(QStringLiteral("\\n"));
            break;
        case '\r':
            quoted.append(QStringLiteral("\\r"));
            break;
        case '\t':
            quoted.append(QStringLiteral("\\t"));
            break;
        case '\b':
            quoted.append(QStringLiteral("\\b"));
            break;
        case '\f':
            quoted.append(QStringLiteral("\\f"));
            break;
        default:
            if (ch.unicode() < 0x20)
                quoted.append(QString::asprintf("\\u%04X", unsigned(ch.unicode())));
            else
                quoted.append(ch);
        }
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}

QString amcpQuoted(const QString &argument)
{
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted.append(QLatin1Char('"'));
    for (const QChar ch : argument) {
        // Each character is examined once, so the backslashes added for quotes and line feeds are
        // never doubled again.
        if (ch == QLatin1Char('\\'))
            quoted.append(QStringLiteral("\\\\"));
        else if (ch == QLatin1Char('"'))
            quoted.append(QStringLiteral("\\\""));
        else if (ch == QLatin1Char('\n'))
            quoted.append(QStringLiteral("\\n"));
        else if (ch.category() != QChar::Other_Control)
            quoted.append(ch);
    }
    quoted.append(QLatin1Char('"'));
    return quoted;
}
