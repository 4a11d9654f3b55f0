// One entry of the running order and its JSON form.
#pragma once

#include "DeviceCommand.h"
#include "Enums.h"
#include "MediaItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QUuid>
#include <optional>

struct Cue {
    QUuid id = QUuid::createUuid();
    QString title = QStringLiteral("Cue");
    double duration = 0;
    QString notes;
    CueType cueType = CueType::talk;
    bool autoAdvance = false;
    VideoEndAction videoEndAction = VideoEndAction::freeze;
    std::optional<QDateTime> scheduledStartTime;
    std::optional<QUuid> targetDeviceID;
    qint64 channel = 1;
    qint64 layer = 10;
    QString mediaName;
    QString localMediaPath;
    bool localMediaLoop = false;
    QList<MediaItem> mediaItems;
    QList<DeviceCommand> deviceCommands;
    QString prompterScript;
    QString countdownBgVideo;
    QString countdownBgColor = QStringLiteral("#1a1a2e");
    QString countdownAccentColor = QStringLiteral("#E91E63");
    QString countdownMessage;
    double countdownOverlay = 0.45;
    bool preloadNext = false;
    std::optional<QUuid> groupID;
    QString groupName;
    std::optional<ServerType> targetServer;

    QJsonObject toJson() const;
    static std::optional<Cue> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();

    // A playlist's duration is the sum of its clips; other cue types keep theirs.
    void updatePlaylistDuration();
};
