/*
 * Checks how the prompter link cuts its incoming byte stream into messages, and how it builds the
 * text it sends out. MosFraming::takeMessages takes a buffer and removes from it every complete
 * <mos>…</mos> message and every byte that can no longer begin one. It returns the messages as
 * text, together with the starts of any messages that a new opening tag cut short. Anything that
 * could still grow into a message stays in the buffer for the next read. The tests fix that
 * behaviour case by case, show that splitting one stream at any byte gives the same result, and
 * cover escape and message, which produce outgoing text.
 */
#include "devices/MosFraming.h"
#include "support/LinkEvents.h"

#include <gtest/gtest.h>

namespace {

// What one pass over a buffer yields: the complete messages, the starts dropped as unclosed, and
// the bytes takeMessages left in the buffer.
struct Taken {
    QStringList messages;
    QStringList unclosed;
    QByteArray rest;
};

// takeMessages consumes from the buffer it is given, so it works on a copy, and that copy after
// the call is the rest.
Taken take(const QByteArray &bytes)
{
    QByteArray buffer = bytes;
    MosFraming::Framed framed = MosFraming::takeMessages(buffer);
    return {framed.messages, framed.unclosedStarts, buffer};
}

} // namespace

TEST(AutoscriptClientFramingTest, TakesCompleteMessagesAndKeepsWhatMayStillBecomeOne)
{
    struct Case {
        const char *name;
        QByteArray buffer;
        QStringList messages;
        // The starts of messages dropped because the next opened before they closed.
        QStringList unclosed;
        QByteArray rest;
    };
    // Each case is one buffer taken in a single pass. Text before a message is consumed but is
    // never part of it: "\n<mos>A</mos>" yields "<mos>A</mos>" and leaves nothing. Bytes that are
    // not valid UTF-8 become U+FFFD inside their own message, while the next message still decodes
    // its é. In the 300-x case the expected start is "<mos>" plus 195 x, 200 characters, so a long
    // dropped start is cut at 200.
    const QList<Case> cases = {
        {"one message", "<mos>A</mos>\r\n", {"<mos>A</mos>"}, {}, ""},
        {"one message and the start of the next", "<mos>A</mos>\r\n<mos>B", {"<mos>A</mos>"}, {}, "<mos>B"},
        {"several in one read", "<mos>A</mos><mos>B</mos>C", {"<mos>A</mos>", "<mos>B</mos>"}, {}, ""},
        {"text before a message goes with it", "\n<mos>A</mos>", {"<mos>A</mos>"}, {}, ""},
        {"bytes without either tag are dropped", "stray line\r\n", {}, {}, ""},
        {"but not the start of an opening tag", "stray\r\n<mo", {}, {}, "<mo"},
        {"a lone angle bracket may open a tag", "x<", {}, {}, "<"},
        {"a close without an open is dropped with what follows it", "x</mos>tail", {}, {}, ""},
        {"an open message waits, without the text before it", "junk<mos>A", {}, {}, "<mos>A"},
        {"tags are case-sensitive", "<MOS>A</MOS>", {}, {}, ""},
        {"a split character waits with its message",
         "<mos>A</mos><mos>\xc3",
         {"<mos>A</mos>"},
         {},
         "<mos>\xc3"},
        // A glitch on the line, or a prompter writing Latin-1: the bytes are replaced, the messages stay.
        {"bytes that are no UTF-8 before a message go with it",
         "\xff\xfe<mos>A</mos>",
         {"<mos>A</mos>"},
         {},
         ""},
        {"bytes that are no UTF-8 without tags are dropped", "\xff\xfe", {}, {}, ""},
        {"a bad byte costs its own message alone",
         "<mos>caf\xe9 \xc3</mos><mos>caf\xc3\xa9</mos>",
         {"<mos>caf\ufffd \ufffd</mos>", "<mos>caf\u00e9</mos>"},
         {},
         ""},
        // Messages do not nest: a message cut short must not swallow the next one.
        {"an open before the close starts a new message",
         "<mos><mosID>x</mosID><heartbeat><mos><reqMachInfo/></mos>",
         {"<mos><reqMachInfo/></mos>"},
         {"<mos><mosID>x</mosID><heartbeat>"},
         ""},
        {"several cut short in a row",
         "<mos>A<mos>B</mos><mos>C<mos>D<mos>E</mos>",
         {"<mos>B</mos>", "<mos>E</mos>"},
         {"<mos>A", "<mos>C", "<mos>D"},
         ""},
        {"the message that cut one short may itself wait", "<mos>A<mos>B", {}, {"<mos>A"}, "<mos>B"},
        {"a close split over reads is no close yet", "<mos>A</mo", {}, {}, "<mos>A</mo"},
        {"only the start of a long message cut short is kept for the log",
         "<mos>" + QByteArray(300, 'x') + "<mos>B</mos>",
         {"<mos>B</mos>"},
         {"<mos>" + QString(195, QLatin1Char('x'))},
         ""},
    };
    // The trace names the failing case, because all cases share the three expectations below.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Taken taken = take(c.buffer);
        EXPECT_EQ(taken.messages, c.messages);
        EXPECT_EQ(taken.unclosed, c.unclosed);
        EXPECT_EQ(taken.rest, c.rest);
    }
}

TEST(AutoscriptClientFramingTest, SameMessagesWhereverTheStreamIsSplit)
{
    // The second message holds two-, three- and four-byte UTF-8 characters, so many split points
    // fall inside a character.
    const QStringList expected = {
        QStringLiteral("<mos>\n  <heartbeat/>\n</mos>"),
        QStringLiteral("<mos>\n  <p>Caf\u00e9 \u20ac 5 \U0001F3AC</p>\n</mos>"),
        QStringLiteral("<mos><roAck></roAck></mos>"),
    };
    // A message cut short before the second.
    const QByteArray unclosed = "<mos><mosID>x</mosID><heartbeat>";
    QByteArray stream;
    for (const QString &message : expected) {
        // The unclosed start goes right before the second message, so that message's opening tag
        // cuts it short wherever the split falls.
        if (message == expected.at(1))
            stream += unclosed;
        stream += message.toUtf8() + "\r\n";
    }
    // Sums over all passes, because a message or the dropped start may come out of either pass.
    // Whatever the split, each message must come out once and the start must be dropped once.
    // Nothing may be left, because the stream ends on a complete message and its CR LF.
    const auto expectTaken = [&](const QList<MosFraming::Framed> &passes, const QByteArray &rest) {
        QStringList messages;
        QStringList dropped;
        for (const MosFraming::Framed &framed : passes) {
            messages += framed.messages;
            dropped += framed.unclosedStarts;
        }
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(dropped, QStringList{QString::fromUtf8(unclosed)});
        EXPECT_TRUE(rest.isEmpty());
    };

    // split runs from 0, where everything is in the second pass, to stream.size(), where
    // everything is in the first, so every byte boundary is tried once.
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        QByteArray buffer = stream.left(split);
        QList<MosFraming::Framed> passes = {MosFraming::takeMessages(buffer)};
        // The rest of the stream is appended to what the first pass left, as a socket read would
        // do, so a message whose start was kept completes here.
        buffer += stream.mid(split);
        passes.append(MosFraming::takeMessages(buffer));
        expectTaken(passes, buffer);
    }

    // One byte per read, as the slowest network would deliver it.
    QByteArray buffer;
    QList<MosFraming::Framed> passes;
    // Each pass sees one more byte than the last, so every message completes in exactly the pass
    // that adds its last byte.
    for (char byte : stream) {
        buffer += byte;
        passes.append(MosFraming::takeMessages(buffer));
    }
    expectTaken(passes, buffer);
}

TEST(AutoscriptClientFramingTest, EscapesMarkupAndNothingElse)
{
    // The ampersand is escaped even when it already begins an entity, so "&lt; typed" becomes
    // "&amp;lt; typed". Both quote characters become entities. Line breaks, tabs and non-ASCII
    // letters pass through unchanged.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("News & <Weather>"), QStringLiteral("News &amp; &lt;Weather&gt;")},
        {QStringLiteral("&lt; typed"), QStringLiteral("&amp;lt; typed")},
        {QStringLiteral("\"Quote\" it's"), QStringLiteral("&quot;Quote&quot; it&apos;s")},
        {QStringLiteral("</mos>"), QStringLiteral("&lt;/mos&gt;")},
        {QStringLiteral("Line 1\nLine 2\r\n\tCaf\u00e9"), QStringLiteral("Line 1\nLine 2\r\n\tCaf\u00e9")},
    };
    for (const auto &[text, escaped] : cases)
        EXPECT_EQ(MosFraming::escape(text), escaped);
}

TEST(AutoscriptClientFramingTest, LeavesOutCharactersXmlForbids)
{
    const QChar loneHigh(char16_t(0xD800));
    const QChar loneLow(char16_t(0xDC00));
    // Controls below U+0020 other than tab, line feed and carriage return are dropped, while
    // U+007F stays. Lone surrogates of either half are dropped, including two back to back before
    // markup that is still escaped. U+FFFE and U+FFFF are dropped, while U+FFFD stays.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("a\u0000b\u0001c\u0008d"), QStringLiteral("abcd")},
        {QStringLiteral("e\u000Bf\u000Cg"), QStringLiteral("efg")},
        {QStringLiteral("h\u000Ei\u001Fj\u007F"), QStringLiteral("hij\u007F")},
        {QStringLiteral("tab\tlf\ncr\r"), QStringLiteral("tab\tlf\ncr\r")},
        {QStringLiteral("k") + loneHigh + QStringLiteral("l") + loneLow + QStringLiteral("m"),
         QStringLiteral("klm")},
        {QStringLiteral("end") + loneHigh, QStringLiteral("end")},
        {QString(loneLow) + loneHigh + QStringLiteral("<"), QStringLiteral("&lt;")},
        // A pair is one character above U+FFFF, which XML allows.
        {QStringLiteral("wave \U0001F44B"), QStringLiteral("wave \U0001F44B")},
        {QStringLiteral("n\uFFFEo\uFFFFp\uFFFD"), QStringLiteral("nop\uFFFD")},
    };
    for (const auto &[text, escaped] : cases) {
        // The input itself is the trace, so a failure shows which characters were involved.
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(MosFraming::escape(text), escaped);
    }
}

TEST(AutoscriptClientFramingTest, MessageIsLinesEndingWithCarriageReturnLineFeed)
{
    // The header lines mosID, ncsID and messageID come first, in that order, and each body line is
    // kept as given. Inner lines end in a bare line feed, and only the closing tag is followed by
    // CR LF.
    EXPECT_EQ(MosFraming::message(QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("M_7"),
                                  {QStringLiteral("  <reqMachInfo/>")}),
              QStringLiteral("<mos>\n  <mosID>M</mosID>\n  <ncsID>N</ncsID>\n  <messageID>M_7</messageID>\n"
                             "  <reqMachInfo/>\n</mos>\r\n"));
}
