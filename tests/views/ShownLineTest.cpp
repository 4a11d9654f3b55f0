// One line of outside text is cut to what a one-line widget can show before anything shapes it.
#include "views/style/ShownLine.h"
#include "views/cuelist/OverviewCueRow.h"
#include "views/style/ElidedLabel.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

namespace {

// Whether shown is a start piece and an end piece of text (either may be empty), each cut between two
// grapheme clusters of the whole text.
bool keptBetweenGraphemes(const QString &text, const QString &shown)
{
    QList<bool> boundary(text.size() + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        boundary[at] = true;
    for (qsizetype start = 0; start <= shown.size(); ++start) {
        const qsizetype end = text.size() - (shown.size() - start);
        if (boundary[start] && boundary[end] &&
            QStringView(text).left(start) == QStringView(shown).left(start) &&
            QStringView(text).mid(end) == QStringView(shown).mid(start))
            return true;
    }
    return false;
}

} // namespace

TEST(ShownLineTest, ALongTextKeepsTheEndInViewCutBetweenGraphemes)
{
    const QString emoji = QString::fromUcs4(U"\U0001F3AC");
    const QString accented = QStringLiteral("e\u0301");
    const QString flag = QString::fromUcs4(U"\U0001F1F3\U0001F1F1");
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const qsizetype n = shownLineMaxChars;
    // A run of flags wider than the kept part, starting two places in: flags pair from the run's start.
    const QString flags = QStringLiteral("ab") + flag.repeated(n / 2);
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
        {"flags across the cut", flags + tail, Qt::ElideRight, QStringLiteral("ab"), flag},
        {"an odd run of regional indicators across the cut",
         QStringLiteral("ab") + flag.left(2) + flags.mid(2) + tail,
         Qt::ElideRight,
         QStringLiteral("ab"),
         {}},
        {"a ZWJ family across the cut",
         QString(n - 3, QLatin1Char('a')) + family + tail,
         Qt::ElideRight,
         {},
         QStringLiteral("a")},
        {"cut at the start", QStringLiteral("BEGIN") + tail, Qt::ElideLeft, QStringLiteral("y"),
         QStringLiteral("END")},
        {"a pair across a cut at the start", emoji + tail.right(n - 1), Qt::ElideLeft, QStringLiteral("y"),
         QStringLiteral("END")},
        {"flags across a cut at the start", flags + QStringLiteral("END"), Qt::ElideLeft, flag,
         QStringLiteral("END")},
        {"cut in the middle", QStringLiteral("BEGIN") + tail, Qt::ElideMiddle, QStringLiteral("BEGIN"),
         QStringLiteral("END")},
        {"flags across a cut in the middle", flags.left(n) + tail, Qt::ElideMiddle, QStringLiteral("ab"),
         QStringLiteral("END")},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        const QString shown = shownLine(row.text, row.mode);
        EXPECT_LE(shown.size(), n);
        // At most one cluster (a family of eight units) short of the bound.
        EXPECT_GE(shown.size(), n - 7);
        EXPECT_TRUE(shown.startsWith(row.startsWith));
        EXPECT_TRUE(shown.endsWith(row.endsWith));
        EXPECT_TRUE(keptBetweenGraphemes(row.text, shown));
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
