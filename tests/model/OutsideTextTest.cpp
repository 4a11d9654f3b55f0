// Errors that quote a value from a file quote a short excerpt of it, however long the value is, and a cut in
// outside text falls between grapheme clusters.
#include "model/OutsideText.h"
#include "model/ShowFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString ellipsis = QString(QChar(0x2026));
const QString flag = QString::fromUcs4(U"\U0001F1F3\U0001F1F1");
const QString regionalIndicator = QString::fromUcs4(U"\U0001F1E7");
const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
const QString technologist = QString::fromUcs4(U"\U0001F469\U0001F3FD\u200D\U0001F4BB");
const QString accented = QStringLiteral("e\u0301\u0323");
const QString clapper = QString::fromUcs4(U"\U0001F3AC");

// The grapheme boundaries of the whole text, as the reference: read whole, Qt 6.4 pairs regional indicators
// from the start of their run and keeps ZWJ sequences, emoji modifiers and combining marks with their base.
QList<qsizetype> graphemeBoundaries(const QString &text)
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        boundaries.append(at);
    return boundaries;
}

// A show with one cue holding one media item, with one member replaced by the given value.
QByteArray showWith(const QString &where, const QJsonValue &value)
{
    QJsonObject item{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                     {QStringLiteral("name"), QStringLiteral("Lower third")}};
    QJsonObject cue{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                    {QStringLiteral("title"), QStringLiteral("Opening")}};
    QJsonObject show = QJsonDocument::fromJson(ShowFile().toJson()).object();
    if (where == QStringLiteral("createdAt"))
        show.insert(where, value);
    else if (where == QStringLiteral("templateData"))
        item.insert(where, value);
    else
        cue.insert(where, value);
    cue.insert(QStringLiteral("mediaItems"), QJsonArray{item});
    show.insert(QStringLiteral("cues"), QJsonArray{cue});
    return QJsonDocument(show).toJson();
}

} // namespace

TEST(OutsideTextTest, AnExcerptIsTheTextOrItsStartAndAnEllipsis)
{
    const QString emoji = QString::fromUcs4(U"\U0001F3AC");
    const QString eighty(80, QLatin1Char('a'));
    const struct {
        const char *what;
        QString text;
        int maxChars;
        QString excerpt;
    } table[] = {
        {"empty", QString(), 80, QString()},
        {"as long as the bound", eighty, 80, eighty},
        {"one over", eighty + QLatin1Char('b'), 80, eighty + ellipsis},
        // The pair of the emoji would be split at 80: the cut falls before it.
        {"pair across the cut", QString(79, QLatin1Char('a')) + emoji + QStringLiteral("zz"), 80,
         QString(79, QLatin1Char('a')) + ellipsis},
        {"pair just inside", QString(78, QLatin1Char('a')) + emoji + QStringLiteral("zz"), 80,
         QString(78, QLatin1Char('a')) + emoji + ellipsis},
        {"smaller bound", QStringLiteral("abcdef"), 3, QStringLiteral("abc") + ellipsis},
        // A cut between the two halves of a flag or after a letter that an accent follows moves before them.
        {"flag across the cut", QString(78, QLatin1Char('a')) + flag + QStringLiteral("zz"), 80,
         QString(78, QLatin1Char('a')) + ellipsis},
        {"flags in a run that starts one in", QStringLiteral("a") + flag.repeated(30), 83,
         QStringLiteral("a") + flag.repeated(20) + ellipsis},
        {"accent across the cut", QString(79, QLatin1Char('a')) + accented + QStringLiteral("zz"), 80,
         QString(79, QLatin1Char('a')) + ellipsis},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(outsideExcerpt(row.text, row.maxChars), row.excerpt);
    }
    EXPECT_EQ(outsideExcerpt(QString(100000, QLatin1Char('x'))), QString(80, QLatin1Char('x')) + ellipsis);
}

TEST(OutsideTextTest, ACutFallsOnTheNearestGraphemeBoundaryWhereverItIsAsked)
{
    // Runs longer than the context read around a cut, so that a cut deep inside a run sees only part of it.
    const QString mix = QStringLiteral("x") + family + flag + technologist + regionalIndicator + flag +
                        QStringLiteral("e\u0301") + QString::fromUcs4(U"1\uFE0F\u20E3") + clapper;
    const struct {
        const char *what;
        QString body;
    } table[] = {
        {"an even run of regional indicators", flag.repeated(40)},
        {"an odd run of regional indicators", flag.repeated(40) + regionalIndicator},
        {"runs of flags parted by marks",
         accented + flag.repeated(20) + accented + regionalIndicator + flag.repeated(20) + accented},
        {"ZWJ family emoji", family.repeated(20)},
        {"emoji with a skin tone joined by ZWJ", technologist.repeated(20)},
        {"combining marks", accented.repeated(40)},
        {"surrogate pairs", clapper.repeated(60)},
        {"a mix", mix.repeated(6)},
    };
    for (const auto &row : table) {
        // Each body after no, one, two and three letters, so the runs start at either parity.
        for (int lead = 0; lead < 4; ++lead) {
            SCOPED_TRACE(std::string(row.what) + ", after " + std::to_string(lead) + " letters");
            const QString text = QString(lead, QLatin1Char('a')) + row.body + QStringLiteral("zz");
            const QList<qsizetype> boundaries = graphemeBoundaries(text);
            QStringList wrong;
            for (qsizetype position = 0; position <= text.size(); ++position) {
                const auto after = std::lower_bound(boundaries.begin(), boundaries.end(), position);
                const qsizetype atOrAfter = *after;
                const qsizetype atOrBefore = *after == position ? position : *(after - 1);
                const qsizetype towardsStart = graphemeCut(text, position, CutTowards::start);
                const qsizetype towardsEnd = graphemeCut(text, position, CutTowards::end);
                if (towardsStart != atOrBefore || towardsEnd != atOrAfter)
                    wrong.append(QStringLiteral("%1: %2/%3, not %4/%5")
                                     .arg(position)
                                     .arg(towardsStart)
                                     .arg(towardsEnd)
                                     .arg(atOrBefore)
                                     .arg(atOrAfter));
            }
            EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " cuts wrong, first "
                                         << wrong.mid(0, 5).join(QStringLiteral("; ")).toStdString();
        }
    }

    // Inside a cluster longer than the context the cut keeps only the code points whole.
    const QString endless = QStringLiteral("e") + QString::fromUcs4(U"\U0001F3FB").repeated(200);
    EXPECT_EQ(graphemeCut(endless, 202, CutTowards::start), 201);
    EXPECT_EQ(graphemeCut(endless, 202, CutTowards::end), 203);
    EXPECT_EQ(graphemeCut(endless, 203, CutTowards::start), 203);
}

TEST(OutsideTextTest, AShowFileErrorQuotesOnlyTheStartOfALongValue)
{
    // 100,000 characters that are no UUID, no date and no case name; the start tells them apart.
    const QString longText = QStringLiteral("START<b>") + QString(100000, QLatin1Char('7'));
    const struct {
        const char *where;
        QJsonValue value;
        const char *problem;
    } table[] = {
        {"id", longText, "is not a UUID"},
        {"groupID", longText, "is not a UUID"},
        {"createdAt", longText, "is not an ISO 8601 date-time"},
        {"scheduledStartTime", longText, "is not an ISO 8601 date-time"},
        {"cueType", longText, "names no case"},
        {"templateData", QJsonObject{{longText, 5}}, "is not a string"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.where);
        QString error;
        EXPECT_FALSE(ShowFile::fromJson(showWith(QString::fromLatin1(row.where), row.value), &error));
        EXPECT_TRUE(error.contains(QLatin1Char('"') + longText.left(80) + ellipsis + QLatin1Char('"')))
            << error.left(300).toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(row.problem))) << error.left(300).toStdString();
        EXPECT_LT(error.size(), 400);
    }
}
