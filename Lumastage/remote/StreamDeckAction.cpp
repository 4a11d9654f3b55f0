/*
 * Maps each StreamDeckAction kind to its stored type text, key label and key colour, and reads and
 * writes its JSON form. In that form only the indices the kind uses appear. typeText is the single
 * table of type texts and kindOf searches it, so toJson and fromJson agree on names. Equality
 * keeps the same rule as the JSON: indices a kind does not use are ignored.
 */
#include "StreamDeckAction.h"

#include "model/JsonReader.h"

namespace {

const char *typeText(StreamDeckAction::Kind kind)
{
    switch (kind) {
    case StreamDeckAction::Kind::none:
        return "none";
    case StreamDeckAction::Kind::go:
        return "go";
    case StreamDeckAction::Kind::stop:
        return "stop";
    case StreamDeckAction::Kind::selectCue:
        return "selectCue";
    case StreamDeckAction::Kind::playMediaItem:
        return "playMediaItem";
    case StreamDeckAction::Kind::stopMediaItem:
        return "stopMediaItem";
    case StreamDeckAction::Kind::resetPlayback:
        return "resetPlayback";
    }
    // Reached only for a value outside the enumerators; such a value is stored as none.
    return "none";
}

StreamDeckAction::Kind kindOf(const QString &type)
{
    using Kind = StreamDeckAction::Kind;
    // none is left out of the search, yet "none" and any unknown text both end at Kind::none
    // below.
    for (Kind kind : {Kind::go, Kind::stop, Kind::selectCue, Kind::playMediaItem, Kind::stopMediaItem,
                      Kind::resetPlayback}) {
        if (type == QLatin1String(typeText(kind)))
            return kind;
    }
    return Kind::none;
}

QString mediaLabel(const QString &symbol, qint64 cueIndex, qint64 itemIndex)
{
    // Indices are shown counted from 1: cueIndex 1 with itemIndex 0 gives the symbol followed by
    // "2.1".
    return QStringLiteral("%1 %2.%3").arg(symbol).arg(cueIndex + 1).arg(itemIndex + 1);
}

} // namespace

QString StreamDeckAction::label() const
{
    switch (kind) {
    case Kind::none:
        return {};
    case Kind::go:
        return QStringLiteral("GO");
    case Kind::stop:
        return QStringLiteral("STOP");
    case Kind::selectCue:
        // selectCue(2) reads "CUE 3".
        return QStringLiteral("CUE %1").arg(index + 1);
    case Kind::playMediaItem:
        return mediaLabel(QStringLiteral("\u25B6"), cueIndex, itemIndex);
    case Kind::stopMediaItem:
        return mediaLabel(QStringLiteral("\u25A0"), cueIndex, itemIndex);
    case Kind::resetPlayback:
        return QStringLiteral("RESET");
    }
    return {};
}

std::optional<QColor> StreamDeckAction::baseColor() const
{
    switch (kind) {
    case Kind::none:
        return std::nullopt;
    case Kind::go:
        return QColor(0, 160, 0);
    case Kind::stop:
        return QColor(180, 0, 0);
    case Kind::selectCue:
        return QColor(0, 90, 180);
    case Kind::playMediaItem:
        return QColor(0, 130, 160);
    case Kind::stopMediaItem:
        return QColor(160, 90, 0);
    case Kind::resetPlayback:
        return QColor(100, 100, 100);
    }
    return std::nullopt;
}

QJsonObject StreamDeckAction::toJson() const
{
    QJsonObject object{{QStringLiteral("type"), QLatin1String(typeText(kind))}};
    // Only the members the kind uses are written, so a go action stores just its type.
    if (kind == Kind::selectCue)
        object.insert(QStringLiteral("index"), index);
    if (kind == Kind::playMediaItem || kind == Kind::stopMediaItem) {
        object.insert(QStringLiteral("cueIndex"), cueIndex);
        object.insert(QStringLiteral("itemIndex"), itemIndex);
    }
    return object;
}

std::optional<StreamDeckAction> StreamDeckAction::fromJson(const QJsonValue &value, QString *error)
{
    JsonReader reader(value, QStringLiteral("StreamDeckAction"));
    QString type;
    reader.read("type", type, JsonReader::Presence::required);
    StreamDeckAction action;
    // An unknown type text gives none, and then no index is read, so such an entry loads as an
    // unbound key.
    action.kind = kindOf(type);
    if (action.kind == Kind::selectCue)
        reader.read("index", action.index, JsonReader::Presence::required);
    if (action.kind == Kind::playMediaItem || action.kind == Kind::stopMediaItem) {
        reader.read("cueIndex", action.cueIndex, JsonReader::Presence::required);
        reader.read("itemIndex", action.itemIndex, JsonReader::Presence::required);
    }
    // Whether a required read above failed is left to the reader's result, which produces the
    // returned optional and fills error.
    return reader.result(std::move(action), error);
}

bool StreamDeckAction::operator==(const StreamDeckAction &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::selectCue:
        return index == other.index;
    case Kind::playMediaItem:
    case Kind::stopMediaItem:
        return cueIndex == other.cueIndex && itemIndex == other.itemIndex;
    // Kinds without indices compare equal whatever their index members hold, e.g. two go actions
    // with index 0 and index 5.
    default:
        return true;
    }
}
