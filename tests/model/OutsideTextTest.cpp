// Errors that quote a value from a file quote a short excerpt of it, however long the value is.
#include "model/OutsideText.h"
#include "model/ShowFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString ellipsis = QString(QChar(0x2026));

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
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(outsideExcerpt(row.text, row.maxChars), row.excerpt);
    }
    EXPECT_EQ(outsideExcerpt(QString(100000, QLatin1Char('x'))), QString(80, QLatin1Char('x')) + ellipsis);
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
