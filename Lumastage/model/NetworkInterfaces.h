// The machine's own IPv4 addresses, one record per address, for binding a device link to an interface.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

struct NetworkInterfaceInfo {
    QString id;      // name + "-" + address, e.g. "eth0-192.168.1.20"
    QString name;    // the system's interface name
    QString address; // dotted decimal

    friend bool operator==(const NetworkInterfaceInfo &, const NetworkInterfaceInfo &) = default;
};

inline size_t qHash(const NetworkInterfaceInfo &info, size_t seed = 0)
{
    return qHashMulti(seed, info.id, info.name, info.address);
}

// A fresh list in the system's order, loopback ("lo") left out; empty when the system cannot be asked.
// Safe on any thread.
QList<NetworkInterfaceInfo> availableNetworkInterfaces();
