// An SMB share address as the operator writes it, taken apart into the address that is stored, which never
// holds credentials, and the user name and password written into it.
#pragma once

#include <QString>
#include <optional>

struct ShareAddress {
    // "smb://host[:port]/share[/folder...]" as written, without credentials; empty for no share.
    QString address;
    // The user name written into the address, when one was.
    std::optional<QString> user;
    // The password written into the address, when one was and it is not empty ("user:@host" keeps the
    // password stored before).
    std::optional<QString> password;

    // Takes "smb://", "//" or "\\" in front, or nothing, and credentials as "user[:password]@" before the
    // host. The credentials end at the last "@" that follows a ":" (so a password may hold "/" and "@").
    // Blanks around it do not count. None when the rest is not a host with a share path, or the scheme is
    // another one or "smb:" without its two slashes: such a text is not stored at all.
    static std::optional<ShareAddress> parse(const QString &text);
    // The text without any password written into it, whatever else it holds (also a text that is no
    // address), and without blanks around it: what may be written to a file.
    static QString withoutPassword(const QString &text);
};
