/*
 * Turns a media item into a JSON object and back, and renders its template data as JSON text.
 * toJson, fromJson and jsonMemberOrder each cover the same twelve member names; ten are always
 * written and two only through insertOptional. templateDataJSON is built from templateDataPairs,
 * which hands the map to the free function of that name.
 */
#include "MediaItem.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "TextRendering.h"

QJsonObject MediaItem::toJson() const
{
    // templateData is copied key by key, so each value lands in the object as a JSON string.
    QJsonObject templateObject;
    for (auto it = templateData.cbegin(); it != templateData.cend(); ++it)
        templateObject.insert(it.key(), it.value());

    // duration goes through JsonWriter::number with a default item's duration, 0, as its second
    // argument; the other members go in as they are.
    QJsonObject object{
        {QStringLiteral("id"), JsonWriter::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("mediaName"), mediaName},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("layer"), layer},
        {QStringLiteral("duration"), JsonWriter::number(duration, MediaItem().duration)},
        {QStringLiteral("isTemplate"), isTemplate},
        {QStringLiteral("templateData"), templateObject},
        {QStringLiteral("localMediaPath"), localMediaPath},
        {QStringLiteral("localMediaLoop"), localMediaLoop},
    };
    JsonWriter::insertOptional(object, QStringLiteral("targetDeviceID"), targetDeviceID,
                               JsonWriter::uuidText);
    JsonWriter::insertOptional(object, QStringLiteral("targetServer"), targetServer,
                               [](ServerType server) { return toString(server); });
    return object;
}

std::optional<MediaItem> MediaItem::fromJson(const QJsonValue &value, QString *error)
{
    JsonReader reader(value, QStringLiteral("MediaItem"));
    // Starts from a default item (a fresh id, name "Item", channel 1, layer 20) that the reader
    // fills in; reader.result returns it or nothing.
    MediaItem item;
    reader.read("id", item.id);
    reader.read("name", item.name);
    reader.read("mediaName", item.mediaName);
    reader.read("targetDeviceID", item.targetDeviceID);
    reader.read("channel", item.channel);
    reader.read("layer", item.layer);
    reader.read("duration", item.duration);
    reader.read("isTemplate", item.isTemplate);
    reader.read("templateData", item.templateData);
    reader.read("localMediaPath", item.localMediaPath);
    reader.read("localMediaLoop", item.localMediaLoop);
    reader.read("targetServer", item.targetServer);
    return reader.result(std::move(item), error);
}

const QStringList &MediaItem::jsonMemberOrder()
{
    static const QStringList order{
        QStringLiteral("id"),
        QStringLiteral("name"),
        QStringLiteral("mediaName"),
        QStringLiteral("targetDeviceID"),
        QStringLiteral("channel"),
        QStringLiteral("layer"),
        QStringLiteral("duration"),
        QStringLiteral("isTemplate"),
        QStringLiteral("templateData"),
        QStringLiteral("localMediaPath"),
        QStringLiteral("localMediaLoop"),
        QStringLiteral("targetServer"),
    };
    return order;
}

QStringList MediaItem::templateDataPairs() const
{
    // The leading :: calls the free function of that name; without it this member would call
    // itself without end.
    return ::templateDataPairs(templateData);
}

QString MediaItem::templateDataJSON() const
{
    // An empty map gives "{}" at once. Otherwise the pairs are joined by ", " inside braces: a→1
    // and b→2 give {"a": "1", "b": "2"}.
    if (templateData.isEmpty())
        return QStringLiteral("{}");
    return QLatin1Char('{') + templateDataPairs().join(QStringLiteral(", ")) + QLatin1Char('}');
}
