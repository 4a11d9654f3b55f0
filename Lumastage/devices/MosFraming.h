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

// Takes every complete "<mos>...</mos>" out of buffer, in order, tags included, each decoded as UTF-8 with
// bytes that are none replaced by U+FFFD. Text before a message goes with it; what follows the last "</mos>"
// stays while it may still become a message, and so does the start of an opening tag at the end of a buffer
// without tags.
QStringList takeMessages(QByteArray &buffer);

// One message as it goes on the wire: the header lines, the body lines, "</mos>" and CR LF.
QString message(const QString &mosID, const QString &ncsID, const QString &messageID,
                const QStringList &bodyLines);

} // namespace MosFraming
