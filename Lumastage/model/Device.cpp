/*
 * Converts a Device to and from JSON, hashes it for Qt's hash containers, and turns a whole device
 * list into bytes and back. toJson, fromJson, jsonMemberOrder and qHash each name every member, so
 * a new member needs all four. qHash must cover the same members as the defaulted operator== so
 * that equal devices hash alike. The list functions hand the array work to JsonWriter::arrayBytes
 * and JsonReader::readArrayBytes.
 */
#include "Device.h"

#include "JsonReader.h"
#include "JsonWriter.h"
#include "ShareAddress.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

QJsonObject Device::toJson() const
{
    // smbSharePath goes through ShareAddress::withoutPassword, so a save and a load need not give
    // back an equal Device when the address held a password.
    return QJsonObject{
        {QStringLiteral("id"), JsonWriter::uuidText(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("deviceType"), toString(deviceType)},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("connectionType"), toString(connectionType)},
        {QStringLiteral("isEnabled"), isEnabled},
        {QStringLiteral("networkInterface"), networkInterface},
        {QStringLiteral("screenIndex"), screenIndex},
        {QStringLiteral("scalingMode"), toString(scalingMode)},
        // A password written into the address (by an older version) never reaches a file.
        {QStringLiteral("smbSharePath"), ShareAddress::withoutPassword(smbSharePath)},
        {QStringLiteral("smbUsername"), smbUsername},
        {QStringLiteral("smbMediaSubfolder"), smbMediaSubfolder},
        {QStringLiteral("audioOutputDeviceID"), audioOutputDeviceID},
    };
}

std::optional<Device> Device::fromJson(const QJsonValue &value, QString *error)
{
    JsonReader reader(value, QStringLiteral("Device"));
    // Starts from a fresh Device, with a new random id, localhost, port 5250 and the other
    // defaults. A member that a read leaves untouched keeps its default.
    Device device;
    reader.read("id", device.id);
    reader.read("name", device.name);
    reader.read("deviceType", device.deviceType);
    reader.read("host", device.host);
    reader.read("port", device.port);
    reader.read("connectionType", device.connectionType);
    reader.read("isEnabled", device.isEnabled);
    reader.read("networkInterface", device.networkInterface);
    reader.read("screenIndex", device.screenIndex);
    reader.read("scalingMode", device.scalingMode);
    reader.read("smbSharePath", device.smbSharePath);
    reader.read("smbUsername", device.smbUsername);
    reader.read("smbMediaSubfolder", device.smbMediaSubfolder);
    reader.read("audioOutputDeviceID", device.audioOutputDeviceID);
    // JsonReader::result decides from all the reads whether a device or no value comes back. error
    // is passed on for the reason.
    return reader.result(std::move(device), error);
}

const QStringList &Device::jsonMemberOrder()
{
    // Built once on the first call. QJsonObject sorts its keys, so this list alone gives the field
    // order of the unsorted form.
    static const QStringList order{
        QStringLiteral("id"),
        QStringLiteral("name"),
        QStringLiteral("deviceType"),
        QStringLiteral("host"),
        QStringLiteral("port"),
        QStringLiteral("connectionType"),
        QStringLiteral("isEnabled"),
        QStringLiteral("networkInterface"),
        QStringLiteral("screenIndex"),
        QStringLiteral("scalingMode"),
        QStringLiteral("smbSharePath"),
        QStringLiteral("smbUsername"),
        QStringLiteral("smbMediaSubfolder"),
        QStringLiteral("audioOutputDeviceID"),
    };
    return order;
}

size_t qHash(const Device &device, size_t seed)
{
    // Every member takes part in field order, as in operator==. The enumerations enter as their
    // toString texts, which gives qHashMulti a QString to hash for each. Two cases sharing one
    // text would only add collisions, not break equality.
    return qHashMulti(seed, device.id, device.name, toString(device.deviceType), device.host, device.port,
                      toString(device.connectionType), device.isEnabled, device.networkInterface,
                      device.screenIndex, toString(device.scalingMode), device.smbSharePath,
                      device.smbUsername, device.smbMediaSubfolder, device.audioOutputDeviceID);
}

QByteArray devicesToJson(const QList<Device> &devices)
{
    return JsonWriter::arrayBytes(devices);
}

// An empty optional means the bytes gave no device list. error is handed to
// JsonReader::readArrayBytes for the reason.
std::optional<QList<Device>> devicesFromJson(const QByteArray &bytes, QString *error)
{
    return JsonReader::readArrayBytes<Device>(bytes, error);
}
