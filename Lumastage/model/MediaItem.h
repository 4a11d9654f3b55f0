// A graphic or clip that hangs under a cue: a hand-started sub-item or a playlist clip.
#pragma once

#include "Enums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QStringList>
#include <QUuid>
#include <optional>

struct MediaItem {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Item");
    QString mediaName;
    std::optional<QUuid> targetDeviceID;
    qint64 channel = 1;
    qint64 layer = 20;
    double duration = 0;
    bool isTemplate = false;
    QMap<QString, QString> templateData;
    QString localMediaPath;
    bool localMediaLoop = false;
    std::optional<ServerType> targetServer;

    QJsonObject toJson() const;
    static std::optional<MediaItem> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();

    // One JSON member text per entry: "key": "value", both JSON-escaped.
    QStringList templateDataPairs() const;
    // The template data as one JSON object text; "{}" when empty.
    QString templateDataJSON() const;
};
