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

    // The largest show file read or written. The program saves shows of any length, indented, so the bound
    // sits far above the longest real show (20,000 cues with a page of notes each come to about 70 MB)
    // while a file named by mistake (a disk image, a device) is still refused early; a show whose file
    // would pass it is not saved, as it could not be opened again.
    static constexpr qint64 maxFileBytes = 512LL * 1024 * 1024;

    // File extension and content type of show files.
    static constexpr const char *fileExtension = "brevantor";
    static constexpr const char *mimeType = "application/vnd.brevant.gfx.showfile+json";
};
