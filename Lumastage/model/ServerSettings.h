// Connection settings of one server: the legacy two-server form, and what a text link is made from.
#pragma once

#include "Enums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>

struct ServerSettings {
    QString host;
    qint64 port = 0;
    ConnectionType connectionType = ConnectionType::tcp;
    // Local IPv4 address to bind outgoing links to; empty leaves the choice to the system.
    QString networkInterface;

    QJsonObject toJson() const;
    // All four members are required.
    static std::optional<ServerSettings> fromJson(const QJsonValue &value, QString *error = nullptr);
    // Member names in field order: the order of the unsorted (autosave) file form.
    static const QStringList &jsonMemberOrder();
};
