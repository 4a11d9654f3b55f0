#include "MosFraming.h"

#include "model/TextRendering.h"

#include <algorithm>

namespace {

const QByteArray openTag = QByteArrayLiteral("<mos>");
const QByteArray closeTag = QByteArrayLiteral("</mos>");
// Enough of a dropped message to tell in the log what it was.
constexpr qsizetype unclosedStartBytes = 200;

// Only what XML 1.0 allows as a character; a surrogate pair stands for a character above U+FFFF, which it
// allows.
QString withoutCharactersXmlForbids(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(ch).append(text.at(i + 1));
            ++i;
            continue;
        }
        const char16_t code = ch.unicode();
        const bool allowed = (code >= 0x20 || code == u'\t' || code == u'\n' || code == u'\r') &&
                             !ch.isSurrogate() && code != 0xFFFE && code != 0xFFFF;
        if (allowed)
            kept.append(ch);
    }
    return kept;
}

} // namespace

namespace MosFraming {

QString escape(const QString &text)
{
    return htmlEscape(withoutCharactersXmlForbids(text)).replace(QLatin1Char('\''), QLatin1String("&apos;"));
}

Framed takeMessages(QByteArray &buffer)
{
    // The tags are ASCII, and no byte of a longer UTF-8 character is: they are found in the bytes whatever
    // else the buffer holds. Each message is decoded on its own, bytes that are no UTF-8 replaced, so such a
    // byte costs the message it is in and nothing more.
    Framed framed;
    // Everything before it has been taken or dropped.
    qsizetype position = 0;
    bool messageOpen = false;
    for (;;) {
        const qsizetype open = buffer.indexOf(openTag, position);
        if (open < 0)
            break;
        position = open;
        // The close is looked for only up to the next opening tag, so that each byte is searched once
        // however many opening tags follow one another.
        const qsizetype next = buffer.indexOf(openTag, open + openTag.size());
        const qsizetype close = QByteArrayView(buffer)
                                    .first(next < 0 ? buffer.size() : next)
                                    .indexOf(closeTag, open + openTag.size());
        if (next >= 0 && close < 0) {
            framed.unclosedStarts.append(
                QString::fromUtf8(buffer.sliced(open, std::min(next - open, unclosedStartBytes))));
            position = next;
            continue;
        }
        if (close < 0) {
            messageOpen = true;
            break;
        }
        const qsizetype end = close + closeTag.size();
        framed.messages.append(QString::fromUtf8(buffer.sliced(open, end - open)));
        position = end;
    }
    if (messageOpen) {
        buffer.remove(0, position);
        return framed;
    }
    // A read may end inside the opening tag of the next message: those bytes are its start.
    qsizetype keep = std::min(openTag.size() - 1, buffer.size() - position);
    while (keep > 0 && !buffer.endsWith(openTag.left(keep)))
        --keep;
    buffer = buffer.right(keep);
    return framed;
}

QString message(const QString &mosID, const QString &ncsID, const QString &messageID,
                const QStringList &bodyLines)
{
    QStringList lines;
    lines.reserve(bodyLines.size() + 5);
    lines.append(QStringLiteral("<mos>"));
    lines.append(QStringLiteral("  <mosID>") + mosID + QStringLiteral("</mosID>"));
    lines.append(QStringLiteral("  <ncsID>") + ncsID + QStringLiteral("</ncsID>"));
    lines.append(QStringLiteral("  <messageID>") + messageID + QStringLiteral("</messageID>"));
    lines.append(bodyLines);
    lines.append(QStringLiteral("</mos>"));
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\r\n");
}

} // namespace MosFraming
