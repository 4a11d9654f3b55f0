// One entry of the looping-media list, which runs apart from the cue list.
#pragma once

#include "Enums.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <optional>

struct LoopItem {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Loop");
    QString mediaName;
    std::optional<QUuid> targetDeviceID;
    qint64 channel = 1;
    qint64 layer = 50;
    bool isPlaying = false;
    std::optional<ServerType> targetServer;

    QJsonObject toJson() const;
    static std::optional<LoopItem> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();
};

// The stored looping-media list: UTF-8 bytes of a compact JSON array.
QByteArray loopItemsToJson(const QList<LoopItem> &items);
std::optional<QList<LoopItem>> loopItemsFromJson(const QByteArray &bytes, QString *error = nullptr);
