/*
 * Converts a DeviceCommand to and from JSON and renders it for a router, either as text lines
 * through routingCommandText or as frame bytes and preset text through swp08Data. Each switch
 * lists every action. An action that belongs to the other form, a raw or recall command with empty
 * text, and cut or autoTransition in both switches give no value. The caller can tell from that
 * empty result that there is nothing to send.
 */
#include "DeviceCommand.h"

#include "JsonReader.h"
#include "JsonWriter.h"

QJsonObject DeviceCommand::toJson() const
{
    // Only the optional target goes through insertOptional. QJsonObject keeps keys sorted, so
    // jsonMemberOrder, not this initializer, gives the file order.
    QJsonObject object{
        {QStringLiteral("id"), JsonWriter::uuidText(id)}, {QStringLiteral("action"), toString(action)},
        {QStringLiteral("inputIndex"), inputIndex},       {QStringLiteral("outputIndex"), outputIndex},
        {QStringLiteral("rawCommand"), rawCommand},
    };
    JsonWriter::insertOptional(object, QStringLiteral("targetDeviceID"), targetDeviceID,
                               JsonWriter::uuidText);
    return object;
}

std::optional<DeviceCommand> DeviceCommand::fromJson(const QJsonValue &value, QString *error)
{
    JsonReader reader(value, QStringLiteral("DeviceCommand"));
    DeviceCommand command;
    reader.read("id", command.id);
    reader.read("targetDeviceID", command.targetDeviceID);
    reader.read("action", command.action);
    reader.read("inputIndex", command.inputIndex);
    reader.read("outputIndex", command.outputIndex);
    reader.read("rawCommand", command.rawCommand);
    return reader.result(std::move(command), error);
}

const QStringList &DeviceCommand::jsonMemberOrder()
{
    static const QStringList order{QStringLiteral("id"),          QStringLiteral("targetDeviceID"),
                                   QStringLiteral("action"),      QStringLiteral("inputIndex"),
                                   QStringLiteral("outputIndex"), QStringLiteral("rawCommand")};
    return order;
}

std::optional<QString> DeviceCommand::routingCommandText() const
{
    // Each routing message is this heading line and one body line, both ending in a newline.
    // Example: setAuxSource with outputIndex 3 and inputIndex 7 gives the heading, then "3 7".
    const QString heading = QStringLiteral("VIDEO OUTPUT ROUTING:\n");
    switch (action) {
    case DeviceCommandAction::setProgramInput:
        // Program is fixed as output 0 and preview as 1: inputIndex 4 for program gives the body
        // line "0 4".
        return heading + QStringLiteral("0 %1\n").arg(inputIndex);
    case DeviceCommandAction::setPreviewInput:
        return heading + QStringLiteral("1 %1\n").arg(inputIndex);
    case DeviceCommandAction::setAuxSource:
        return heading + QStringLiteral("%1 %2\n").arg(outputIndex).arg(inputIndex);
    case DeviceCommandAction::rawCommand:
        // A raw command is sent as typed, with one newline and no heading. Empty text means
        // nothing to send.
        if (rawCommand.isEmpty())
            return std::nullopt;
        return rawCommand + QLatin1Char('\n');
    case DeviceCommandAction::cut:
    case DeviceCommandAction::autoTransition:
    case DeviceCommandAction::kFrameSetXPT:
    case DeviceCommandAction::kFrameRecall:
        break;
    }
    return std::nullopt;
}

std::optional<QByteArray> DeviceCommand::swp08Data() const
{
    switch (action) {
    case DeviceCommandAction::kFrameRecall:
        // The preset text is sent as its UTF-8 bytes, with no frame around it.
        if (rawCommand.isEmpty())
            return std::nullopt;
        return rawCommand.toUtf8();
    case DeviceCommandAction::kFrameSetXPT: {
        // Only the low bits of each index travel; larger values are cut, never refused.
        const auto out = static_cast<quint64>(outputIndex);
        const auto in = static_cast<quint64>(inputIndex);
        // Example: outputIndex 300 (0x12C) gives multiplier 0x11, because bits 8–11 go to the high
        // nibble and bits 8–9 to the low two bits. It gives destination 0x2C. inputIndex 5 gives
        // sourceHigh 0 and source 5.
        const auto multiplier = static_cast<quint8>(((out >> 4) & 0xF0) | ((out >> 8) & 0x03));
        const auto destination = static_cast<quint8>(out & 0xFF);
        const auto sourceHigh = static_cast<quint8>((in >> 8) & 0x03);
        const auto source = static_cast<quint8>(in & 0xFF);
        // The check byte is the XOR of the four data bytes. With the numbers above it is 0x11 ^
        // 0x2C ^ 0x00 ^ 0x05 = 0x38.
        const auto check = static_cast<quint8>(multiplier ^ destination ^ sourceHigh ^ source);
        // The frame is ten bytes: three fixed leading bytes, the four data bytes, the check byte
        // and two fixed trailing bytes.
        const char frame[] = {0x10,
                              0x02,
                              0x04,
                              static_cast<char>(multiplier),
                              static_cast<char>(destination),
                              static_cast<char>(sourceHigh),
                              static_cast<char>(source),
                              static_cast<char>(check),
                              0x10,
                              0x03};
        // sizeof frame counts the whole array, which has no terminator, so all ten bytes are
        // copied, zero bytes included.
        return QByteArray(frame, sizeof frame);
    }
    case DeviceCommandAction::setProgramInput:
    case DeviceCommandAction::setPreviewInput:
    case DeviceCommandAction::setAuxSource:
    case DeviceCommandAction::cut:
    case DeviceCommandAction::autoTransition:
    case DeviceCommandAction::rawCommand:
        break;
    }
    return std::nullopt;
}
