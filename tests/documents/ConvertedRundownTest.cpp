/*
 * Checks convertRundownJSON, which turns a JSON rundown into a ConvertedRundown of cues, and
 * makeLowerThirdItem, which builds one lower-third graphic. Most tests are case tables that splice
 * row members into a one-row document through convertRow. Each case then pins one reading rule:
 * type, duration, title, speakers, scalar fallbacks, show name or times. Another table lists the
 * inputs that make the whole conversion return an empty optional. SCOPED_TRACE or streamed labels
 * name the failing case in the output.
 */
#include "documents/ConvertedRundown.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Defaults to the file source; the source changes the show name default and which local path
// member wins, as a later test shows.
std::optional<ConvertedRundown> convert(const char *json, RundownSource source = RundownSource::file)
{
    return convertRundownJSON(QByteArray(json), source);
}

// A document of one row with the given members.
std::optional<ConvertedRundown> convertRow(const char *rowMembers, RundownSource source = RundownSource::file)
{
    // The members must be valid JSON object member text without the surrounding braces. The show
    // name is fixed so that only the row's rules vary.
    return convert(("{\"showName\": \"S\", \"rows\": [{" + std::string(rowMembers) + "}]}").c_str(), source);
}

// What one media item of a cue should hold; templateName is compared against the item's mediaName.
struct ItemExpectation {
    QString name;
    QString templateName;
    QMap<QString, QString> templateData;
};

TEST(ConvertedRundownTest, RefusesDocumentsWithoutAUsableRunningOrder)
{
    // An empty optional comes back when the text is not JSON, the top level is not an object,
    // "rows" is missing or not an array, any row is not an object, or no row yields a cue. The two
    // rows of the "no row yields a cue" case show that a media name and auto-advance alone do not
    // make a cue, and neither do empty strings.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"not json", "plain text"},
        {"", "empty"},
        {R"([{"title": "A"}])", "top level is an array"},
        {R"({"showName": "S"})", "no rows"},
        {R"({"rows": {"title": "A"}})", "rows is an object"},
        {R"({"rows": [{"title": "A"}, "B"]})", "one row is not an object"},
        {R"({"rows": []})", "no rows at all"},
        {R"({"rows": [{}, {"type": "Instart", "mediaName": "CLIP", "autoAdvance": true}]})",
         "no row yields a cue"},
        {R"({"rows": [{"title": ""}]})", "only empty values"},
    };
    for (const auto &[json, what] : cases)
        EXPECT_FALSE(convert(json)) << what;
}

TEST(ConvertedRundownTest, RowsBecomeCuesByTheFieldRules)
{
    struct Case {
        const char *what;
        const char *row;
        CueType type;
        QString title;
        double duration;
        std::vector<ItemExpectation> items;
    };
    // Worked durations: "2" and "75" give 2×60+75 = 195; 1 and 30.0 give 90; "+1" and "-5" give
    // 60−5 = 55. Each part that is not a whole number in 64 bits counts as 0 on its own, so the
    // overflowing minutes still leave 4 seconds. The title falls back to the first speaker, then
    // to "Cue N". A function line picks LT_DUBBEL over LT_ENKEL, and speakerFunc beats subtitle. A
    // "speakers" list replaces the row's speaker and drops nameless entries. It falls back to the
    // row's speaker only when the list is empty or holds no objects.
    const std::vector<Case> cases = {
        {"type compared without case",
         R"("type": "INSTART", "title": "Opening")",
         CueType::instart,
         "Opening",
         0,
         {}},
        {"countdown", R"("type": "countdown", "title": "Pauze")", CueType::countdown, "Pauze", 0, {}},
        {"playlist is never made", R"("type": "Playlist", "title": "Clips")", CueType::talk, "Clips", 0, {}},
        {"other texts are talk", R"("type": "Overig", "title": "X")", CueType::talk, "X", 0, {}},
        {"type of another JSON type", R"("type": 3, "title": "X")", CueType::talk, "X", 0, {}},
        {"duration texts",
         R"("title": "T", "durationMin": "2", "durationSec": "75")",
         CueType::talk,
         "T",
         195,
         {}},
        {"duration numbers",
         R"("title": "T", "durationMin": 1, "durationSec": 30.0)",
         CueType::talk,
         "T",
         90,
         {}},
        {"signed texts",
         R"("title": "T", "durationMin": "+1", "durationSec": "-5")",
         CueType::talk,
         "T",
         55,
         {}},
        {"a fraction counts as 0",
         R"("title": "T", "durationMin": "1.5", "durationSec": 2.5)",
         CueType::talk,
         "T",
         0,
         {}},
        {"spaces and letters count as 0",
         R"("title": "T", "durationMin": " 2", "durationSec": "3s")",
         CueType::talk,
         "T",
         0,
         {}},
        {"beyond 64 bits counts as 0",
         R"("title": "T", "durationMin": "99999999999999999999", "durationSec": 4)",
         CueType::talk,
         "T",
         4,
         {}},
        {"duration alone makes a cue", R"("durationSec": "20")", CueType::talk, "Cue 1", 20, {}},
        {"speaker with function line",
         R"("speaker": "Anna", "subtitle": "CEO")",
         CueType::talk,
         "Anna",
         0,
         {{"Anna", "LT_DUBBEL", {{"text", "Anna"}, {"subtitle", "CEO"}}}}},
        {"speaker alone",
         R"("speaker": "Anna")",
         CueType::talk,
         "Anna",
         0,
         {{"Anna", "LT_ENKEL", {{"text", "Anna"}}}}},
        {"speakerFunc before subtitle",
         R"("speaker": "Anna", "speakerFunc": "CFO", "subtitle": "CEO")",
         CueType::talk,
         "Anna",
         0,
         {{"Anna", "LT_DUBBEL", {{"text", "Anna"}, {"subtitle", "CFO"}}}}},
        {"title before speaker",
         R"("title": "Keynote", "speaker": "Anna")",
         CueType::talk,
         "Keynote",
         0,
         {{"Anna", "LT_ENKEL", {{"text", "Anna"}}}}},
        {"speakers replace the row's speaker",
         R"("speaker": "Ignored", "subtitle": "Nope", "speakers": [{"name": "Jan", "func": "Host"},
            {"name": "", "func": "Nobody"}, {"name": "Piet", "ltTag": "LT_LOGO"}])",
         CueType::talk,
         "Jan",
         0,
         {{"Jan", "LT_DUBBEL", {{"text", "Jan"}, {"subtitle", "Host"}}},
          {"Piet", "LT_LOGO", {{"text", "Piet"}}}}},
        {"default tag picks the template",
         R"("speakers": [{"name": "Jan", "ltTag": "\u2014 LT"}])",
         CueType::talk,
         "Jan",
         0,
         {{"Jan", "LT_ENKEL", {{"text", "Jan"}}}}},
        {"only nameless speakers: no speaker",
         R"("title": "T", "speaker": "Ignored", "speakers": [{"func": "X"}])",
         CueType::talk,
         "T",
         0,
         {}},
        {"speakers that are not objects fall back to the row's speaker",
         R"("speaker": "Anna", "speakers": ["Jan"])",
         CueType::talk,
         "Anna",
         0,
         {{"Anna", "LT_ENKEL", {{"text", "Anna"}}}}},
        {"an empty speakers list falls back too",
         R"("speaker": "Anna", "speakers": [])",
         CueType::talk,
         "Anna",
         0,
         {{"Anna", "LT_ENKEL", {{"text", "Anna"}}}}},
    };
    // An ASSERT failure returns from the whole test, so the cases after a failing one are not
    // checked.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ConvertedRundown> result = convertRow(c.row);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->cues.size(), 1);
        const Cue &cue = result->cues.first();
        EXPECT_EQ(cue.cueType, c.type);
        EXPECT_EQ(cue.title, c.title);
        EXPECT_EQ(cue.duration, c.duration);
        // The cast matches qsizetype against the vector's size_t. Asserting the count first keeps
        // the at() calls below in range.
        ASSERT_EQ(cue.mediaItems.size(), qsizetype(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(cue.mediaItems.at(i).name, c.items[i].name);
            EXPECT_EQ(cue.mediaItems.at(i).mediaName, c.items[i].templateName);
            EXPECT_EQ(cue.mediaItems.at(i).templateData, c.items[i].templateData);
        }
    }
}

TEST(ConvertedRundownTest, AnImportedCueCarriesEveryFieldOfTheImport)
{
    // The number 1 for autoAdvance counts as true here, and "1" and "5" make 65 seconds. The
    // escaped quotes in the subtitle must survive into the template data.
    const std::optional<ConvertedRundown> result = convertRow(
        R"("type": "Instart", "title": "Film", "durationMin": "1", "durationSec": "5", "prompter": "Lees voor",
           "notes": "Cam 2", "autoAdvance": 1, "mediaName": "FILM", "localPath": "/media/film.mov",
           "speaker": "Jan", "subtitle": "Regie \"live\"")");
    ASSERT_TRUE(result);
    const Cue &cue = result->cues.first();
    EXPECT_FALSE(cue.id.isNull());
    EXPECT_EQ(cue.title, "Film");
    EXPECT_EQ(cue.duration, 65);
    EXPECT_EQ(cue.notes, "Cam 2");
    EXPECT_EQ(cue.cueType, CueType::instart);
    EXPECT_TRUE(cue.autoAdvance);
    EXPECT_EQ(cue.videoEndAction, VideoEndAction::freeze);
    // Everything a plain import has no source for stays at its default: no schedule, device, group
    // or server. The cue gets channel 1 and layer 10, and its lower third gets layer 20.
    EXPECT_FALSE(cue.scheduledStartTime || cue.targetDeviceID || cue.groupID || cue.targetServer);
    EXPECT_EQ(cue.channel, 1);
    EXPECT_EQ(cue.layer, 10);
    EXPECT_EQ(cue.mediaName, "FILM");
    EXPECT_EQ(cue.localMediaPath, "/media/film.mov");
    EXPECT_FALSE(cue.localMediaLoop);
    EXPECT_FALSE(cue.preloadNext);
    EXPECT_TRUE(cue.deviceCommands.isEmpty());
    EXPECT_EQ(cue.prompterScript, "Lees voor");
    EXPECT_EQ(cue.countdownBgVideo, "");
    EXPECT_EQ(cue.countdownMessage, "");
    EXPECT_EQ(cue.groupName, "");
    EXPECT_EQ(cue.countdownBgColor, "#1a1a2e");
    EXPECT_EQ(cue.countdownAccentColor, "#E91E63");
    EXPECT_EQ(cue.countdownOverlay, 0.45);

    ASSERT_EQ(cue.mediaItems.size(), 1);
    const MediaItem &item = cue.mediaItems.first();
    EXPECT_FALSE(item.id.isNull());
    // The cue and its item each get their own fresh id.
    EXPECT_NE(item.id, cue.id);
    EXPECT_FALSE(item.targetDeviceID || item.targetServer);
    EXPECT_EQ(item.channel, 1);
    EXPECT_EQ(item.layer, 20);
    EXPECT_EQ(item.duration, 0);
    EXPECT_TRUE(item.isTemplate);
    EXPECT_EQ(item.localMediaPath, "");
    EXPECT_FALSE(item.localMediaLoop);
    // What the graphics template receives: the name and the function line, quotes intact.
    const QJsonObject data = QJsonDocument::fromJson(item.templateDataJSON().toUtf8()).object();
    EXPECT_EQ(data.value("text").toString(), "Jan");
    EXPECT_EQ(data.value("subtitle").toString(), "Regie \"live\"");
}

TEST(ConvertedRundownTest, ScalarFallbacksOfARow)
{
    struct Case {
        const char *row;
        bool autoAdvance;
        QString localMediaPath;
    };
    // autoAdvance is true for JSON true and the number 1, but false for 0, 2 and the string
    // "true". localPath wins when it is a string; a non-string localPath falls back to
    // localMediaPath.
    const std::vector<Case> cases = {
        {R"("title": "T", "autoAdvance": true, "localPath": "/a", "localMediaPath": "/b")", true, "/a"},
        {R"("title": "T", "autoAdvance": 0, "localPath": 5, "localMediaPath": "/b")", false, "/b"},
        {R"("title": "T", "autoAdvance": 2, "localMediaPath": "/b")", false, "/b"},
        {R"("title": "T", "autoAdvance": "true")", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const std::optional<ConvertedRundown> result = convertRow(c.row);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->cues.first().autoAdvance, c.autoAdvance);
        EXPECT_EQ(result->cues.first().localMediaPath, c.localMediaPath);
    }
}

TEST(ConvertedRundownTest, TheServerReadsTheLocalFileAndTheNameItsOwnWay)
{
    // Both members are set, so each source shows which one it prefers: a file takes localPath and
    // a server takes localMediaPath. Each source also has its own default show name.
    const char *json = R"({"rows": [{"title": "T", "localPath": "/a", "localMediaPath": "/b"}]})";
    const std::optional<ConvertedRundown> file = convert(json, RundownSource::file);
    const std::optional<ConvertedRundown> server = convert(json, RundownSource::server);
    ASSERT_TRUE(file && server);
    EXPECT_EQ(file->showName, QStringLiteral("Ge\u00efmporteerde Show"));
    EXPECT_EQ(server->showName, "Imported Show");
    EXPECT_EQ(file->cues.first().localMediaPath, "/a");
    EXPECT_EQ(server->cues.first().localMediaPath, "/b");

    // An empty show name is kept as given; only a non-string show name falls back to the default.
    const std::optional<ConvertedRundown> named = convert(R"({"showName": "", "rows": [{"title": "T"}]})");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->showName, "");
    const std::optional<ConvertedRundown> wrongType = convert(R"({"showName": 7, "rows": [{"title": "T"}]})");
    ASSERT_TRUE(wrongType);
    EXPECT_EQ(wrongType->showName, QStringLiteral("Ge\u00efmporteerde Show"));
}

TEST(ConvertedRundownTest, UntitledCuesAreNumberedByTheCuesMadeSoFar)
{
    // Rows that yield no cue are not counted. Only the empty row and the media-only Instart row
    // are skipped, so the notes and prompter rows become "Cue 2" and "Cue 3". Notes or a prompter
    // text alone make a cue.
    const std::optional<ConvertedRundown> result = convert(R"({"rows": [
        {"title": "Eerste"}, {}, {"type": "Instart", "mediaName": "SKIPPED"}, {"notes": "tweede"},
        {"prompter": "derde"}, {"speaker": "Anna"}]})");
    ASSERT_TRUE(result);
    QStringList titles;
    for (const Cue &cue : result->cues)
        titles.append(cue.title);
    EXPECT_EQ(titles, (QStringList{"Eerste", "Cue 2", "Cue 3", "Anna"}));
    // Untitled cues still get distinct ids.
    EXPECT_NE(result->cues.at(1).id, result->cues.at(2).id);
}

TEST(ConvertedRundownTest, MomentsAreReadInTheComputersTimeZone)
{
    struct Case {
        const char *members;
        std::optional<QDateTime> planned;
        std::optional<QDateTime> scheduled;
    };
    // Expected values are built in Qt::LocalTime, so the test passes in any zone the machine runs
    // in.
    const QDateTime eightPm(QDate(2026, 3, 7), QTime(20, 0), Qt::LocalTime);
    const QDateTime quarterPast(QDate(2026, 3, 7), QTime(20, 15, 30), Qt::LocalTime);
    // A planned start needs both a date in year-month-day order that exists in the calendar and a
    // start time of hours and minutes only. Seconds, an empty time or a missing time give no
    // start. The scheduled first cue needs a string holding a full date and time; text that cannot
    // be read or a number gives nothing.
    const std::vector<Case> cases = {
        {R"("showDate": "2026-03-07", "startTime": "20:00", "scheduledFirstCue": "2026-03-07T20:15:30")",
         eightPm, quarterPast},
        {R"("showDate": "2026-03-07", "startTime": "20:00:00")", std::nullopt, std::nullopt},
        {R"("showDate": "2026-03-07", "startTime": "")", std::nullopt, std::nullopt},
        {R"("showDate": "2026-03-07")", std::nullopt, std::nullopt},
        {R"("showDate": "07-03-2026", "startTime": "20:00", "scheduledFirstCue": "tomorrow")", std::nullopt,
         std::nullopt},
        {R"("showDate": "2026-02-30", "startTime": "20:00", "scheduledFirstCue": 5)", std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.members);
        const std::optional<ConvertedRundown> result =
            convert(("{" + std::string(c.members) + R"(, "rows": [{"title": "T"}]})").c_str());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->plannedShowStart, c.planned);
        EXPECT_EQ(result->scheduledFirstCue, c.scheduled);
    }
}

TEST(ConvertedRundownTest, LowerThirdTemplateFollowsTagAndFunctionLine)
{
    struct Case {
        QString function;
        QString tag;
        QString templateName;
    };
    const std::vector<Case> cases = {
        {"", "", "LT_ENKEL"},
        {"CEO", "", "LT_DUBBEL"},
        {"CEO", QStringLiteral("\u2014 LT"), "LT_DUBBEL"},
        {"", QStringLiteral("\u2014 LT"), "LT_ENKEL"},
        {"", "- LT", "- LT"},
        {"CEO", "LT_SPONSOR", "LT_SPONSOR"},
    };
    for (const Case &c : cases) {
        const MediaItem item = makeLowerThirdItem("Anna", c.function, c.tag);
        EXPECT_EQ(item.mediaName, c.templateName) << c.function.toStdString() << " / " << c.tag.toStdString();
        EXPECT_EQ(item.name, "Anna");
        // The subtitle key is present exactly when there is a function line, and the item name is
        // the bare speaker name.
        EXPECT_EQ(item.templateData.contains("subtitle"), !c.function.isEmpty());
    }
}

} // namespace
