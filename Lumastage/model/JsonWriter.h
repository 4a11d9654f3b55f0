// Value forms shared by every stored record when written, and a writer that keeps member order.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace JsonWriter {

// Canonical form: 36 characters, upper-case hexadecimal, no braces.
QString uuidText(const QUuid &id);
// ISO 8601 in UTC, whole seconds, ending in "Z"; always a date that reads back (see RecordValues).
QString dateText(const QDateTime &dateTime);
// A finite number as it is; NaN and infinities, which JSON cannot hold, as fallback (the field's default).
QJsonValue number(double value, double fallback);

// Optional fields are written only when set, never as null.
template <typename T, typename Convert>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value, Convert convert)
{
    if (value)
        object.insert(key, convert(*value));
}

// A list of records as a JSON array, in list order.
template <typename T> QJsonArray arrayOf(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records)
        array.append(record.toJson());
    return array;
}

// UTF-8 bytes of a compact JSON array of records, as the user defaults keep lists.
template <typename T> QByteArray arrayBytes(const QList<T> &records)
{
    return QJsonDocument(arrayOf(records)).toJson(QJsonDocument::Compact);
}

// The member order of an object and, per member, the order of the objects below it (for an array
// member: of each of its elements). Members not listed follow the listed ones in sorted order.
struct MemberOrder {
    QStringList keys;
    QHash<QString, const MemberOrder *> children;
};

// Indented JSON text whose objects list their members in the given order.
QByteArray indentedInOrder(const QJsonValue &value, const MemberOrder &order);

} // namespace JsonWriter
