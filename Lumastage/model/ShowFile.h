// The persisted form of a whole show: one JSON document per file.
#pragma once

#include "Cue.h"
#include "Device.h"
#include "LoopItem.h"
#include "ServerSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <optional>

struct ShowFile {
    qint64 version = 1;
    QString showName;
    QDateTime createdAt;
    QDateTime modifiedAt;
    QList<Cue> cues;
    QList<Device> devices;
    std::optional<ServerSettings> serverASettings;
    std::optional<ServerSettings> serverBSettings;
    std::optional<QDateTime> showStartTime;
    std::optional<QDateTime> showEndTime;
    std::optional<QDateTime> scheduledStartTime;
    qint64 callsheetVersion = 1;
    std::optional<QDateTime> plannedShowStartTime;
    QList<LoopItem> loopItems;

    QJsonObject toJsonObject() const;
    // Indented; keys sorted for exports and quick saves, in field order for the autosave file.
    QByteArray toJson(bool sortedKeys = true) const;
    static std::optional<ShowFile> fromJson(const QByteArray &bytes, QString *error = nullptr);
    static std::optional<ShowFile> fromJsonObject(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();

    // File extension and content type of show files.
    static constexpr const char *fileExtension = "brevantor";
    static constexpr const char *mimeType = "application/vnd.brevant.gfx.showfile+json";
};
