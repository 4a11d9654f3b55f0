// One line of outside text is cut to what a one-line widget can show before anything shapes it.
#include "views/style/ShownLine.h"
#include "views/cuelist/OverviewCueRow.h"
#include "views/style/ElidedLabel.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

// Whether position is a grapheme boundary of text: a cut there splits no character and no cluster.
bool isGraphemeBoundary(const QString &text, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

} // namespace

TEST(ShownLineTest, ALongTextKeepsTheEndInViewCutBetweenGraphemes)
{
    const QString emoji = QString::fromUcs4(U"\U0001F3AC");
    const QString accented = QStringLiteral("e\u0301");
    const qsizetype n = shownLineMaxChars;
    const QString tail = QString(3 * n, QLatin1Char('y')) + QStringLiteral("END");
    const struct {
        const char *what;
        QString text;
        Qt::TextElideMode mode;
        QString startsWith;
        QString endsWith;
    } table[] = {
        {"plain, cut at the end",
         QStringLiteral("BEGIN") + tail,
         Qt::ElideRight,
         QStringLiteral("BEGIN"),
         {}},
        {"a surrogate pair across the cut",
         QString(n - 1, QLatin1Char('a')) + emoji + tail,
         Qt::ElideRight,
         {},
         QStringLiteral("a")},
        {"a combining accent across the cut",
         QString(n - 1, QLatin1Char('a')) + accented + tail,
         Qt::ElideRight,
         {},
         QStringLiteral("a")},
        {"cut at the start", QStringLiteral("BEGIN") + tail, Qt::ElideLeft, QStringLiteral("y"),
         QStringLiteral("END")},
        {"a pair across a cut at the start", emoji + tail.right(n - 1), Qt::ElideLeft, QStringLiteral("y"),
         QStringLiteral("END")},
        {"cut in the middle", QStringLiteral("BEGIN") + tail, Qt::ElideMiddle, QStringLiteral("BEGIN"),
         QStringLiteral("END")},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString shown = shownLine(row.text, row.mode);
        EXPECT_LE(shown.size(), n);
        EXPECT_GE(shown.size(), n - 2);
        EXPECT_TRUE(shown.startsWith(row.startsWith));
        EXPECT_TRUE(shown.endsWith(row.endsWith));
        // The kept part is a piece of the text that begins and ends on grapheme boundaries.
        const qsizetype at = row.mode == Qt::ElideMiddle ? 0 : row.text.indexOf(shown);
        ASSERT_GE(at, 0);
        EXPECT_TRUE(isGraphemeBoundary(row.text, at));
        EXPECT_TRUE(isGraphemeBoundary(row.text, at + (row.mode == Qt::ElideMiddle ? n / 2 : shown.size())));
    }
}

TEST(ShownLineTest, LineBreaksShowAsSpacesAndAShortTextIsKept)
{
    EXPECT_EQ(shownLine(QStringLiteral("Opening")), QStringLiteral("Opening"));
    EXPECT_EQ(shownLine(QStringLiteral("a\nb\r\nc\u2028d\u2029e")), QStringLiteral("a b  c d e"));
    const QString longLines = QString(shownLineMaxChars * 2, QLatin1Char('\n'));
    EXPECT_EQ(shownLine(longLines), QString(shownLineMaxChars, QLatin1Char(' ')));

    // Elided to a width, only the bounded line reaches the font: the result still fits and ends in "…".
    const QFontMetrics metrics{QFont()};
    const QString elided = elidedLine(metrics, QString(1'000'000, QLatin1Char('w')), 200);
    EXPECT_LE(metrics.horizontalAdvance(elided), 200);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026)));
}

TEST(ShownLineTest, APlayingClipsNameIsBoundedInItsRow)
{
    // A megabyte clip name from a show file: the row hands on a line's worth of it.
    Cue cue;
    cue.cueType = CueType::playlist;
    MediaItem clip;
    clip.name = QStringLiteral("Clip ") + QString(1'000'000, QLatin1Char('n'));
    cue.mediaItems = {clip, MediaItem()};
    OverviewCueRow row;
    row.setCue(cue);
    row.setState(CueState::live, true);
    row.setTiming(1, 0);
    const QString text = row.clipText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Clip 1/2: Clip nnn"))) << text.left(40).toStdString();
    EXPECT_LE(text.size(), shownLineMaxChars + 20);
}
