// A device's SMB share address taken apart: server, port, share, folder inside it, and the login user.
#pragma once

#include "model/Device.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct SmbShare {
    QString host;
    // 0: the standard SMB port.
    int port = 0;
    QString share;
    // Folders after the share name in the address.
    QStringList basePath;
    // The device's user name, else the user written into the address.
    QString user;
    // A password written into the address; only ever handed to the login, never put back into an address.
    QString addressPassword;

    // Nothing when the address is empty, does not parse, is not smb:// or names no server or share.
    static std::optional<SmbShare> fromDevice(const Device &device);

    // Identity of a login to this share: server, port, share and user. Two devices that share a share name
    // on different servers (or log in as different users) never share a mount.
    QString mountKey() const;

    // The address of a path inside the share (folders, then file) without user or password, as shown.
    QUrl displayUrl(const QStringList &segments = {}) const;
    // The same address as libsmbclient reads it: every segment percent-encoded, no credentials.
    QByteArray libraryUrl(const QStringList &segments = {}) const;

    // The folder inside the share that holds the media: the address's folders, then smbMediaSubfolder.
    QStringList mediaFolder(const QString &smbMediaSubfolder) const;
};

// The keychain item of a device's share password: this service, and "smb-" + the device id in upper case.
QString smbKeychainService();
QString smbKeychainAccount(const QUuid &deviceID);

// Last path component of a media name or file path ("show/intro.mov" -> "intro.mov"); a trailing "/" is
// ignored. A backslash separates too, so that a name taken from a show file cannot reach another folder on
// a Windows server.
QString lastPathComponent(const QString &path);
// A name that may be written as one file inside a share folder.
bool isPlainFileName(const QString &name);
