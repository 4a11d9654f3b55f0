/*
 * Checks the HTML callsheet that buildCallsheetHTML makes from a show name, a version, cues,
 * devices, an optional planned start and a generation time. Most tests parse the output with
 * parseCallsheet into a JSON summary of header, statistics, device cards and per-section tables,
 * then compare the row texts. FullShow builds one show that fills every section; several tests
 * reuse it, and some extend it first. The other tests pin down single rules: planned times summed
 * from cue durations, cards for enabled devices only, the labels of device commands, escaping of
 * every user text, and notes cut at 100 characters. They also cover how cueSpeakers and
 * uniqueSpeakers derive speakers from lower-third templates and remove duplicates.
 */
#include "documents/Callsheet.h"
#include "CallsheetTestSupport.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace callsheet_test;

// gtest picks up this overload to print speakers as {name | subtitle} when a list comparison
// fails.
void PrintTo(const CallsheetSpeaker &speaker, std::ostream *os)
{
    *os << '{' << speaker.name.toStdString() << " | " << speaker.subtitle.toStdString() << '}';
}

namespace {

// The generation time is fixed so the stamp in the header and footer is repeatable. eightPm is the
// planned start most tests use.
const QDateTime generatedAt(QDate(2026, 3, 7), QTime(18, 45));
const QDateTime eightPm(QDate(2026, 3, 7), QTime(20, 0));
const QString emDash = QStringLiteral("\u2014");

// Returns the row texts of the one block in the titled section. Any other block count fails the
// expectation, and an empty section gives an empty list.
QList<QStringList> onlyTable(const QJsonObject &document, const QString &title)
{
    const QJsonArray sectionBlocks = blocks(section(document, title));
    EXPECT_EQ(sectionBlocks.size(), 1) << title.toStdString();
    return sectionBlocks.isEmpty() ? QList<QStringList>{} : rowTexts(sectionBlocks.first().toObject());
}

// A show that fills every section: planned start, devices, each cue type, clips, lower thirds,
// prompter text and device commands.
struct FullShow {
    // Three devices, the last one disabled, so only the first two get cards.
    Device caspar =
        makeDevice(QStringLiteral("Caspar Main"), DeviceType::casparCG, QStringLiteral("10.0.0.5"), 5250);
    Device atem = makeDevice(QStringLiteral("ATEM"), DeviceType::atem, QStringLiteral("10.0.0.9"), 9910);
    Device spare = makeDevice(QStringLiteral("Spare router"), DeviceType::cerebrum,
                              QStringLiteral("10.0.0.7"), 8080, false);
    QList<Cue> cues;

    FullShow()
    {
        // A 95 s instart with a media name and a local path, preload on, and one program-input
        // command aimed at the ATEM. Only the media name reaches the Instarts row.
        Cue opening = makeCue(QStringLiteral("Opening"), CueType::instart, 95);
        opening.mediaName = QStringLiteral("OPENING.mov");
        opening.localMediaPath = QStringLiteral("/local/never-shown.mov");
        opening.preloadNext = true;
        DeviceCommand program;
        program.targetDeviceID = atem.id;
        program.inputIndex = 3;
        opening.deviceCommands = {program};

        // Two lower thirds whose template names differ in case both count as speakers. The cue
        // also has a two-line prompter text and notes.
        Cue welcome = makeCue(QStringLiteral("Welkom"), CueType::talk, 300);
        welcome.mediaItems = {
            lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral("Jan"), QStringLiteral("Host")),
            lowerThird(QStringLiteral("lt_Double"), QStringLiteral("Anna"), QStringLiteral("CEO"))};
        welcome.prompterScript = QStringLiteral("Goedenavond.\nWelkom allemaal.");
        welcome.notes = QStringLiteral("Camera 2");

        Cue pause = makeCue(QStringLiteral("Pauze"), CueType::countdown, 600);

        // Clip 1 sets a media name and channel-layer 2-10. Clip 2 gives only a local path and
        // leaves channel and layer unset, and the tables show those as 1-20.
        Cue film = makeCue(QStringLiteral("Aftermovie"), CueType::playlist, 250);
        MediaItem clip1;
        clip1.name = QStringLiteral("Clip 1");
        clip1.mediaName = QStringLiteral("AFTER_1.mp4");
        clip1.duration = 120;
        clip1.channel = 2;
        clip1.layer = 10;
        MediaItem clip2;
        clip2.name = QStringLiteral("Clip 2");
        clip2.localMediaPath = QStringLiteral("/media/after 2.mp4");
        clip2.duration = 130;
        film.mediaItems = {clip1, clip2};

        Cue closing = makeCue(QStringLiteral("Afsluiting"), CueType::instart, 60);
        // Closing shows Stop as its video end. Opening keeps the value makeCue gave it, which
        // reads as Freeze.
        closing.videoEndAction = VideoEndAction::stop;

        cues = {opening, welcome, pause, film, closing};
    }

    // The planned start defaults to 20:00 so the time columns and the closing row appear.
    QString html(std::optional<QDateTime> planned = eightPm) const
    {
        return buildCallsheetHTML(QStringLiteral("Gala"), 4, cues, {caspar, atem, spare}, planned,
                                  generatedAt);
    }
};

} // namespace

TEST(CallsheetTest, FullShowHasEverySectionInOrder)
{
    const FullShow show;
    const QString html = show.html();
    const QJsonObject document = parseCallsheet(html);

    // The document starts with a doctype, and its head holds only a UTF-8 meta charset and a style
    // element, with no scripts.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_EQ(document.value(QStringLiteral("metaCharset")).toArray(), QJsonArray{QStringLiteral("UTF-8")});
    EXPECT_EQ(document.value(QStringLiteral("headTags")).toArray(),
              (QJsonArray{QStringLiteral("meta"), QStringLiteral("style")}));
    EXPECT_EQ(document.value(QStringLiteral("scripts")).toInt(), 0);

    EXPECT_EQ(document.value(QStringLiteral("h1")).toString(), QStringLiteral("Gala"));
    // The header range runs from the planned start to the sum of all durations: 95 + 300 + 600 +
    // 250 + 60 = 1305 s, or 21:45. That gives 20:00 – 20:21, with the seconds dropped.
    EXPECT_EQ(document.value(QStringLiteral("headerSpans")).toArray(),
              (QJsonArray{
                  QStringLiteral("Broadcast Callsheet / Draaiboek \u00a0|\u00a0 Gepland: 20:00 \u2013 20:21"),
                  QStringLiteral("v4 \u00a0 07-03-2026 18:45")}));
    EXPECT_EQ(document.value(QStringLiteral("versionBadge")).toArray(), QJsonArray{QStringLiteral("v4")});
    // Five cues and 21:45 in total: two instarts, one cue each of talk, countdown and playlist,
    // and two speakers from Welkom's lower thirds.
    EXPECT_EQ(
        document.value(QStringLiteral("stats")).toArray(),
        (QJsonArray{QJsonArray{"5", "Cues"}, QJsonArray{"21:45", "Totale Duur"}, QJsonArray{"2", "Instarts"},
                    QJsonArray{"1", "Spreektijd"}, QJsonArray{"1", "Countdowns"},
                    QJsonArray{"1", "Playlists"}, QJsonArray{"2", "Sprekers"}}));
    // The disabled spare router gets no card.
    EXPECT_EQ(document.value(QStringLiteral("devices")).toArray(),
              (QJsonArray{QJsonArray{"Caspar Main", "CasparCG", "10.0.0.5:5250"},
                          QJsonArray{"ATEM", "ATEM", "10.0.0.9:9910"}}));
    // Sections follow a fixed order. All seven appear because this show has content for each, and
    // the speaker title carries the count.
    EXPECT_EQ(sectionTitles(document),
              (QStringList{"Cue Overzicht", "Instarts", "Playlists", "Media Items / Lower Thirds",
                           "Sprekers (2)", "Prompter Teksten", "Device Commands"}));
    EXPECT_EQ(document.value(QStringLiteral("footer")).toString(),
              QStringLiteral("Gegenereerd door Lumastage \u2014 07-03-2026 18:45 \u2014 versie 4"));

    // Each start is the planned start plus the durations before it, cut to whole minutes. Welkom
    // starts at 20:00 + 95 s = 20:01:35, shown as 20:01. Afsluiting starts at 20:20:45, shown as
    // 20:20 rather than rounded. Cues without speakers show an em dash, and cues without notes an
    // empty cell.
    EXPECT_EQ(onlyTable(document, QStringLiteral("Cue Overzicht")),
              (QList<QStringList>{
                  {"#", "Tijd", "Type", "Titel", "Spreker(s)", "Notes"},
                  {"01", "20:00", "INSTART", "Opening", emDash, ""},
                  {"02", "20:01", "SPREEKTIJD", "Welkom", "Jan, Anna", "Camera 2"},
                  {"03", "20:06", "COUNTDOWN", "Pauze", emDash, ""},
                  {"04", "20:16", "PLAYLIST", "Aftermovie", emDash, ""},
                  {"05", "20:20", "INSTART", "Afsluiting", emDash, ""},
                  {"", "20:21", "EINDE SHOW (gepland)"},
              }));
    // Only instart cues appear, keeping their overview numbers. 95 s reads as 01:35, preload shows
    // a check mark, and a missing media name leaves the cell empty.
    EXPECT_EQ(onlyTable(document, QStringLiteral("Instarts")),
              (QList<QStringList>{{"#", "Titel", "Media File", "Duur", "Video End", "Preload"},
                                  {"01", "Opening", "OPENING.mov", "01:35", "Freeze", "\u2713"},
                                  {"05", "Afsluiting", "", "01:00", "Stop", ""}}));
    EXPECT_EQ(onlyTable(document, QStringLiteral("Sprekers (2)")),
              (QList<QStringList>{
                  {"#", "Naam", "Functie / Ondertitel"}, {"1", "Jan", "Host"}, {"2", "Anna", "CEO"}}));
    EXPECT_EQ(onlyTable(document, QStringLiteral("Prompter Teksten")),
              (QList<QStringList>{{"#", "Cue", "Prompter Tekst"},
                                  {"02", "Welkom", "Goedenavond.\nWelkom allemaal."}}));
    // The command row names the cue by number and title, and names its target by device name
    // rather than address.
    EXPECT_EQ(onlyTable(document, QStringLiteral("Device Commands")),
              (QList<QStringList>{{"Cue", "Actie", "Input / Parameter", "Device"},
                                  {"01 \u2014 Opening", "Set Program Input", "Input 3", "ATEM"}}));

    // The classes and inline styles the style sheet hangs on.
    const QJsonArray overviewRows =
        blocks(section(document, QStringLiteral("Cue Overzicht"))).first().toObject().value("rows").toArray();
    const QJsonArray firstRow = overviewRows.at(1).toObject().value("cells").toArray();
    EXPECT_EQ(firstRow.at(0).toObject().value("style").toString(), QStringLiteral("font-weight:600"));
    EXPECT_EQ(firstRow.at(1).toObject().value("class").toString(), QStringLiteral("mono"));
    EXPECT_EQ(firstRow.at(2).toObject().value("html").toArray(),
              QJsonArray{QStringLiteral("span.type-instart")});
    EXPECT_EQ(firstRow.at(5).toObject().value("class").toString(), QStringLiteral("notes"));
    const QJsonObject closingRow = overviewRows.last().toObject();
    EXPECT_EQ(closingRow.value("style").toString(), QStringLiteral("background:#f0f0f0; font-weight:600;"));
    EXPECT_EQ(closingRow.value("cells").toArray().at(2).toObject().value("colspan").toString(),
              QStringLiteral("3"));
}

TEST(CallsheetTest, PlaylistsAndMediaItemsListTheirCues)
{
    FullShow show;
    // Adds a playlist with no clips, so the test can show that such a playlist gets no block.
    show.cues.append(makeCue(QStringLiteral("Lege playlist"), CueType::playlist, 0));
    const QJsonObject document = parseCallsheet(show.html());

    const QJsonArray playlists = blocks(section(document, QStringLiteral("Playlists")));
    ASSERT_EQ(playlists.size(), 1); // the clip-less playlist is left out
    // The heading gives the cue number and the playlist's own duration, 250 s shown as 04:10.
    EXPECT_EQ(playlists.first().toObject().value("heading").toString(),
              QStringLiteral("Cue 4: Aftermovie \u2014 04:10"));
    EXPECT_EQ(playlists.first().toObject().value("style").toString(),
              QStringLiteral("font-weight:600; margin: 8px 0 4px 0;"));
    // Clips are numbered from 1 within the playlist. The media column falls back to the local path
    // when no media name is set.
    EXPECT_EQ(rowTexts(playlists.first().toObject()),
              (QList<QStringList>{{"#", "Clip", "Media", "Duur", "Ch-Layer"},
                                  {"1", "Clip 1", "AFTER_1.mp4", "02:00", "2-10"},
                                  {"2", "Clip 2", "/media/after 2.mp4", "02:10", "1-20"}}));

    // One block per cue that holds media items, so both the lower-third cue and the playlist
    // appear.
    const QJsonArray items = blocks(section(document, QStringLiteral("Media Items / Lower Thirds")));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toObject().value("heading").toString(), QStringLiteral("Cue 2: Welkom"));
    // Template data appears as key=value pairs in key order, joined by a comma and a space.
    EXPECT_EQ(rowTexts(items.at(0).toObject()),
              (QList<QStringList>{{"Item", "Media / Template", "Ch-Layer", "Type", "Template Data"},
                                  {"LT Jan", "LT_ENKEL", "1-20", "Template", "subtitle=Host, text=Jan"},
                                  {"LT Anna", "lt_Double", "1-20", "Template", "subtitle=CEO, text=Anna"}}));
    EXPECT_EQ(items.at(1).toObject().value("heading").toString(), QStringLiteral("Cue 4: Aftermovie"));
    // No fall-back to the local path here, and no template data reads as a dash.
    EXPECT_EQ(rowTexts(items.at(1).toObject()).at(2), (QStringList{"Clip 2", "", "1-20", "Media", emDash}));
}

TEST(CallsheetTest, WithoutPlannedStartThereAreNoTimes)
{
    // Without a planned start, the header drops the "Gepland" range.
    const QJsonObject document = parseCallsheet(FullShow().html(std::nullopt));
    EXPECT_EQ(document.value(QStringLiteral("headerSpans")).toArray().first().toString(),
              QStringLiteral("Broadcast Callsheet / Draaiboek"));
    const QList<QStringList> overview = onlyTable(document, QStringLiteral("Cue Overzicht"));
    // The Tijd column is gone as well.
    EXPECT_EQ(overview.first(), (QStringList{"#", "Type", "Titel", "Spreker(s)", "Notes"}));
    EXPECT_EQ(overview.size(), 6); // header and five cues, no closing row
}

TEST(CallsheetTest, EmptyShowKeepsHeaderStatisticsAndOverview)
{
    const Device router =
        makeDevice(QStringLiteral("Router"), DeviceType::kFrame, QStringLiteral("10.1.1.1"), 2000);
    const QJsonObject document =
        parseCallsheet(buildCallsheetHTML(QStringLiteral("Leeg"), 1, {}, {router}, eightPm, generatedAt));

    // An empty show keeps the header, statistics, device grid and the cue overview section with
    // its table. Every other section is left out.
    EXPECT_EQ(document.value(QStringLiteral("bodyOrder")).toArray(),
              (QJsonArray{"header", "stats", "devices-grid", "section-title", "table", "footer"}));
    QJsonArray zeros;
    // Every count reads 0 and the total duration reads 00:00.
    for (const char *label :
         {"Cues", "Totale Duur", "Instarts", "Spreektijd", "Countdowns", "Playlists", "Sprekers"})
        zeros.append(
            QJsonArray{QString::fromUtf8(label) == QLatin1String("Totale Duur") ? "00:00" : "0", label});
    EXPECT_EQ(document.value(QStringLiteral("stats")).toArray(), zeros);
    EXPECT_EQ(document.value(QStringLiteral("devices")).toArray(),
              (QJsonArray{QJsonArray{"Router", "K-Frame", "10.1.1.1:2000"}}));
    // Only the header row and the closing row remain. With no durations, the closing row falls at
    // the planned start.
    EXPECT_EQ(onlyTable(document, QStringLiteral("Cue Overzicht")),
              (QList<QStringList>{{"#", "Tijd", "Type", "Titel", "Spreker(s)", "Notes"},
                                  {"", "20:00", "EINDE SHOW (gepland)"}}));
    EXPECT_TRUE(document.value(QStringLiteral("headerSpans"))
                    .toArray()
                    .first()
                    .toString()
                    .endsWith(QStringLiteral("20:00 \u2013 20:00")));
}

TEST(CallsheetTest, DeviceCardsShowEnabledDevicesOnly)
{
    const struct {
        const char *name;
        QList<Device> devices;
        std::optional<QJsonArray> cards;
    } cases[] = {
        {"no devices", {}, std::nullopt},
        {"all disabled",
         {makeDevice("A", DeviceType::atem, "h", 1, false),
          makeDevice("B", DeviceType::casparCG, "h", 2, false)},
         QJsonArray{}},
        {"one of three",
         {makeDevice("A", DeviceType::atem, "h", 1, false),
          makeDevice("Prompter", DeviceType::autoscript, "p", 10540),
          makeDevice("C", DeviceType::localOutput, "h", 3, false)},
         QJsonArray{QJsonArray{"Prompter", "Autoscript", "p:10540"}}},
        {"labels",
         {makeDevice("1", DeviceType::cerebrum, "c", 8080), makeDevice("2", DeviceType::localOutput, "l", 0)},
         QJsonArray{QJsonArray{"1", "Cerebrum", "c:8080"}, QJsonArray{"2", "Lokale Output", "l:0"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject document =
            parseCallsheet(buildCallsheetHTML("S", 1, {}, c.devices, std::nullopt, generatedAt));
        if (c.cards)
            EXPECT_EQ(document.value(QStringLiteral("devices")).toArray(), *c.cards);
        else
            EXPECT_TRUE(document.value(QStringLiteral("devices")).isNull());
    }
}

TEST(CallsheetTest, DeviceCommandsNameTheirParameterAndDevice)
{
    // The ATEM is disabled, yet the command rows still name it, unlike the device cards.
    const Device atem = makeDevice(QStringLiteral("ATEM"), DeviceType::atem, "a", 9910, false);
    const Device kframe = makeDevice(QStringLiteral("K-Frame <1>"), DeviceType::kFrame, "k", 2000);
    // Every command sets input 5, output 2 and a raw text, so the rows show which fields each
    // action actually uses.
    const auto command = [](DeviceCommandAction action, std::optional<QUuid> target) {
        DeviceCommand c;
        c.action = action;
        c.targetDeviceID = target;
        c.inputIndex = 5;
        c.outputIndex = 2;
        c.rawCommand = QStringLiteral("XPT <1> & 2");
        return c;
    };
    Cue cue = makeCue(QStringLiteral("Switch"), CueType::talk);
    cue.deviceCommands = {command(DeviceCommandAction::setPreviewInput, atem.id),
                          command(DeviceCommandAction::setAuxSource, atem.id),
                          command(DeviceCommandAction::cut, atem.id),
                          command(DeviceCommandAction::autoTransition, std::nullopt),
                          command(DeviceCommandAction::kFrameSetXPT, kframe.id),
                          command(DeviceCommandAction::kFrameRecall, QUuid::createUuid()), // deleted device
                          command(DeviceCommandAction::rawCommand, kframe.id)};
    // 99 filler cues put the tested cue at number 100. This shows cue numbers are padded to two
    // digits but not cut at three.
    QList<Cue> cues(99, makeCue(QStringLiteral("Filler"), CueType::talk));
    cues.append(cue);

    const QList<QStringList> rows =
        onlyTable(parseCallsheet(buildCallsheetHTML("S", 1, cues, {atem, kframe}, std::nullopt, generatedAt)),
                  QStringLiteral("Device Commands"));
    const QString cueCell = QStringLiteral("100 \u2014 Switch");
    // Only preview and AUX show an input; AUX reads "AUX 2 → Input 5", built from the output and
    // input index. Cut, transition, crosspoint and recall show a dash. The raw command shows its
    // text as typed after escaping.
    EXPECT_EQ(rows.mid(1), (QList<QStringList>{
                               {cueCell, "Set Preview Input", "Input 5", "ATEM"},
                               {cueCell, "Set AUX Source", "AUX 2 \u2192 Input 5", "ATEM"},
                               {cueCell, "Cut", emDash, "ATEM"},
                               {cueCell, "Auto Transition", emDash, emDash},
                               {cueCell, "Set Crosspoint (XPT)", emDash, "K-Frame <1>"},
                               {cueCell, "Recall Preset", emDash, emDash},
                               {cueCell, "Raw Command", "XPT <1> & 2", "K-Frame <1>"},
                           }));
}

TEST(CallsheetTest, UserTextIsEscapedEverywhere)
{
    // Every user text carries markup; none of it may become an element, and each reads back as typed.
    const QString typed = QStringLiteral("A&B <i>x</i> \"q\" 'a'");
    Device device = makeDevice(typed, DeviceType::casparCG, typed, 5250);
    Cue cue = makeCue(typed, CueType::instart, 10);
    cue.notes = typed;
    cue.mediaName = typed;
    cue.prompterScript = typed;
    MediaItem item = lowerThird(QStringLiteral("LT_ENKEL ") + typed, typed, typed);
    item.name = typed;
    item.templateData.insert(QStringLiteral("k"), typed);
    cue.mediaItems = {item};
    Cue playlist = makeCue(typed, CueType::playlist, 10);
    MediaItem clip;
    clip.name = typed;
    clip.localMediaPath = typed;
    playlist.mediaItems = {clip};
    DeviceCommand raw;
    raw.action = DeviceCommandAction::rawCommand;
    raw.rawCommand = typed;
    raw.targetDeviceID = device.id;
    cue.deviceCommands = {raw};

    const QString html = buildCallsheetHTML(typed, 1, {cue, playlist}, {device}, eightPm, generatedAt);
    // No <i> element survives. &, <, > and double quotes become entities, while the single quote
    // stays as typed.
    EXPECT_FALSE(html.contains(QStringLiteral("<i>")));
    EXPECT_TRUE(html.contains(QStringLiteral("A&amp;B &lt;i&gt;x&lt;/i&gt; &quot;q&quot; 'a'")));
    const QJsonObject document = parseCallsheet(html);
    // After parsing, each text reads back exactly as typed, in every section.
    EXPECT_EQ(document.value(QStringLiteral("h1")).toString(), typed);
    EXPECT_EQ(document.value(QStringLiteral("devices")).toArray(),
              (QJsonArray{QJsonArray{typed, "CasparCG", typed + QStringLiteral(":5250")}}));
    // Columns 3 to 5 of the overview row are title, speakers and notes, all typed by the user.
    EXPECT_EQ(onlyTable(document, "Cue Overzicht").at(1).mid(3), (QStringList{typed, typed, typed}));
    EXPECT_EQ(onlyTable(document, "Instarts").at(1).mid(1, 2), (QStringList{typed, typed}));
    EXPECT_EQ(rowTexts(blocks(section(document, "Playlists")).first().toObject()).at(1).mid(1, 2),
              (QStringList{typed, typed}));
    EXPECT_EQ(blocks(section(document, "Playlists")).first().toObject().value("heading").toString(),
              QStringLiteral("Cue 2: ") + typed + QStringLiteral(" \u2014 00:10"));
    EXPECT_EQ(rowTexts(blocks(section(document, "Media Items / Lower Thirds")).first().toObject()).at(1),
              (QStringList{typed, QStringLiteral("LT_ENKEL ") + typed, "1-20", "Template",
                           QStringLiteral("k=") + typed + QStringLiteral(", subtitle=") + typed +
                               QStringLiteral(", text=") + typed}));
    EXPECT_EQ(onlyTable(document, "Sprekers (1)").at(1), (QStringList{"1", typed, typed}));
    EXPECT_EQ(onlyTable(document, "Prompter Teksten").at(1).mid(1), (QStringList{typed, typed}));
    EXPECT_EQ(onlyTable(document, "Device Commands").at(1),
              (QStringList{QStringLiteral("01 \u2014 ") + typed, "Raw Command", typed, typed}));
}

TEST(CallsheetTest, NotesAreCutAtHundredCharactersBeforeEscaping)
{
    const QString eAcute = QStringLiteral("e\u0301"); // two code units, one character on paper
    const struct {
        const char *name;
        QString notes;
        QString shown;
    } cases[] = {
        {"150 characters", QString(150, QLatin1Char('n')), QString(100, QLatin1Char('n'))},
        {"exactly 100", QString(100, QLatin1Char('n')), QString(100, QLatin1Char('n'))},
        {"'<' as the 100th", QString(99, QLatin1Char('n')) + QStringLiteral("<b>"),
         QString(99, QLatin1Char('n')) + QStringLiteral("<")},
        {"combining marks", eAcute.repeated(101), eAcute.repeated(100)},
        {"empty", QString(), QString()},
    };
    QList<Cue> cues;
    for (const auto &c : cases) {
        // Each case's name becomes a cue title, so overview rows follow the cases in order.
        cues.append(makeCue(QString::fromUtf8(c.name), CueType::talk));
        cues.last().notes = c.notes;
    }
    const QList<QStringList> overview = onlyTable(
        parseCallsheet(buildCallsheetHTML("S", 1, cues, {}, std::nullopt, generatedAt)), "Cue Overzicht");
    ASSERT_EQ(overview.size(), cues.size() + 1);
    // Row i + 1 belongs to case i, since row 0 is the header.
    for (qsizetype i = 0; i < cues.size(); ++i)
        EXPECT_EQ(overview.at(i + 1).last(), cases[i].shown) << cases[i].name;
}

TEST(CallsheetTest, SpeakersComeFromSingleAndDoubleLowerThirds)
{
    MediaItem plainClip =
        lowerThird(QStringLiteral("LT_DUBBEL"), QStringLiteral("Not a template"), QString());
    // A non-template item is ignored even though its name reads as a double lower third.
    plainClip.isTemplate = false;
    MediaItem noSubtitle = lowerThird(QStringLiteral("xx-Single-yy"), QStringLiteral("Piet"), QString());
    noSubtitle.templateData.remove(QStringLiteral("subtitle"));
    Cue cue = makeCue(QStringLiteral("C"), CueType::talk);
    cue.mediaItems = {lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral("Jan"), QStringLiteral("Host")),
                      lowerThird(QStringLiteral("LT_ENKEL"), QString(), QStringLiteral("no name")),
                      plainClip,
                      lowerThird(QStringLiteral("FULLSCREEN"), QStringLiteral("Logo"), QString()),
                      noSubtitle,
                      lowerThird(QStringLiteral("DOUBLE"), QStringLiteral("  "), QStringLiteral("spaces")),
                      lowerThird(QStringLiteral("lt_dubbel"), QStringLiteral("Anna"), QStringLiteral("CEO"))};
    // Of these seven items, four count as speakers. Each is a template whose name reads as a
    // single or double lower third (Dutch or English, any case, also inside a longer name) and
    // whose text is not empty. Whitespace-only text still counts, and a missing subtitle reads as
    // empty. FULLSCREEN, the empty text and the non-template drop out.
    EXPECT_EQ(cueSpeakers(cue),
              (QList<CallsheetSpeaker>{{"Jan", "Host"}, {"Piet", ""}, {"  ", "spaces"}, {"Anna", "CEO"}}));
}

TEST(CallsheetTest, UniqueSpeakersKeepFirstOccurrences)
{
    // Names are compared ignoring case and surrounding spaces and tabs. The first entry is kept
    // with its subtitle, and blank or empty names are dropped. "jan\n" stays, because a trailing
    // newline makes it a different name here.
    const QList<CallsheetSpeaker> speakers{
        {"Jan", "Host"}, {" jan ", "Other"}, {"\tJAN\t", "Third"}, {"   ", "blank"},
        {"Anna", "CEO"}, {"jan\n", "line"},  {"", "empty"},        {"anna", "again"},
    };
    EXPECT_EQ(uniqueSpeakers(speakers),
              (QList<CallsheetSpeaker>{{"Jan", "Host"}, {"Anna", "CEO"}, {"jan\n", "line"}}));
}

TEST(CallsheetTest, RepeatedSpeakerCountsOnceButShowsEachSpelling)
{
    Cue first = makeCue(QStringLiteral("Eén"), CueType::talk);
    first.mediaItems = {
        lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral("Jan"), QStringLiteral("Host"))};
    Cue second = makeCue(QStringLiteral("Twee"), CueType::talk);
    second.mediaItems = {
        lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral(" jan "), QStringLiteral("Gast"))};
    const QJsonObject document =
        parseCallsheet(buildCallsheetHTML("S", 1, {first, second}, {}, std::nullopt, generatedAt));

    const QList<QStringList> overview = onlyTable(document, "Cue Overzicht");
    // The overview's speaker column keeps each cue's own spelling.
    EXPECT_EQ(overview.at(1).at(3), QStringLiteral("Jan"));
    EXPECT_EQ(overview.at(2).at(3), QStringLiteral(" jan "));
    // The speaker count and table treat " jan " as the same speaker, keeping the first entry with
    // the subtitle Host.
    EXPECT_EQ(document.value(QStringLiteral("stats")).toArray().last(), (QJsonArray{"1", "Sprekers"}));
    EXPECT_EQ(onlyTable(document, "Sprekers (1)"),
              (QList<QStringList>{{"#", "Naam", "Functie / Ondertitel"}, {"1", "Jan", "Host"}}));
}

TEST(CallsheetTest, PlannedTimesAddUpCueDurations)
{
    // From 20:00, 300 s puts B at 20:05, and a further 120 s ends the show at 20:07, matching the
    // header range.
    const QList<Cue> cues{makeCue("A", CueType::talk, 300), makeCue("B", CueType::talk, 120)};
    const QJsonObject document = parseCallsheet(buildCallsheetHTML("S", 1, cues, {}, eightPm, generatedAt));
    const QList<QStringList> overview = onlyTable(document, "Cue Overzicht");
    EXPECT_EQ(overview.at(1).at(1), QStringLiteral("20:00"));
    EXPECT_EQ(overview.at(2).at(1), QStringLiteral("20:05"));
    EXPECT_EQ(overview.at(3), (QStringList{"", "20:07", "EINDE SHOW (gepland)"}));
    EXPECT_TRUE(document.value(QStringLiteral("headerSpans"))
                    .toArray()
                    .first()
                    .toString()
                    .endsWith(QStringLiteral("Gepland: 20:00 \u2013 20:07")));
}
