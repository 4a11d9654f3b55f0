/*
 * Turns a whole show into one JSON object and back. toJsonObject writes the always-present members
 * directly and the optional ones through JsonWriter::insertOptional. toJson then either lets
 * QJsonDocument write the object with sorted keys, or hands it to JsonWriter with the nested
 * member order built in showFileOrder. fromJson parses the bytes into an object, and
 * fromJsonObject reads every member through one JsonReader, where showName, createdAt, modifiedAt
 * and cues are the required ones.
 */
#include "ShowFile.h"

#include "JsonReader.h"
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Builds a tree of member orders once. Each node pairs a type's own member order with the nodes
// for its members that hold nested objects or arrays of them. The nodes are function statics, so
// the pointers between them stay valid for the rest of the program.
const JsonWriter::MemberOrder &showFileOrder()
{
    static const JsonWriter::MemberOrder mediaItem{MediaItem::jsonMemberOrder(), {}};
    static const JsonWriter::MemberOrder deviceCommand{DeviceCommand::jsonMemberOrder(), {}};
    static const JsonWriter::MemberOrder cue{
        Cue::jsonMemberOrder(),
        {{QStringLiteral("mediaItems"), &mediaItem}, {QStringLiteral("deviceCommands"), &deviceCommand}}};
    static const JsonWriter::MemberOrder device{Device::jsonMemberOrder(), {}};
    // Both server settings members below point at this one node.
    static const JsonWriter::MemberOrder serverSettings{ServerSettings::jsonMemberOrder(), {}};
    static const JsonWriter::MemberOrder loopItem{LoopItem::jsonMemberOrder(), {}};
    static const JsonWriter::MemberOrder show{ShowFile::jsonMemberOrder(),
                                              {{QStringLiteral("cues"), &cue},
                                               {QStringLiteral("devices"), &device},
                                               {QStringLiteral("serverASettings"), &serverSettings},
                                               {QStringLiteral("serverBSettings"), &serverSettings},
                                               {QStringLiteral("loopItems"), &loopItem}}};
    return show;
}

} // namespace

QJsonObject ShowFile::toJsonObject() const
{
    QJsonObject object{
        {QStringLiteral("version"), version},
        {QStringLiteral("showName"), showName},
        {QStringLiteral("createdAt"), JsonWriter::dateText(createdAt)},
        {QStringLiteral("modifiedAt"), JsonWriter::dateText(modifiedAt)},
        {QStringLiteral("cues"), JsonWriter::arrayOf(cues)},
        {QStringLiteral("devices"), JsonWriter::arrayOf(devices)},
        {QStringLiteral("callsheetVersion"), callsheetVersion},
        {QStringLiteral("loopItems"), JsonWriter::arrayOf(loopItems)},
    };
    // A lambda is needed because toJson is a member function and cannot be passed the way the
    // static dateText is.
    const auto settingsJson = [](const ServerSettings &settings) { return settings.toJson(); };
    JsonWriter::insertOptional(object, QStringLiteral("serverASettings"), serverASettings, settingsJson);
    JsonWriter::insertOptional(object, QStringLiteral("serverBSettings"), serverBSettings, settingsJson);
    // Optional dates are written in the same dateText form as createdAt and modifiedAt.
    JsonWriter::insertOptional(object, QStringLiteral("showStartTime"), showStartTime, JsonWriter::dateText);
    JsonWriter::insertOptional(object, QStringLiteral("showEndTime"), showEndTime, JsonWriter::dateText);
    JsonWriter::insertOptional(object, QStringLiteral("scheduledStartTime"), scheduledStartTime,
                               JsonWriter::dateText);
    JsonWriter::insertOptional(object, QStringLiteral("plannedShowStartTime"), plannedShowStartTime,
                               JsonWriter::dateText);
    return object;
}

QByteArray ShowFile::toJson(bool sortedKeys) const
{
    const QJsonObject object = toJsonObject();
    // QJsonObject already keeps its keys in sorted order, so QJsonDocument gives the sorted form
    // directly. Only the autosave form needs the ordered writer.
    if (sortedKeys)
        return QJsonDocument(object).toJson(QJsonDocument::Indented);
    return JsonWriter::indentedInOrder(object, showFileOrder());
}

std::optional<ShowFile> ShowFile::fromJson(const QByteArray &bytes, QString *error)
{
    // Bytes that parseObject rejects give no show, so fromJsonObject only ever receives an object.
    const std::optional<QJsonObject> object = JsonReader::parseObject(bytes, error);
    if (!object)
        return std::nullopt;
    return fromJsonObject(*object, error);
}

std::optional<ShowFile> ShowFile::fromJsonObject(const QJsonValue &value, QString *error)
{
    constexpr auto required = JsonReader::Presence::required;
    JsonReader reader(value, QStringLiteral("ShowFile"));
    ShowFile show;
    // version, devices, the server settings, the times, callsheetVersion and loopItems are read
    // with no Presence given, unlike the four marked required.
    reader.read("version", show.version);
    reader.read("showName", show.showName, required);
    reader.read("createdAt", show.createdAt, required);
    reader.read("modifiedAt", show.modifiedAt, required);
    reader.read("cues", show.cues, required);
    reader.read("devices", show.devices);
    reader.read("serverASettings", show.serverASettings);
    reader.read("serverBSettings", show.serverBSettings);
    reader.read("showStartTime", show.showStartTime);
    reader.read("showEndTime", show.showEndTime);
    reader.read("scheduledStartTime", show.scheduledStartTime);
    reader.read("callsheetVersion", show.callsheetVersion);
    reader.read("plannedShowStartTime", show.plannedShowStartTime);
    reader.read("loopItems", show.loopItems);
    return reader.result(std::move(show), error);
}

// Same order as the struct's fields and as the members in toJsonObject and fromJsonObject.
// showFileOrder uses it for the top level of the autosave form.
const QStringList &ShowFile::jsonMemberOrder()
{
    static const QStringList order{
        QStringLiteral("version"),
        QStringLiteral("showName"),
        QStringLiteral("createdAt"),
        QStringLiteral("modifiedAt"),
        QStringLiteral("cues"),
        QStringLiteral("devices"),
        QStringLiteral("serverASettings"),
        QStringLiteral("serverBSettings"),
        QStringLiteral("showStartTime"),
        QStringLiteral("showEndTime"),
        QStringLiteral("scheduledStartTime"),
        QStringLiteral("callsheetVersion"),
        QStringLiteral("plannedShowStartTime"),
        QStringLiteral("loopItems"),
    };
    return order;
}
