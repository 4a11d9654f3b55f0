/*
 * Converts key bindings to and from JSON. Each binding is an object holding its key id and its
 * action's own JSON form, and a list is stored as one compact JSON array whose entries are read
 * back through fromJson.
 */
#include "StreamDeckButtonMapping.h"

#include "model/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject StreamDeckButtonMapping::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("action"), action.toJson()}};
}

std::optional<StreamDeckButtonMapping> StreamDeckButtonMapping::fromJson(const QJsonValue &value,
                                                                         QString *error)
{
    JsonReader reader(value, QStringLiteral("StreamDeckButtonMapping"));
    StreamDeckButtonMapping mapping;
    reader.read("id", mapping.id, JsonReader::Presence::required);
    // Both members are required, so a binding without an action object does not load.
    reader.read("action", mapping.action, JsonReader::Presence::required);
    return reader.result(std::move(mapping), error);
}

QByteArray StreamDeckButtonMapping::encodeList(const QList<StreamDeckButtonMapping> &mappings)
{
    QJsonArray array;
    for (const StreamDeckButtonMapping &mapping : mappings)
        array.append(mapping.toJson());
    // Compact output, so the stored bytes carry no whitespace between entries.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<StreamDeckButtonMapping>> StreamDeckButtonMapping::decodeList(const QByteArray &bytes,
                                                                                  QString *error)
{
    return JsonReader::readArrayBytes<StreamDeckButtonMapping>(bytes, error);
}
