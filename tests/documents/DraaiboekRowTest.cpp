/*
 * Tests how makeDraaiboekRow turns a cue into row strings for two targets, server and
 * htmlTemplate, and how draaiboekDocumentJson wraps the rows with the show name. Duration text,
 * type text and the lower-third fields are covered case by case, and the two targets differ in the
 * playlist type text and in which template names count as a lower third.
 */
#include "documents/DraaiboekRow.h"
#include "DraaiboekTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using namespace draaiboek_test;

namespace {

// Whole seconds come first, then minutes and remainder by truncating division. For 90.9, 90 s
// gives 1 and 30; for -75, the result is -1 and -15. Results of -0.5 and NaN both print 0 and 0,
// with no "-0". 3600 stays 60 minutes, with no hour field.
TEST(DraaiboekRowTest, DurationIsWholeMinutesAndRemainingSecondsTruncatedTowardZero)
{
    struct Case {
        double seconds;
        const char *minutes;
        const char *secondsText;
    };
    const Case cases[] = {
        {90.9, "1", "30"}, {59, "0", "59"},
        {0.5, "0", "0"},   {125, "2", "5"},
        {3600, "60", "0"}, {-75, "-1", "-15"},
        {-0.5, "0", "0"},  {std::numeric_limits<double>::quiet_NaN(), "0", "0"},
    };
    for (const Case &c : cases) {
        const DraaiboekRow row = makeDraaiboekRow(rundownCue(QStringLiteral("T"), CueType::talk, c.seconds));
        EXPECT_EQ(row.durationMin, QString::fromLatin1(c.minutes)) << c.seconds;
        EXPECT_EQ(row.durationSec, QString::fromLatin1(c.secondsText)) << c.seconds;
    }
}

TEST(DraaiboekRowTest, TypeTextsDifferOnlyForPlaylistBetweenServerAndPage)
{
    // Only playlist differs: the server gets "Overig" and the page gets "Playlist".
    const QList<std::tuple<CueType, QString, QString>> cases = {
        {CueType::instart, "Instart", "Instart"},
        {CueType::talk, "Spreektijd", "Spreektijd"},
        {CueType::countdown, "Countdown", "Countdown"},
        {CueType::playlist, "Overig", "Playlist"},
    };
    for (const auto &[type, server, page] : cases) {
        const Cue cue = rundownCue(QStringLiteral("T"), type, 0);
        EXPECT_EQ(makeDraaiboekRow(cue, DraaiboekRowTarget::server).type, server);
        EXPECT_EQ(makeDraaiboekRow(cue, DraaiboekRowTarget::htmlTemplate).type, page);
    }
}

TEST(DraaiboekRowTest, ServerTakesOnlyExactLowerThirdNamesThePageAnyContainingEnkelOrDubbel)
{
    struct Case {
        QString templateName;
        bool isTemplate;
        bool onServer;
        bool onPage;
    };
    // The server takes only the exact, case-sensitive names LT_ENKEL and LT_DUBBEL. The page takes
    // any name containing enkel or dubbel in any case. A non-template item never counts, and
    // LOWER_THIRD counts for neither.
    const QList<Case> cases = {
        {"LT_ENKEL", true, true, true},           {"LT_DUBBEL", true, true, true},
        {"lt_enkel", true, false, true},          {"LT_ENKEL_BLAUW", true, false, true},
        {"NEWS/Dubbel-strap", true, false, true}, {"LT_ENKEL", false, false, false},
        {"LOWER_THIRD", true, false, false},
    };
    for (const Case &c : cases) {
        Cue cue = rundownCue(QStringLiteral("T"), CueType::talk, 0);
        MediaItem item = lowerThird(c.templateName, QStringLiteral("Anna"), QStringLiteral("CEO"));
        item.isTemplate = c.isTemplate;
        cue.mediaItems = {item};
        const DraaiboekRow server = makeDraaiboekRow(cue, DraaiboekRowTarget::server);
        const DraaiboekRow page = makeDraaiboekRow(cue, DraaiboekRowTarget::htmlTemplate);
        EXPECT_EQ(server.speaker, c.onServer ? QStringLiteral("Anna") : QString()) << c.templateName.toStdString();
        EXPECT_EQ(server.subtitle, c.onServer ? QStringLiteral("CEO") : QString()) << c.templateName.toStdString();
        EXPECT_EQ(page.speaker, c.onPage ? QStringLiteral("Anna") : QString()) << c.templateName.toStdString();
        EXPECT_EQ(page.subtitle, c.onPage ? QStringLiteral("CEO") : QString()) << c.templateName.toStdString();
    }
}

TEST(DraaiboekRowTest, OnlyTheFirstLowerThirdOfACueIsWritten)
{
    Cue cue = rundownCue(QStringLiteral("Panel"), CueType::talk, 0);
    // The first item is not a template and is skipped, LT_ENKEL "First" is taken, and the later
    // LT_DUBBEL is ignored, so the subtitle stays empty.
    cue.mediaItems = {
        lowerThird(QStringLiteral("CLIP"), QStringLiteral("Not a lower third")),
        lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral("First")),
        lowerThird(QStringLiteral("LT_DUBBEL"), QStringLiteral("Second"), QStringLiteral("Func"))};
    cue.mediaItems[0].isTemplate = false;
    const DraaiboekRow row = makeDraaiboekRow(cue, DraaiboekRowTarget::server);
    EXPECT_EQ(row.speaker, QStringLiteral("First"));
    EXPECT_EQ(row.subtitle, QString());
}

TEST(DraaiboekRowTest, DocumentCarriesNameAndOneRowPerCueWithStringsAndABooleanFlag)
{
    const QByteArray json = draaiboekDocumentJson(QStringLiteral("Gala"), sampleShow());
    // The JSON must be compact, on a single line.
    EXPECT_FALSE(json.contains('\n'));
    const QJsonObject document = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(document.value(QStringLiteral("showName")).toString(), QStringLiteral("Gala"));
    const QJsonArray rows = document.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 4);
    const QJsonObject talk = rows.at(1).toObject();
    // Every field is a string except autoAdvance, which is a boolean; 90 s is written as "1" and
    // "30", and empty notes as "".
    EXPECT_EQ(talk, (QJsonObject{{"type", "Spreektijd"},
                                 {"title", "Keynote"},
                                 {"durationMin", "1"},
                                 {"durationSec", "30"},
                                 {"speaker", "Anna de Vries"},
                                 {"subtitle", "CEO \"Brevant\""},
                                 {"prompter", "Goedenavond.\nWelkom bij <de show> & meer."},
                                 {"notes", ""},
                                 {"autoAdvance", false}}));
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("autoAdvance")), QJsonValue(true));
    // The fourth sample cue is a playlist, so the default server target writes "Overig".
    EXPECT_EQ(rows.at(3).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("Overig"));
}

} // namespace
