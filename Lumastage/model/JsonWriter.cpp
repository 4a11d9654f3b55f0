#include "JsonWriter.h"

#include "RecordValues.h"
#include "TextRendering.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace JsonWriter {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString dateText(const QDateTime &dateTime)
{
    // Never an empty text, which would make the whole file unreadable: a date beyond the four-digit years
    // is written as the nearer end, and one that is no date at all as the start of the Unix epoch.
    const QDateTime storable =
        dateTime.isValid() ? RecordValues::storableDate(dateTime) : QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return storable.toUTC().toString(Qt::ISODate); // Qt::ISODate leaves the milliseconds out
}

QJsonValue number(double value, double fallback)
{
    return RecordValues::finiteOr(value, fallback);
}

namespace {

constexpr int indentWidth = 4;

void appendScalar(QByteArray &out, const QJsonValue &value)
{
    // Qt's own writer for numbers, so integers and doubles look as they do in the sorted form.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    out.append(wrapped.mid(1, wrapped.size() - 2));
}

void appendValue(QByteArray &out, const QJsonValue &value, const MemberOrder *order, int depth)
{
    const QByteArray inner(qsizetype((depth + 1) * indentWidth), ' ');
    const QByteArray outer(qsizetype(depth * indentWidth), ' ');
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            out.append(inner);
            appendValue(out, array.at(i), order, depth + 1);
            out.append(i + 1 < array.size() ? ",\n" : "\n");
        }
        out.append(outer).append(']');
        return;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out.append("{}");
            return;
        }
        QStringList keys;
        if (order) {
            for (const QString &key : order->keys) {
                if (object.contains(key))
                    keys.append(key);
            }
        }
        for (const QString &key : object.keys()) { // sorted
            if (!keys.contains(key))
                keys.append(key);
        }
        out.append("{\n");
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString &key = keys.at(i);
            out.append(inner).append(jsonQuoted(key).toUtf8()).append(": ");
            appendValue(out, object.value(key), order ? order->children.value(key) : nullptr, depth + 1);
            out.append(i + 1 < keys.size() ? ",\n" : "\n");
        }
        out.append(outer).append('}');
        return;
    }
    if (value.isString()) {
        out.append(jsonQuoted(value.toString()).toUtf8());
        return;
    }
    appendScalar(out, value);
}

} // namespace

QByteArray indentedInOrder(const QJsonValue &value, const MemberOrder &order)
{
    QByteArray out;
    appendValue(out, value, &order, 0);
    out.append('\n');
    return out;
}

} // namespace JsonWriter
