/*
 * Converts a Cue to and from a JSON object, and keeps a playlist's duration equal to the total of
 * its clips. toJson writes the plain members in one initializer and hands the four optional ones
 * to JsonWriter::insertOptional. fromJson passes each member name to one JsonReader and returns
 * what that reader's result gives. toJson, fromJson and jsonMemberOrder each name every member, so
 * a new member must be added to all three.
 */
#include "Cue.h"

#include "JsonReader.h"
#include "JsonWriter.h"

#include <QJsonArray>

QJsonObject Cue::toJson() const
{
    // Enumerations go out as their toString texts, so changing a text in Enums.cpp changes the
    // file form. duration and countdownOverlay pass a fresh Cue's default (0 and 0.45) as
    // JsonWriter::number's second argument, so that argument follows any change to those defaults.
    QJsonObject object{
        {QStringLiteral("id"), JsonWriter::uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("duration"), JsonWriter::number(duration, Cue().duration)},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("cueType"), toString(cueType)},
        {QStringLiteral("autoAdvance"), autoAdvance},
        {QStringLiteral("videoEndAction"), toString(videoEndAction)},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("layer"), layer},
        {QStringLiteral("mediaName"), mediaName},
        {QStringLiteral("localMediaPath"), localMediaPath},
        {QStringLiteral("localMediaLoop"), localMediaLoop},
        {QStringLiteral("mediaItems"), JsonWriter::arrayOf(mediaItems)},
        {QStringLiteral("deviceCommands"), JsonWriter::arrayOf(deviceCommands)},
        {QStringLiteral("prompterScript"), prompterScript},
        {QStringLiteral("countdownBgVideo"), countdownBgVideo},
        {QStringLiteral("countdownBgColor"), countdownBgColor},
        {QStringLiteral("countdownAccentColor"), countdownAccentColor},
        {QStringLiteral("countdownMessage"), countdownMessage},
        {QStringLiteral("countdownOverlay"), JsonWriter::number(countdownOverlay, Cue().countdownOverlay)},
        {QStringLiteral("preloadNext"), preloadNext},
        {QStringLiteral("groupName"), groupName},
    };
    JsonWriter::insertOptional(object, QStringLiteral("scheduledStartTime"), scheduledStartTime,
                               JsonWriter::dateText);
    JsonWriter::insertOptional(object, QStringLiteral("targetDeviceID"), targetDeviceID,
                               JsonWriter::uuidText);
    JsonWriter::insertOptional(object, QStringLiteral("groupID"), groupID, JsonWriter::uuidText);
    // toString is overloaded once per enumeration, so a lambda picks the ServerType one. The uuid
    // and date cases can pass JsonWriter's functions directly.
    JsonWriter::insertOptional(object, QStringLiteral("targetServer"), targetServer,
                               [](ServerType server) { return toString(server); });
    return object;
}

std::optional<Cue> Cue::fromJson(const QJsonValue &value, QString *error)
{
    // Members are read into a default-constructed Cue, which already has a fresh random id and the
    // struct's defaults. Any member that a read leaves untouched keeps that default.
    JsonReader reader(value, QStringLiteral("Cue"));
    Cue cue;
    reader.read("id", cue.id);
    reader.read("title", cue.title);
    reader.read("duration", cue.duration);
    reader.read("notes", cue.notes);
    reader.read("cueType", cue.cueType);
    reader.read("autoAdvance", cue.autoAdvance);
    reader.read("videoEndAction", cue.videoEndAction);
    // scheduledStartTime, targetDeviceID, groupID and targetServer are optionals. Their reads go
    // to the same overloaded read as the plain members, chosen by the member's type.
    reader.read("scheduledStartTime", cue.scheduledStartTime);
    reader.read("targetDeviceID", cue.targetDeviceID);
    reader.read("channel", cue.channel);
    reader.read("layer", cue.layer);
    reader.read("mediaName", cue.mediaName);
    reader.read("localMediaPath", cue.localMediaPath);
    reader.read("localMediaLoop", cue.localMediaLoop);
    reader.read("mediaItems", cue.mediaItems);
    reader.read("deviceCommands", cue.deviceCommands);
    reader.read("prompterScript", cue.prompterScript);
    reader.read("countdownBgVideo", cue.countdownBgVideo);
    reader.read("countdownBgColor", cue.countdownBgColor);
    reader.read("countdownAccentColor", cue.countdownAccentColor);
    reader.read("countdownMessage", cue.countdownMessage);
    reader.read("countdownOverlay", cue.countdownOverlay);
    reader.read("preloadNext", cue.preloadNext);
    reader.read("groupID", cue.groupID);
    reader.read("groupName", cue.groupName);
    reader.read("targetServer", cue.targetServer);
    // JsonReader::result decides, from everything read above, whether the cue or no value comes
    // back. error is passed on for the reason.
    return reader.result(std::move(cue), error);
}

const QStringList &Cue::jsonMemberOrder()
{
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // thread-safe. The returned reference stays valid for the whole run. QJsonObject keeps its
    // keys sorted, so only this list carries the field order.
    static const QStringList order{
        QStringLiteral("id"),
        QStringLiteral("title"),
        QStringLiteral("duration"),
        QStringLiteral("notes"),
        QStringLiteral("cueType"),
        QStringLiteral("autoAdvance"),
        QStringLiteral("videoEndAction"),
        QStringLiteral("scheduledStartTime"),
        QStringLiteral("targetDeviceID"),
        QStringLiteral("channel"),
        QStringLiteral("layer"),
        QStringLiteral("mediaName"),
        QStringLiteral("localMediaPath"),
        QStringLiteral("localMediaLoop"),
        QStringLiteral("mediaItems"),
        QStringLiteral("deviceCommands"),
        QStringLiteral("prompterScript"),
        QStringLiteral("countdownBgVideo"),
        QStringLiteral("countdownBgColor"),
        QStringLiteral("countdownAccentColor"),
        QStringLiteral("countdownMessage"),
        QStringLiteral("countdownOverlay"),
        QStringLiteral("preloadNext"),
        QStringLiteral("groupID"),
        QStringLiteral("groupName"),
        QStringLiteral("targetServer"),
    };
    return order;
}

// Nothing calls this by itself: after mediaItems of a playlist change, duration keeps the old
// total until this runs.
void Cue::updatePlaylistDuration()
{
    // Other cue types return with their duration untouched, even when they hold media items.
    if (cueType != CueType::playlist)
        return;
    // Example: clips of 12.5 and 30 seconds give 42.5. An empty playlist gets 0, which overwrites
    // whatever duration it had.
    double total = 0;
    for (const MediaItem &item : mediaItems)
        total += item.duration;
    duration = total;
}
