// The text form of MOS messages: one "<mos>" element per message, framed out of a byte stream by its tags.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace MosFraming {

// The characters that would end or open markup, as entities: "&" first, so that an entity already in the
// text is sent as the literal text the operator typed. Characters that XML 1.0 does not allow anywhere
// (control characters other than tab, LF and CR, lone surrogates, U+FFFE and U+FFFF) are left out: one of
// them would make a conforming prompter refuse the whole message.
QString escape(const QString &text);

// What one pass over a receive buffer found.
struct Framed {
    // Every complete "<mos>...</mos>", in order, tags included, each decoded as UTF-8 with bytes that are
    // none replaced by U+FFFD.
    QStringList messages;
    // The first bytes of each message that the opening tag of the next one cut off before it closed, for
    // the log.
    QStringList unclosedStarts;
};

// Takes every complete message out of buffer. Messages do not nest: an opening tag before the current
// message has closed starts a new message, and the unclosed part is dropped, so that a message cut short
// cannot swallow the next one. Text before a message goes with it. What stays is what may still become a
// message: an open message from its "<mos>", or the start of an opening tag at the end.
Framed takeMessages(QByteArray &buffer);

// One message as it goes on the wire: the header lines, the body lines, "</mos>" and CR LF.
QString message(const QString &mosID, const QString &ncsID, const QString &messageID,
                const QStringList &bodyLines);

} // namespace MosFraming
