#include "MosFraming.h"

#include "model/TextRendering.h"

namespace {

const QByteArray openTag = QByteArrayLiteral("<mos>");
const QByteArray closeTag = QByteArrayLiteral("</mos>");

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

QStringList takeMessages(QByteArray &buffer)
{
    // The tags are ASCII, and no byte of a longer UTF-8 character is: they are found in the bytes whatever
    // else the buffer holds. Each message is decoded on its own, bytes that are no UTF-8 replaced, so such a
    // byte costs the message it is in and nothing more.
    QStringList messages;
    qsizetype position = 0;
    for (;;) {
        const qsizetype open = buffer.indexOf(openTag, position);
        if (open < 0)
            break;
        const qsizetype close = buffer.indexOf(closeTag, open + openTag.size());
        if (close < 0)
            break;
        const qsizetype end = close + closeTag.size();
        messages.append(QString::fromUtf8(buffer.sliced(open, end - open)));
        position = end;
    }
    const qsizetype lastClose = buffer.lastIndexOf(closeTag);
    if (lastClose >= 0) {
        buffer.remove(0, lastClose + closeTag.size());
    } else if (!buffer.contains(openTag)) {
        // A read may end inside the opening tag of the next message: those bytes are its start.
        qsizetype keep = openTag.size() - 1;
        while (keep > 0 && !buffer.endsWith(openTag.left(keep)))
            --keep;
        buffer = buffer.right(keep);
    }
    return messages;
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
