/*
 * Edits one device command of a cue by finding its id anew in a fresh read of the cue on every
 * call. The getters go through command() and return fixed fallbacks once the command has gone. The
 * setters share setField, which changes one member through a pointer-to-member and writes the
 * whole cue back. setRawCommand first flattens control characters to spaces.
 */
#include "DeviceCommandBinding.h"

#include "EditorControls.h"

std::optional<DeviceCommand> DeviceCommandBinding::command() const
{
    const Cue cue = m_cue.read();
    // Each getter calls this, so every read copies the whole cue from the binding.
    if (const std::optional<qsizetype> index = indexOfId(cue.deviceCommands, m_commandID))
        return cue.deviceCommands.at(*index);
    return std::nullopt;
}

std::optional<QUuid> DeviceCommandBinding::device() const
{
    const std::optional<DeviceCommand> found = command();
    return found ? found->targetDeviceID : std::nullopt;
}

DeviceCommandAction DeviceCommandBinding::action() const
{
    const std::optional<DeviceCommand> found = command();
    // Fallbacks for a command that has gone: setProgramInput, index 0 and empty text.
    return found ? found->action : DeviceCommandAction::setProgramInput;
}

qint64 DeviceCommandBinding::inputIndex() const
{
    const std::optional<DeviceCommand> found = command();
    return found ? found->inputIndex : 0;
}

qint64 DeviceCommandBinding::outputIndex() const
{
    const std::optional<DeviceCommand> found = command();
    return found ? found->outputIndex : 0;
}

QString DeviceCommandBinding::rawCommand() const
{
    const std::optional<DeviceCommand> found = command();
    return found ? found->rawCommand : QString();
}

template <class T> bool DeviceCommandBinding::setField(T DeviceCommand::*field, const T &value) const
{
    Cue cue = m_cue.read();
    const std::optional<qsizetype> index = indexOfId(cue.deviceCommands, m_commandID);
    // A missing command and an unchanged value both return before any write, so the show is not
    // marked changed.
    if (!index || cue.deviceCommands.at(*index).*field == value)
        return false;
    cue.deviceCommands[*index].*field = value;
    // This can still return false if the binding finds no cue at write time.
    return m_cue.write(cue);
}

bool DeviceCommandBinding::setDevice(const std::optional<QUuid> &deviceID) const
{
    return setField(&DeviceCommand::targetDeviceID, deviceID);
}

bool DeviceCommandBinding::setAction(DeviceCommandAction action) const
{
    return setField(&DeviceCommand::action, action);
}

bool DeviceCommandBinding::setInputIndex(qint64 value) const
{
    return setField(&DeviceCommand::inputIndex, value);
}

bool DeviceCommandBinding::setOutputIndex(qint64 value) const
{
    return setField(&DeviceCommand::outputIndex, value);
}

bool DeviceCommandBinding::setRawCommand(const QString &text) const
{
    // A one-line field shows each line break (and any other control character but the tab) as a space;
    // stored as that space, the command sent is the one line the operator sees, not several commands.
    QString line = text;
    // Example: "PLAY 1\r\nSTOP\tX" becomes "PLAY 1  STOP\tX"; each character is replaced one for
    // one, so the length and positions stay the same.
    for (QChar &c : line) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return setField(&DeviceCommand::rawCommand, line);
}
