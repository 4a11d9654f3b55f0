// One device command of the edited cue, found by its id on every read and write, so a row keeps editing its
// own command while others are added, deleted or moved.
#pragma once

#include "CueBinding.h"
#include "model/DeviceCommand.h"

#include <QString>
#include <QUuid>
#include <optional>

// A value, like the cue binding it wraps. Reads give the first command with the id, or the field's fallback
// when it has gone; writes change that one field of that command and write the cue back once, or do nothing.
class DeviceCommandBinding {
public:
    DeviceCommandBinding() = default;
    DeviceCommandBinding(const CueBinding &cue, const QUuid &commandID) : m_cue(cue), m_commandID(commandID)
    {
    }

    const QUuid &commandID() const { return m_commandID; }
    const CueBinding &cue() const { return m_cue; }

    // The command as stored now, with every edit made so far.
    std::optional<DeviceCommand> command() const;

    std::optional<QUuid> device() const;
    DeviceCommandAction action() const;
    qint64 inputIndex() const;
    qint64 outputIndex() const;
    QString rawCommand() const;

    // Each returns whether the cue was written: not when the command has gone, nor when the field already
    // holds the value (so a pick of the shown option does not mark the show changed).
    bool setDevice(const std::optional<QUuid> &deviceID) const;
    bool setAction(DeviceCommandAction action) const;
    bool setInputIndex(qint64 value) const;
    bool setOutputIndex(qint64 value) const;
    // The text as one line: line breaks are stored as spaces, as the field shows them.
    bool setRawCommand(const QString &text) const;

private:
    template <class T> bool setField(T DeviceCommand::*field, const T &value) const;

    CueBinding m_cue;
    QUuid m_commandID;
};
