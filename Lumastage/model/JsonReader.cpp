/*
 * Turns one stored JSON record into typed fields, reporting only the first problem. A record's
 * read() calls memberOrFail to fetch a member, then the matching convert overload checks its JSON
 * type and value and writes the field. Each convert failure goes through fail, which stores a
 * message naming the record and member. Once m_error is set, every later read finds ok() false and
 * does nothing. The static helpers parse whole byte arrays and apply the integer, UUID and date
 * rules that convert and other callers share.
 */
#include "JsonReader.h"

#include "OutsideText.h"
#include "RecordValues.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

// A non-object value fails the reader at once, so every later read is a no-op and result() gives
// no record.
JsonReader::JsonReader(const QJsonValue &value, const QString &recordName) : m_recordName(recordName)
{
    if (value.isObject())
        m_object = value.toObject();
    else
        m_error = QStringLiteral("%1: not a JSON object").arg(recordName);
}

QJsonValue JsonReader::memberOrFail(const char *key, Presence presence)
{
    // After the first failure an Undefined answer makes read() skip convert, so the field keeps
    // its value and no second message replaces the first.
    if (!ok())
        return QJsonValue(QJsonValue::Undefined);
    const QJsonValue member = m_object.value(QLatin1String(key));
    // A null member counts as absent: it leaves the field at its default, or fails only when the
    // member is required.
    if (member.isUndefined() || member.isNull()) {
        if (presence == Presence::required)
            fail(key, QStringLiteral("is missing"));
        return QJsonValue(QJsonValue::Undefined);
    }
    return member;
}

bool JsonReader::fail(const char *key, const QString &problem)
{
    // Only the first failure is kept. It always returns false so a convert can end with return
    // fail(...).
    if (ok())
        m_error = QStringLiteral("%1: member \"%2\" %3").arg(m_recordName, QLatin1String(key), problem);
    return false;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, QString &field)
{
    if (!member.isString())
        return fail(key, QStringLiteral("is not a string"));
    field = member.toString();
    return true;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, qint64 &field)
{
    if (!member.isDouble())
        return fail(key, QStringLiteral("is not a number"));
    // isDouble() has already passed, so a failure here means a fraction or a number out of qint64
    // range.
    const std::optional<qint64> value = integerOf(member);
    if (!value)
        return fail(key, QStringLiteral("is not an integer"));
    field = *value;
    return true;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, double &field)
{
    if (!member.isDouble())
        return fail(key, QStringLiteral("is not a number"));
    // NaN and infinities are rejected, so the field only receives values that
    // RecordValues::isStorable accepts.
    if (!RecordValues::isStorable(member.toDouble()))
        return fail(key, QStringLiteral("is not a finite number"));
    field = member.toDouble();
    return true;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, bool &field)
{
    if (!member.isBool())
        return fail(key, QStringLiteral("is not a boolean"));
    field = member.toBool();
    return true;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, QUuid &field)
{
    if (!member.isString())
        return fail(key, QStringLiteral("is not a string"));
    const std::optional<QUuid> value = uuidOf(member.toString());
    if (!value)
        return fail(key, QStringLiteral("\"%1\" is not a UUID").arg(outsideExcerpt(member.toString())));
    field = *value;
    return true;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, QDateTime &field)
{
    if (!member.isString())
        return fail(key, QStringLiteral("is not a string"));
    const std::optional<QDateTime> value = dateTimeOf(member.toString());
    if (!value)
        return fail(
            key,
            QStringLiteral("\"%1\" is not an ISO 8601 date-time").arg(outsideExcerpt(member.toString())));
    field = *value;
    return true;
}

bool JsonReader::convert(const char *key, const QJsonValue &member, QMap<QString, QString> &field)
{
    if (!member.isObject())
        return fail(key, QStringLiteral("is not an object"));
    const QJsonObject object = member.toObject();
    QMap<QString, QString> map;
    // The map is built in a local so a bad entry partway through leaves the field unchanged.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return fail(key, QStringLiteral("entry \"%1\" is not a string").arg(outsideExcerpt(it.key())));
        map.insert(it.key(), it.value().toString());
    }
    field = std::move(map);
    return true;
}

std::optional<QJsonArray> JsonReader::parseArray(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A parse error and valid JSON of the wrong shape both fail; the message prefers the parser's
    // own text.
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    return document.array();
}

std::optional<QJsonObject> JsonReader::parseObject(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

std::optional<qint64> JsonReader::integerOf(const QJsonValue &value)
{
    // toInteger() answers its fallback for fractions and out-of-range numbers; two fallbacks tell them apart.
    const qint64 first = value.toInteger(0);
    // 2.0 gives 2 both times and is accepted. 2.5 gives 0 and then 1, so it is rejected. A zero
    // value gives 0 both times and is accepted.
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}

std::optional<QUuid> JsonReader::uuidOf(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The pattern accepts only the bare 36-character hyphenated form, turning away braced or other
    // forms that QUuid::fromString alone might take.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<QDateTime> JsonReader::dateTimeOf(const QString &text)
{
    // Internet date-time: full date, "T", full time with optional fraction, and a zone that is required.
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[Tt]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?([Zz]|[+-]\\d{2}:\\d{2})$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    QString normalised = text;
    // Index 10 is the separator after "yyyy-MM-dd". It and a trailing 'z' are upper-cased so Qt's
    // ISO parser only sees 'T' and 'Z'.
    normalised[10] = QLatin1Char('T');
    if (normalised.endsWith(QLatin1Char('z')))
        normalised.back() = QLatin1Char('Z');
    const QDateTime dateTime = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    // The pattern checks only the shape, so out-of-range fields such as month 13 pass it and are
    // rejected here.
    if (!dateTime.isValid())
        return std::nullopt;
    // An offset can carry a four-digit year past the range that can be written again: clamped, so that the
    // record reads back equal once written.
    return RecordValues::storableDate(dateTime);
}
