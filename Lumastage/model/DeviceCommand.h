// A switcher or router action that runs when its cue starts, and the text and bytes it renders to.
#pragma once

#include "Enums.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>
#include <optional>

struct DeviceCommand {
    QUuid id = QUuid::createUuid();
    std::optional<QUuid> targetDeviceID;
    DeviceCommandAction action = DeviceCommandAction::setProgramInput;
    qint64 inputIndex = 0;
    qint64 outputIndex = 0;
    QString rawCommand;

    QJsonObject toJson() const;
    static std::optional<DeviceCommand> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();

    // Text for routers driven by text commands (Cerebrum); no value for actions without one.
    std::optional<QString> routingCommandText() const;
    // K-Frame bytes: the crosspoint frame, or the preset text of a recall; no value otherwise.
    std::optional<QByteArray> swp08Data() const;
};
