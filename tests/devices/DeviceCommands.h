// Device commands as the cue editor fills them in, for the tests of the hub's dispatch.
#pragma once

#include "model/DeviceCommand.h"

#include <QUuid>
#include <optional>

inline DeviceCommand commandFor(const std::optional<QUuid> &device, DeviceCommandAction action,
                                qint64 input = 0, qint64 output = 0, const QString &raw = {})
{
    DeviceCommand command;
    command.targetDeviceID = device;
    command.action = action;
    command.inputIndex = input;
    command.outputIndex = output;
    command.rawCommand = raw;
    return command;
}
