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
    if (const QRegularExpressionMatch match = schemePrefix().match(rest);
        match.hasMatch() && rest.contains(QStringLiteral("://"))) {
        if (match.captured(1).compare(QStringLiteral("smb"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        rest = rest.mid(match.capturedLength());
        if (!rest.startsWith(QStringLiteral("//")))
            return std::nullopt;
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
    QString normalised = text;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype start = authorityStart(normalised);
    const QString rest = normalised.mid(start);
    const std::optional<qsizetype> end = userInfoEnd(rest);
    if (!end)
        return text;
    const qsizetype colon = rest.left(*end).indexOf(QLatin1Char(':'));
    if (colon < 0)
        return text;
    // Same length as the original: the cut is made in the text as written.
    return text.left(start + colon) + text.mid(start + *end);
}
