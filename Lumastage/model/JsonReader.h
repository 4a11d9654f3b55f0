// Reads the members of one stored JSON record by the rules that every record of a show shares.
#pragma once

#include "Enums.h"
#include "OutsideText.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <concepts>
#include <optional>
#include <type_traits>

// A record's fromJson walks its members in field order with one read() each:
// - an absent or null member leaves the field at its default (or fails when the member is required);
// - a member of the wrong JSON type, an enumeration text that names no case, a UUID that is not the
//   36-character hyphenated text or a date that is not an internet date-time (RFC 3339) fails the record;
// - integers: a JSON number counts as an integer when its value is integral and fits a signed 64-bit
//   integer, so 2.0 reads as 2 (other writers may emit whole numbers in floating-point form); a fraction
//   such as 2.5 or a number out of that range fails the record rather than being cut or rounded;
// - lists of records are read element by element, and one bad element fails the whole list.
// The first failure is kept; later reads do nothing.
class JsonReader {
public:
    enum class Presence { optional, required };

    JsonReader(const QJsonValue &value, const QString &recordName);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    template <typename T> void read(const char *key, T &field, Presence presence = Presence::optional)
    {
        const QJsonValue member = memberOrFail(key, presence);
        if (!member.isUndefined())
            convert(key, member, field);
    }

    // An absent or null member leaves the field unset.
    template <typename T> void read(const char *key, std::optional<T> &field)
    {
        const QJsonValue member = memberOrFail(key, Presence::optional);
        if (member.isUndefined())
            return;
        T value{};
        if (convert(key, member, value))
            field = std::move(value);
    }

    // The record built from the reads, or no value with the first failure in *error.
    template <typename T> std::optional<T> result(T &&record, QString *error) const
    {
        if (ok())
            return std::forward<T>(record);
        if (error)
            *error = m_error;
        return std::nullopt;
    }

    // A JSON array of records, read element by element; one bad element fails the whole list.
    template <typename T> static std::optional<QList<T>> readArray(const QJsonArray &array, QString *error)
    {
        QList<T> list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            QString elementError;
            std::optional<T> element = T::fromJson(array.at(i), &elementError);
            if (!element) {
                if (error)
                    *error = QStringLiteral("element %1: %2").arg(i).arg(elementError);
                return std::nullopt;
            }
            list.append(std::move(*element));
        }
        return list;
    }

    // UTF-8 bytes of a JSON array of records, as the user defaults keep lists.
    template <typename T>
    static std::optional<QList<T>> readArrayBytes(const QByteArray &bytes, QString *error)
    {
        const std::optional<QJsonArray> array = parseArray(bytes, error);
        if (!array)
            return std::nullopt;
        return readArray<T>(*array, error);
    }

    static std::optional<QJsonArray> parseArray(const QByteArray &bytes, QString *error);
    static std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error);

    static std::optional<qint64> integerOf(const QJsonValue &value);
    static std::optional<QUuid> uuidOf(const QString &text);
    static std::optional<QDateTime> dateTimeOf(const QString &text);

private:
    QJsonValue memberOrFail(const char *key, Presence presence);
    bool fail(const char *key, const QString &problem);

    bool convert(const char *key, const QJsonValue &member, QString &field);
    bool convert(const char *key, const QJsonValue &member, qint64 &field);
    bool convert(const char *key, const QJsonValue &member, double &field);
    bool convert(const char *key, const QJsonValue &member, bool &field);
    bool convert(const char *key, const QJsonValue &member, QUuid &field);
    bool convert(const char *key, const QJsonValue &member, QDateTime &field);
    bool convert(const char *key, const QJsonValue &member, QMap<QString, QString> &field);

    template <typename E>
    requires std::is_enum_v<E>
    bool convert(const char *key, const QJsonValue &member, E &field)
    {
        if (!member.isString())
            return fail(key, QStringLiteral("is not a string"));
        const std::optional<E> value = fromString<E>(member.toString());
        if (!value)
            return fail(key, QStringLiteral("\"%1\" names no case").arg(outsideExcerpt(member.toString())));
        field = *value;
        return true;
    }

    template <typename T>
    requires requires(const QJsonValue &v, QString *e)
    {
        {
            T::fromJson(v, e)
            } -> std::same_as<std::optional<T>>;
    }
    bool convert(const char *key, const QJsonValue &member, T &field)
    {
        QString recordError;
        std::optional<T> value = T::fromJson(member, &recordError);
        if (!value)
            return fail(key, QStringLiteral("is invalid (%1)").arg(recordError));
        field = std::move(*value);
        return true;
    }

    template <typename T> bool convert(const char *key, const QJsonValue &member, QList<T> &field)
    {
        if (!member.isArray())
            return fail(key, QStringLiteral("is not an array"));
        QString listError;
        std::optional<QList<T>> list = readArray<T>(member.toArray(), &listError);
        if (!list)
            return fail(key, QStringLiteral("is invalid (%1)").arg(listError));
        field = std::move(*list);
        return true;
    }

    QJsonObject m_object;
    QString m_recordName;
    QString m_error;
};
