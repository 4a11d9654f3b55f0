#include "DutchRelativeDate.h"

#include <QLocale>

QString DutchRelativeDate::format(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = moment.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 span = past ? seconds : -seconds;
    struct Unit {
        qint64 seconds;
        const char *one;
        const char *many;
    };
    // Largest unit first; the count is whole units, as the platform's abbreviated style rounds down.
    static const Unit units[] = {{365 * 86400, "jr.", "jr."}, {30 * 86400, "mnd.", "mnd."},
                                 {7 * 86400, "wk.", "wkn."},  {86400, "dag", "dagen"},
                                 {3600, "uur", "uur"},        {60, "min.", "min."},
                                 {1, "sec.", "sec."}};
    if (span == 0)
        return QStringLiteral("nu");
    for (const Unit &unit : units) {
        if (span < unit.seconds)
            continue;
        const qint64 count = span / unit.seconds;
        const QString amount =
            QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? unit.one : unit.many));
        return past ? amount + QStringLiteral(" geleden") : QStringLiteral("over ") + amount;
    }
    return QStringLiteral("nu");
}

QString DutchRelativeDate::shortDateTime(const QDateTime &moment)
{
    const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
    // Dates are kept in UTC; the operator reads the time of the zone the computer is set to.
    return dutch.toString(moment.toLocalTime(), dutch.dateTimeFormat(QLocale::ShortFormat));
}
