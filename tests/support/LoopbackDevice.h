// Devices and ports on 127.0.0.1, as tests point the hub and its links at their loopback peers.
#pragma once

#include "model/Device.h"

#include <QHostAddress>
#include <QTcpServer>

inline Device loopbackDevice(const QString &name, DeviceType type, quint16 port,
                             ConnectionType connectionType = ConnectionType::tcp, bool enabled = true)
{
    Device device;
    device.name = name;
    device.deviceType = type;
    device.host = QStringLiteral("127.0.0.1");
    device.port = port;
    device.connectionType = connectionType;
    device.isEnabled = enabled;
    return device;
}

// A port with nobody listening on it (it was free a moment ago).
inline quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
