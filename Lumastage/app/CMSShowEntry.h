// One show that the rundown server's CMS script offers, how it is read from the server's show list, and the
// date text its row shows.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct CMSShowEntry {
    // The server's identifier; the picker's selection and the import use it. May be empty.
    QString id;
    QString showName;
    qint64 cueCount = 0;
    // As the server sent it.
    std::optional<QString> updatedAt;

    bool operator==(const CMSShowEntry &) const = default;
};

// None for an object without a string "id"; the other keys take their defaults ("Naamloos", 0, none) when
// they are missing or of another JSON type.
std::optional<CMSShowEntry> parseCMSShowEntry(const QJsonObject &object);

// The entries of a show list document, in the server's order. None when the list is unusable: not JSON, not
// an object, "shows" missing, not an array, holding anything but objects, or empty. An empty list comes back
// when every element lacked a string "id".
std::optional<QList<CMSShowEntry>> parseCMSShowList(const QByteArray &body);

// A strict RFC 3339 date-time (date, "T", time with seconds, optional fraction, "Z" or an offset) shown as
// "d MMM HH:mm" in Dutch in the local time zone; any other text comes back unchanged.
QString formatCMSUpdatedAt(const QString &updatedAt);
