/*
 * Tests reading an exported rundown page back into cues: entity decoding, the marker readers, how
 * each table row becomes a cue or is skipped, cue numbering and the auto checkbox, where the show
 * name comes from, which pages are rejected, file reading, and applying an import to a running
 * show. rowMarkup and page build rows in the exported layout and insert every field verbatim, so a
 * test can put entities or odd markup straight into a field. The apply tests use
 * RundownApplyFixture: startRunningShow sets up a running show, and its expect helpers check
 * whether that show was stopped or left alone.
 */
#include "documents/DraaiboekImport.h"
#include "DraaiboekTestSupport.h"
#include "RundownApplyFixture.h"
#include "documents/DraaiboekTemplate.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace draaiboek_test;

namespace {

// type names the option marked selected; empty, or a value that is not one of the three options,
// leaves none selected. autoMarkup is the raw text after name="auto" and before the closing
// bracket, such as " checked".
struct RowFields {
    QString type = QStringLiteral("Spreektijd"); // the option marked selected; empty: none
    QString title, minutes, seconds, speaker, subtitle, prompter, notes;
    QString autoMarkup; // what follows name="auto"
};

// A row as the exported page writes it.
QString rowMarkup(const RowFields &f)
{
    // Adds " selected" only when f.type equals this option's value exactly.
    const auto option = [&](const QString &value) {
        return QStringLiteral("<option value=\"") + value + QLatin1Char('"') +
               (f.type == value ? QStringLiteral(" selected") : QString()) + QLatin1Char('>') + value +
               QStringLiteral("</option>\n");
    };
    // Attributes always come as name then value in double quotes; the rejection test shows that
    // other orders or quoting are not read. The num cell is always 1, yet titles still count Cue 1
    // and Cue 2 in the numbering test, so that cell is not used for numbering.
    return QStringLiteral("<tr>\n<td class=\"num\">1</td>\n<td><select name=\"type\">\n") +
           option(QStringLiteral("Instart")) + option(QStringLiteral("Spreektijd")) +
           option(QStringLiteral("Countdown")) +
           QStringLiteral("</select></td>\n<td><input type=\"text\" name=\"title\" value=\"") + f.title +
           QStringLiteral("\"></td>\n<td><input type=\"number\" name=\"dur_min\" value=\"") + f.minutes +
           QStringLiteral("\"> : <input type=\"number\" name=\"dur_sec\" value=\"") + f.seconds +
           QStringLiteral("\"></td>\n<td><input type=\"text\" name=\"speaker\" value=\"") + f.speaker +
           QStringLiteral("\"></td>\n<td><input type=\"text\" name=\"subtitle\" value=\"") + f.subtitle +
           QStringLiteral("\"></td>\n<td><textarea name=\"prompter\" rows=\"2\">") + f.prompter +
           QStringLiteral("</textarea></td>\n<td><input type=\"text\" name=\"notes\" value=\"") + f.notes +
           QStringLiteral("\"></td>\n<td><input type=\"checkbox\" name=\"auto\"") + f.autoMarkup +
           QStringLiteral("></td>\n</tr>\n");
}

// Rows go inside tbody id="cueBody". The default head carries a show-name meta; a head argument
// replaces it, and an empty one leaves no name source.
QString page(const QList<RowFields> &rows,
             const QString &head = QStringLiteral("<meta name=\"show-name\" content=\"Gala\">"))
{
    QString html = QStringLiteral("<html><head>") + head +
                   QStringLiteral("</head><body><table><tbody id=\"cueBody\">\n");
    for (const RowFields &row : rows)
        html += rowMarkup(row);
    return html + QStringLiteral("</tbody></table></body></html>");
}

// Each reference is decoded once: "&amp;lt;" gives "&lt;", not "<". Only lt, gt, quot, #39 and amp
// are decoded; mdash, times and nbsp stay as written.
TEST(DraaiboekImportTest, HtmlUnescapeDecodesEveryReferenceOnce)
{
    const QList<QPair<QString, QString>> cases = {
        {"a&lt;b&gt;c", "a<b>c"}, {"&quot;q&quot; &#39;s&#39;", "\"q\" 's'"},
        {"R&amp;D", "R&D"},       {"&amp;lt;", "&lt;"},
        {"&amp;amp;", "&amp;"},   {"&mdash; &times; &nbsp;", "&mdash; &times; &nbsp;"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(htmlUnescape(in), out) << in.toStdString();
}

TEST(DraaiboekImportTest, MarkerReadersFindExactMarkersOnly)
{
    // Holds one marker of each kind: a meta by name, an input by id, a select whose chosen option
    // uses selected="selected", and a textarea by name.
    const QString html =
        QStringLiteral("<meta name=\"show-name\" content=\"A &amp; B\">"
                       "<input id=\"showName\" value=\"Header\">"
                       "<select name=\"type\"><option value=\"Instart\">I</option>"
                       "<option value=\"Countdown\" selected=\"selected\">C</option></select>"
                       "<textarea name=\"prompter\" rows=\"2\">x &lt; y</textarea>");
    EXPECT_EQ(htmlMetaContent(QStringLiteral("show-name"), html), QStringLiteral("A & B"));
    EXPECT_EQ(htmlMetaContent(QStringLiteral("other"), html), std::nullopt);
    // A content value with no closing quote gives nullopt rather than the rest of the string.
    EXPECT_EQ(htmlMetaContent(QStringLiteral("x"), QStringLiteral("name=\"x\" content=\"no end")),
              std::nullopt);
    EXPECT_EQ(htmlInputValue(QStringLiteral("showName"), html), QStringLiteral("Header"));
    EXPECT_EQ(htmlSelectedOption(QStringLiteral("type"), html), QStringLiteral("Countdown"));
    // A select that has no selected option gives nullopt.
    EXPECT_EQ(htmlSelectedOption(QStringLiteral("type"),
                                 QStringLiteral("<select name=\"type\"><option value=\"A\">")),
              std::nullopt);
    EXPECT_EQ(htmlTextareaContent(QStringLiteral("prompter"), html), QStringLiteral("x < y"));
    // An unclosed textarea gives an empty string, not nullopt.
    EXPECT_EQ(
        htmlTextareaContent(QStringLiteral("prompter"), QStringLiteral("<textarea name=\"prompter\">open")),
        QString());
}

TEST(DraaiboekImportTest, RowsBecomeCuesByTheirFilledFields)
{
    struct Case {
        const char *name;
        RowFields row;
        bool yieldsCue;
        QString title;
        double duration;
        CueType type;
        // Holds the template name, text and subtitle; an empty list means the cue must have no
        // media items.
        QStringList lowerThird; // template, text, subtitle
    };
    // Starts from a default RowFields and lets each case change just the fields it needs.
    const auto fields = [](auto setup) {
        RowFields f;
        setup(f);
        return f;
    };
    // A row with nothing, or only a subtitle, yields no cue; on a one-row page that means the
    // whole parse gives nullopt. When a row has no title and no speaker, its title falls back to
    // "Cue 1".
    const QList<Case> cases = {
        {"empty row", RowFields(), false, {}, 0, CueType::talk, {}},
        {"only a function line",
         fields([](RowFields &f) { f.subtitle = "CEO"; }),
         false,
         {},
         0,
         CueType::talk,
         {}},
        {"only minutes",
         fields([](RowFields &f) { f.minutes = "5"; }),
         true,
         "Cue 1",
         300,
         CueType::talk,
         {}},
        {"minutes no number",
         fields([](RowFields &f) {
             // Text that is not a number counts as 0 minutes, and "+7" is read as 7, so the
             // duration is 7 s.
             f.minutes = "vijf";
             f.seconds = "+7";
         }),
         true,
         "Cue 1",
         7,
         CueType::talk,
         {}},
        {"signed and large",
         fields([](RowFields &f) {
             // Signs are kept and seconds are not capped at 59: -2 × 60 + 75 = -45.
             f.minutes = "-2";
             f.seconds = "75";
             f.title = "T";
         }),
         true,
         "T",
         -45,
         CueType::talk,
         {}},
        {"beyond 64 bits",
         fields([](RowFields &f) {
             // A minutes value too large for 64 bits counts as 0, leaving only the 3 seconds.
             f.minutes = "99999999999999999999";
             f.seconds = "3";
         }),
         true,
         "Cue 1",
         3,
         CueType::talk,
         {}},
        {"speaker and function",
         fields([](RowFields &f) {
             // With no title, the speaker's name becomes the title; a speaker plus a subtitle
             // gives an LT_DUBBEL item.
             f.speaker = "Anna";
             f.subtitle = "CEO";
         }),
         true,
         "Anna",
         0,
         CueType::talk,
         {"LT_DUBBEL", "Anna", "CEO"}},
        {"speaker alone",
         fields([](RowFields &f) {
             // A title is kept over the speaker; a speaker alone gives LT_ENKEL with no subtitle
             // key at all.
             f.speaker = "Bo";
             f.title = "Talk";
             f.type = "Instart";
         }),
         true,
         "Talk",
         0,
         CueType::instart,
         {"LT_ENKEL", "Bo", ""}},
        {"countdown with notes",
         fields([](RowFields &f) {
             // Notes alone are enough to make a cue.
             f.notes = "n";
             f.type = "Countdown";
         }),
         true,
         "Cue 1",
         0,
         CueType::countdown,
         {}},
        {"no option selected",
         fields([](RowFields &f) {
             // With no option selected, the type falls back to talk.
             f.title = "P";
             f.type = "";
         }),
         true,
         "P",
         0,
         CueType::talk,
         {}},
        {"prompter only",
         fields([](RowFields &f) { f.prompter = "Hallo\nwereld"; }),
         true,
         "Cue 1",
         0,
         CueType::talk,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ImportedDraaiboek> result = parseDraaiboekHTML(page({c.row}));
        ASSERT_EQ(result.has_value(), c.yieldsCue);
        if (!result)
            continue;
        ASSERT_EQ(result->cues.size(), 1);
        const Cue &cue = result->cues.first();
        EXPECT_EQ(cue.title, c.title);
        EXPECT_EQ(cue.duration, c.duration);
        EXPECT_EQ(cue.cueType, c.type);
        // Every imported cue gets these fixed values: freeze at the end, channel 1, layer 10, and
        // no media name or local path.
        EXPECT_EQ(cue.videoEndAction, VideoEndAction::freeze);
        EXPECT_EQ(cue.channel, 1);
        EXPECT_EQ(cue.layer, 10);
        EXPECT_TRUE(cue.mediaName.isEmpty());
        EXPECT_TRUE(cue.localMediaPath.isEmpty());
        if (c.lowerThird.isEmpty()) {
            EXPECT_TRUE(cue.mediaItems.isEmpty());
            continue;
        }
        ASSERT_EQ(cue.mediaItems.size(), 1);
        const MediaItem &item = cue.mediaItems.first();
        EXPECT_EQ(item.mediaName, c.lowerThird.at(0));
        EXPECT_TRUE(item.isTemplate);
        // The template item sits on layer 20, above the cue's layer 10, and is named after its
        // text.
        EXPECT_EQ(item.layer, 20);
        EXPECT_EQ(item.name, c.lowerThird.at(1));
        EXPECT_EQ(item.templateData.value(QStringLiteral("text")), c.lowerThird.at(1));
        // The subtitle key is present only when the row had a subtitle.
        EXPECT_EQ(item.templateData.contains(QStringLiteral("subtitle")), !c.lowerThird.at(2).isEmpty());
        EXPECT_EQ(item.templateData.value(QStringLiteral("subtitle")), c.lowerThird.at(2));
    }
}

// Blank rows are skipped and take no number, so the rows at positions 2 and 4 become Cue 1 and Cue
// 2. The auto flag is read whether checked follows after one space, after two spaces, or as
// checked="".
TEST(DraaiboekImportTest, CueNumbersCountOnlyRowsThatMadeACueAndFlagsReadBothSpacings)
{
    RowFields blank;
    RowFields first;
    first.notes = QStringLiteral("a");
    first.autoMarkup = QStringLiteral(" checked");
    RowFields second;
    second.seconds = QStringLiteral("3");
    second.autoMarkup = QStringLiteral("  checked");
    RowFields third;
    // Entities in a title are decoded once, giving "Q" & 'A' with real quotes.
    third.title = QStringLiteral("&quot;Q&quot; &amp; &#39;A&#39;");
    third.autoMarkup = QStringLiteral(" checked=\"\"");
    const std::optional<ImportedDraaiboek> result =
        parseDraaiboekHTML(page({blank, first, blank, second, third}));
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->cues.size(), 3);
    EXPECT_EQ(result->cues.at(0).title, QStringLiteral("Cue 1"));
    EXPECT_EQ(result->cues.at(1).title, QStringLiteral("Cue 2"));
    EXPECT_EQ(result->cues.at(2).title, QStringLiteral("\"Q\" & 'A'"));
    EXPECT_TRUE(result->cues.at(0).autoAdvance);
    EXPECT_TRUE(result->cues.at(1).autoAdvance);
    EXPECT_TRUE(result->cues.at(2).autoAdvance);
}

// The show name comes from the meta first, then from the input with id showName, and otherwise is
// "Imported Show".
TEST(DraaiboekImportTest, ShowNameComesFromMetaThenHeaderFieldThenDefault)
{
    RowFields row;
    row.title = QStringLiteral("T");
    const QList<QPair<QString, QString>> cases = {
        {"<meta name=\"show-name\" content=\"Meta\"><input type=\"text\" id=\"showName\" value=\"Field\">",
         "Meta"},
        {"<input type=\"text\" id=\"showName\" value=\"Field &amp; Co\">", "Field & Co"},
        {"", "Imported Show"},
    };
    for (const auto &[head, name] : cases)
        EXPECT_EQ(parseDraaiboekHTML(page({row}, head))->showName, name) << head.toStdString();
}

// Each page here has a usable row except the first two, yet all give nullopt. They are empty, a
// tbody without the cueBody id, a missing </tbody>, value written before name, and single quotes.
TEST(DraaiboekImportTest, PagesWithoutRowsRegionOrWithForeignMarkupYieldNothing)
{
    RowFields row;
    row.title = QStringLiteral("T");
    QString reordered = page({row});
    reordered.replace(QStringLiteral("name=\"title\" value=\"T\""),
                      QStringLiteral("value=\"T\" name=\"title\""));
    QString singleQuoted = page({row});
    singleQuoted.replace(QStringLiteral("name=\"title\" value=\"T\""),
                         QStringLiteral("name='title' value='T'"));
    const QStringList pages = {
        QString(),
        QStringLiteral("<table><tbody><tr><td>x</td></tr></tbody></table>"),
        page({row}).remove(QStringLiteral("</tbody>")),
        reordered,
        singleQuoted,
    };
    for (const QString &html : pages)
        EXPECT_FALSE(parseDraaiboekHTML(html).has_value()) << html.left(200).toStdString();
}

// The Latin-1 bytes of "Café" are not valid UTF-8, so that file is rejected rather than read with
// a replacement character; a missing file also gives nullopt.
TEST(DraaiboekImportTest, FileMustBeReadableUtf8)
{
    QTemporaryDir dir;
    RowFields row;
    row.title = QStringLiteral("Caf\u00e9");
    const QString good = dir.filePath(QStringLiteral("good.html"));
    const QString bad = dir.filePath(QStringLiteral("bad.html"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    goodFile.write(page({row}).toUtf8());
    goodFile.close();
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write(page({row}).toLatin1());
    badFile.close();
    EXPECT_EQ(readDraaiboekHTMLFile(good)->cues.first().title, QStringLiteral("Caf\u00e9"));
    EXPECT_FALSE(readDraaiboekHTMLFile(bad).has_value());
    EXPECT_FALSE(readDraaiboekHTMLFile(dir.filePath(QStringLiteral("missing.html"))).has_value());
}

using DraaiboekImportApplyTest = RundownApplyFixture;

// Writes the exported page of sampleShow, then imports it over a show that is running.
TEST_F(DraaiboekImportApplyTest, ImportReplacesNameAndCuesAndStopsWhatRanOnTheOldCues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("filled.html"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            buildDraaiboekHTML(QStringLiteral("Nieuwe show"), sampleShow(), QDate(2026, 1, 2)).toUtf8());
    }
    startRunningShow();
    int panels = 0;
    DraaiboekImportHooks hooks;
    // Counts the open panels; the single check below shows the import asks for a file exactly
    // once.
    hooks.chooseOpenPath = [&]() -> std::optional<QString> {
        ++panels;
        return path;
    };
    // Runs without a completion callback, so every check below reads the model right after the
    // call.
    importDraaiboekHTML(*model, hooks);
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(model->showName(), QStringLiteral("Nieuwe show"));
    // The four sample cues replace the old cues entirely.
    ASSERT_EQ(model->cues().size(), 4);
    EXPECT_EQ(model->cues().at(1).title, QStringLiteral("Keynote"));
    // An imported show is an edit, so it counts as unsaved even though no file was written.
    EXPECT_TRUE(model->hasUnsavedChanges());
    // Left alone: the planned start and the project path.
    EXPECT_EQ(model->plannedShowStartTime(), oldPlannedStart);
    EXPECT_EQ(model->currentProjectPath(), oldProjectPath);
    expectOldShowStopped();
}

// A cancelled panel (nullopt) and a page with no rows both leave the running show untouched; a
// rowless page parses to nullopt, so nothing is replaced.
TEST_F(DraaiboekImportApplyTest, CancelledOrEmptyImportLeavesTheShowRunning)
{
    QTemporaryDir dir;
    const QString blank = dir.filePath(QStringLiteral("blank.html"));
    {
        QFile file(blank);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(buildDraaiboekHTML(QStringLiteral("Leeg"), {}, QDate(2026, 1, 2)).toUtf8());
    }
    startRunningShow();
    const QList<std::optional<QString>> answers = {std::nullopt, blank};
    for (const std::optional<QString> &answer : answers) {
        DraaiboekImportHooks hooks;
        // Captures the loop variable by reference, so each pass returns that pass's answer.
        hooks.chooseOpenPath = [&] { return answer; };
        importDraaiboekHTML(*model, hooks);
        expectStillRunningUnchanged();
    }
}

} // namespace
