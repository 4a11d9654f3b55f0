/*
 * Converts one server's settings to and from a JSON object with four members. fromJson reads each
 * member as required through one JsonReader, then returns what reader.result gives for the filled
 * struct, passing error on.
 */
#include "ServerSettings.h"

#include "JsonReader.h"

QJsonObject ServerSettings::toJson() const
{
    return QJsonObject{
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("connectionType"), toString(connectionType)},
        {QStringLiteral("networkInterface"), networkInterface},
    };
}

std::optional<ServerSettings> ServerSettings::fromJson(const QJsonValue &value, QString *error)
{
    constexpr auto required = JsonReader::Presence::required;
    JsonReader reader(value, QStringLiteral("ServerSettings"));
    ServerSettings settings;
    reader.read("host", settings.host, required);
    reader.read("port", settings.port, required);
    reader.read("connectionType", settings.connectionType, required);
    reader.read("networkInterface", settings.networkInterface, required);
    return reader.result(std::move(settings), error);
}

const QStringList &ServerSettings::jsonMemberOrder()
{
    // Kept in the same order as the struct's fields and as the members written by toJson and read
    // by fromJson.
    static const QStringList order{QStringLiteral("host"), QStringLiteral("port"),
                                   QStringLiteral("connectionType"), QStringLiteral("networkInterface")};
    return order;
}
