#include "ShareAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// "scheme:" at the start of an address.
const QRegularExpression &schemePrefix()
{
    static const QRegularExpression prefix(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    return prefix;
}

// Where the part after the scheme and the slashes starts, in a text whose backslashes read as slashes: the
// slashes count only at the start or right after the scheme, never inside the path.
qsizetype authorityStart(const QString &text)
{
    const QRegularExpressionMatch scheme = schemePrefix().match(text);
    const qsizetype afterScheme = scheme.hasMatch() ? scheme.capturedLength() : 0;
    return QStringView(text).mid(afterScheme).startsWith(QStringLiteral("//")) ? afterScheme + 2 : 0;
}

// The user information of the part after the slashes: what comes before the last "@" when that holds a
// ":" (a password) or no "/" (a user name alone). An "@" after a "/" without a ":" belongs to the path.
std::optional<qsizetype> userInfoEnd(const QString &rest)
{
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at < 0)
        return std::nullopt;
    const QString userInfo = rest.left(at);
    if (!userInfo.contains(QLatin1Char(':')) && userInfo.contains(QLatin1Char('/')))
        return std::nullopt;
    return at;
}

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

std::optional<ShareAddress> ShareAddress::parse(const QString &text)
{
    QString rest = text.trimmed();
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rest.isEmpty())
        return ShareAddress{};
    // "smb:" is always the scheme, and a word with a colon and a slash is a scheme too: "smb:/u:pw@h/s" is a
    // mistyped address, not the user "smb" with the password "/u:pw". Any other word with a colon is a user
    // name with its password.
    if (const QRegularExpressionMatch match = schemePrefix().match(rest); match.hasMatch()) {
        const QString afterScheme = rest.mid(match.capturedLength());
        const bool isSmb = match.captured(1).compare(QStringLiteral("smb"), Qt::CaseInsensitive) == 0;
        if (isSmb || afterScheme.startsWith(QLatin1Char('/'))) {
            if (!isSmb || !afterScheme.startsWith(QStringLiteral("//")))
                return std::nullopt;
            rest = afterScheme;
        }
    }
    if (rest.startsWith(QStringLiteral("//")))
        rest = rest.mid(2);

    ShareAddress result;
    if (const std::optional<qsizetype> end = userInfoEnd(rest)) {
        const QString userInfo = rest.left(*end);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        result.user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
        if (colon >= 0 && colon + 1 < userInfo.size())
            result.password = decoded(userInfo.mid(colon + 1));
        rest = rest.mid(*end + 1);
    }

    const QUrl url(QStringLiteral("smb://") + rest);
    const bool hasShare = !url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty();
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || !hasShare)
        return std::nullopt;
    result.address = QStringLiteral("smb://") + rest;
    return result;
}

QString ShareAddress::withoutPassword(const QString &text)
{
    // Blanks in front would hide the scheme, and the cut below would then take it for a user name.
    const QString trimmed = text.trimmed();
    QString normalised = trimmed;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype start = authorityStart(normalised);
    const QString rest = normalised.mid(start);
    const std::optional<qsizetype> end = userInfoEnd(rest);
    if (!end) {
        // A colon in a text that is no address may start a password without its "@" ("smb://user:secret",
        // half typed): all from there goes. In an address it is the port.
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        return colon < 0 || parse(trimmed) ? trimmed : trimmed.left(start + colon);
    }
    const qsizetype colon = rest.left(*end).indexOf(QLatin1Char(':'));
    if (colon < 0)
        return trimmed;
    // Same length as the original: the cut is made in the text as written.
    return trimmed.left(start + colon) + trimmed.mid(start + *end);
}
