#include "SmbShare.h"

namespace {

const int standardSmbPort = 445;

// Builds "host[:port]" for libraryUrl. A host containing ':' is an IPv6 literal and gets brackets,
// so "fe80::1" with port 4450 gives "[fe80::1]:4450". Port 0 leaves the port out.
QString authority(const SmbShare &share)
{
    QString host = share.host;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    if (share.port > 0)
        host += QLatin1Char(':') + QString::number(share.port);
    return host;
}

} // namespace

std::optional<SmbShare> SmbShare::fromDevice(const Device &device)
{
    if (device.smbSharePath.isEmpty())
        return std::nullopt;
    // StrictMode makes QUrl reject malformed addresses instead of repairing them, so isValid below
    // also catches bad escapes.
    const QUrl url(device.smbSharePath, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("smb"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return std::nullopt;
    QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return std::nullopt;

    SmbShare share;
    share.host = url.host(QUrl::FullyDecoded);
    // port(0) returns 0 when the address has no port.
    share.port = url.port(0);
    share.share = segments.takeFirst();
    share.basePath = segments;
    // A user name stored on the device wins over one written into the address.
    share.user = device.smbUsername.isEmpty() ? url.userName(QUrl::FullyDecoded) : device.smbUsername;
    share.addressPassword = url.password(QUrl::FullyDecoded);
    return share;
}

QString SmbShare::mountKey() const
{
    return host.toLower() + QLatin1Char(':') + QString::number(port > 0 ? port : standardSmbPort) +
           QLatin1Char('/') + share.toLower() + QLatin1Char('|') + user;
}

QUrl SmbShare::displayUrl(const QStringList &segments) const
{
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host);
    if (port > 0)
        url.setPort(port);
    // Share "media" with segments ["show", "a.mov"] gives the path "/media/show/a.mov".
    url.setPath(QLatin1Char('/') + (QStringList{share} + segments).join(QLatin1Char('/')));
    return url;
}

QByteArray SmbShare::libraryUrl(const QStringList &segments) const
{
    // The authority is encoded with '[', ']' and ':' kept literal so brackets and the port
    // survive. Each segment is encoded on its own, so a '/' inside one segment becomes %2F and
    // cannot open another folder.
    QByteArray url =
        "smb://" + QUrl::toPercentEncoding(authority(*this), "[]:") + '/' + QUrl::toPercentEncoding(share);
    for (const QString &segment : segments)
        url += '/' + QUrl::toPercentEncoding(segment);
    return url;
}

QStringList SmbShare::mediaFolder(const QString &smbMediaSubfolder) const
{
    // "clips//2024/" splits to ["clips", "2024"], which is appended after the address's own
    // folders.
    return basePath + smbMediaSubfolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString smbKeychainService()
{
    return QStringLiteral("nl.brevant.lumastage.smb");
}

QString smbKeychainAccount(const QUuid &deviceID)
{
    // A device id is formatted without braces and upper-cased before "smb-" is put in front.
    return QStringLiteral("smb-") + deviceID.toString(QUuid::WithoutBraces).toUpper();
}

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes are chopped first, so "show/" gives "show" rather than an empty string.
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    // Takes whichever separator comes last. When there is none, both indexes are -1 and mid(0)
    // returns the whole text. "a\\b/c" gives "c".
    const qsizetype cut =
        std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    return trimmed.mid(cut + 1);
}

bool isPlainFileName(const QString &name)
{
    // Rejects "." and ".." because they name the folder itself or its parent, not a file.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        // Separators would reach another folder; characters below 0x20 are control characters.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}
