// What one Stream Deck key does, its label and colour on the key, and its stored JSON form.
#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

struct StreamDeckAction {
    enum class Kind { none, go, stop, selectCue, playMediaItem, stopMediaItem, resetPlayback };

    Kind kind = Kind::none;
    // The cue of selectCue, counted from 0.
    qint64 index = 0;
    // The cue and its media item of playMediaItem and stopMediaItem, counted from 0.
    qint64 cueIndex = 0;
    qint64 itemIndex = 0;

    static StreamDeckAction none() { return {}; }
    static StreamDeckAction go() { return {Kind::go}; }
    static StreamDeckAction stop() { return {Kind::stop}; }
    static StreamDeckAction resetPlayback() { return {Kind::resetPlayback}; }
    static StreamDeckAction selectCue(qint64 index) { return {Kind::selectCue, index}; }
    static StreamDeckAction playMediaItem(qint64 cueIndex, qint64 itemIndex)
    {
        return {Kind::playMediaItem, 0, cueIndex, itemIndex};
    }
    static StreamDeckAction stopMediaItem(qint64 cueIndex, qint64 itemIndex)
    {
        return {Kind::stopMediaItem, 0, cueIndex, itemIndex};
    }

    // The text on the key and in the settings ("GO", "CUE 3", "▶ 2.1"); empty for none.
    QString label() const;
    // The key's fill when it is not active; none for an unbound key (drawn dark grey).
    std::optional<QColor> baseColor() const;

    QJsonObject toJson() const;
    // "type" must be a text and the integer members of the case it names must be present; a type text
    // that names no action reads as none.
    static std::optional<StreamDeckAction> fromJson(const QJsonValue &value, QString *error = nullptr);

    // Equal cases with equal indices; indices a case does not use are not compared.
    bool operator==(const StreamDeckAction &other) const;
};
