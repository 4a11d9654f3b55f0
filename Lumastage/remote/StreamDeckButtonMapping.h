// One Stream Deck key binding, and the stored list of bindings.
#pragma once

#include "StreamDeckAction.h"

#include <QByteArray>
#include <QList>

struct StreamDeckButtonMapping {
    // The key index, counted from 0; also the binding's identity.
    qint64 id = 0;
    StreamDeckAction action;

    QJsonObject toJson() const;
    static std::optional<StreamDeckButtonMapping> fromJson(const QJsonValue &value, QString *error = nullptr);

    // The UTF-8 JSON array kept under "streamDeckButtonMappings".
    static QByteArray encodeList(const QList<StreamDeckButtonMapping> &mappings);
    // One unreadable entry makes the whole list unreadable.
    static std::optional<QList<StreamDeckButtonMapping>> decodeList(const QByteArray &bytes,
                                                                    QString *error = nullptr);

    bool operator==(const StreamDeckButtonMapping &other) const = default;
};
