// One configured output device or controller of the device list, with its JSON form.
#pragma once

#include "Enums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUuid>
#include <optional>

struct Device {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Device");
    DeviceType deviceType = DeviceType::casparCG;
    QString host = QStringLiteral("localhost");
    qint64 port = 5250;
    ConnectionType connectionType = ConnectionType::tcp;
    bool isEnabled = true;
    QString networkInterface;
    qint64 screenIndex = 0;
    ScalingMode scalingMode = ScalingMode::aspectFit;
    QString smbSharePath;
    QString smbUsername;
    QString smbMediaSubfolder;
    QString audioOutputDeviceID;

    QJsonObject toJson() const;
    static std::optional<Device> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();

    friend bool operator==(const Device &, const Device &) = default;
};

size_t qHash(const Device &device, size_t seed = 0);

// The stored device list: UTF-8 bytes of a compact JSON array.
QByteArray devicesToJson(const QList<Device> &devices);
std::optional<QList<Device>> devicesFromJson(const QByteArray &bytes, QString *error = nullptr);
