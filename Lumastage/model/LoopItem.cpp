/*
 * Turns looping-media entries into JSON objects and back, and a whole list into compact JSON bytes
 * and back. toJson and fromJson use the same eight member names that jsonMemberOrder lists, and
 * fromJson reads them in that order. The list functions hand each element to these methods through
 * JsonWriter and JsonReader.
 */
#include "LoopItem.h"

#include "JsonReader.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject LoopItem::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), JsonWriter::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("mediaName"), mediaName},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("layer"), layer},
        {QStringLiteral("isPlaying"), isPlaying},
    };
    // The two optional fields go through insertOptional with a converter each: the device id as
    // UUID text, the server as its toString name.
    JsonWriter::insertOptional(object, QStringLiteral("targetDeviceID"), targetDeviceID,
                               JsonWriter::uuidText);
    JsonWriter::insertOptional(object, QStringLiteral("targetServer"), targetServer,
                               [](ServerType server) { return toString(server); });
    return object;
}

std::optional<LoopItem> LoopItem::fromJson(const QJsonValue &value, QString *error)
{
    JsonReader reader(value, QStringLiteral("LoopItem"));
    // Starts from a default item (a fresh id, name "Loop", channel 1, layer 50), which the reader
    // then fills. reader.result yields either this item or nothing, and reports through error.
    LoopItem item;
    reader.read("id", item.id);
    reader.read("name", item.name);
    reader.read("mediaName", item.mediaName);
    reader.read("targetDeviceID", item.targetDeviceID);
    reader.read("channel", item.channel);
    reader.read("layer", item.layer);
    reader.read("isPlaying", item.isPlaying);
    reader.read("targetServer", item.targetServer);
    return reader.result(std::move(item), error);
}

const QStringList &LoopItem::jsonMemberOrder()
{
    static const QStringList order{QStringLiteral("id"),        QStringLiteral("name"),
                                   QStringLiteral("mediaName"), QStringLiteral("targetDeviceID"),
                                   QStringLiteral("channel"),   QStringLiteral("layer"),
                                   QStringLiteral("isPlaying"), QStringLiteral("targetServer")};
    return order;
}

QByteArray loopItemsToJson(const QList<LoopItem> &items)
{
    return JsonWriter::arrayBytes(items);
}

std::optional<QList<LoopItem>> loopItemsFromJson(const QByteArray &bytes, QString *error)
{
    return JsonReader::readArrayBytes<LoopItem>(bytes, error);
}
