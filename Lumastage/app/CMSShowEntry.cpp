#include "CMSShowEntry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

std::optional<CMSShowEntry> parseCMSShowEntry(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString())
        return std::nullopt;
    CMSShowEntry entry;
    entry.id = id.toString();
    const QJsonValue name = object.value(QStringLiteral("showName"));
    entry.showName = name.isString() ? name.toString() : QStringLiteral("Naamloos");
    // Only a whole number counts; a text or a fraction is of another type.
    const QJsonValue count = object.value(QStringLiteral("cueCount"));
    if (count.isDouble()) {
        const double value = count.toDouble();
        if (std::trunc(value) == value && std::fabs(value) < 9.2e18)
            entry.cueCount = qint64(value);
    }
    const QJsonValue updated = object.value(QStringLiteral("updatedAt"));
    if (updated.isString())
        entry.updatedAt = updated.toString();
    return entry;
}

std::optional<QList<CMSShowEntry>> parseCMSShowList(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue shows = document.object().value(QStringLiteral("shows"));
    if (!shows.isArray() || shows.toArray().isEmpty())
        return std::nullopt;
    QList<CMSShowEntry> entries;
    for (const QJsonValue &element : shows.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        if (const std::optional<CMSShowEntry> entry = parseCMSShowEntry(element.toObject()))
            entries.append(*entry);
    }
    return entries;
}

QString formatCMSUpdatedAt(const QString &updatedAt)
{
    // Qt's ISO reader also takes a blank for "T" or a time without zone; the server's text must be the
    // internet form, else it is shown as sent.
    static const QRegularExpression internetDateTime(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2})[Tt](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch match = internetDateTime.match(updatedAt);
    if (!match.hasMatch())
        return updatedAt;
    // Qt reads milliseconds: a longer fraction is cut to three digits.
    const QString fraction = match.captured(3).left(4);
    const QString zone = match.captured(4).toUpper();
    const QDateTime date = QDateTime::fromString(
        match.captured(1) + QLatin1Char('T') + match.captured(2) + fraction + zone, Qt::ISODateWithMs);
    if (!date.isValid())
        return updatedAt;
    return QLocale(QLocale::Dutch, QLocale::Netherlands)
        .toString(date.toLocalTime(), QStringLiteral("d MMM HH:mm"));
}
