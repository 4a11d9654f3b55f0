/*
 * Checks the HTML rundown page that buildDraaiboekHTML makes from a show's cues. It checks the
 * whole page against a stored golden file, the exact markup and escaping of one row, the fifteen
 * blank rows of an empty show, a round trip through parseDraaiboekHTML and the proposed file name.
 * It also checks the export flow. Those tests drive exportDraaiboekTemplate through PanelRecorder,
 * whose hooks stand in for the save panel, the browser and the failure report. Each test can then
 * answer at once, answer later or cancel, and check what was written, opened or reported.
 */
#include "documents/DraaiboekTemplate.h"
#include "DraaiboekTestSupport.h"
#include "documents/DraaiboekImport.h"
#include "documents/DraaiboekRow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace draaiboek_test;

namespace {

// The build's test data folder macro is joined to the file name as one string literal. The golden
// test reads this file and, on request, rewrites it.
const QString goldenPath = QStringLiteral(DRAAIBOEK_TEST_DATA_DIR "/draaiboek_template.golden.html");

// Gives an empty string when the file cannot be opened, so the golden test's emptiness check
// catches a missing golden file.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Occurrences in the table rows only: the page's script holds the markup of a new row as well.
qsizetype count(const QString &html, const QString &text)
{
    // Counting runs from the cueBody table body to the first closing tbody after it. Row markup
    // held in the page's script lies outside that span and is not counted.
    const qsizetype start = html.indexOf(QStringLiteral("<tbody id=\"cueBody\">"));
    const qsizetype end = html.indexOf(QStringLiteral("</tbody>"), start);
    return html.mid(start, end - start).count(text);
}

// Stands in for the save panel and the browser, and remembers what the export asked of them.
struct PanelRecorder {
    // With no value the chosen callback receives std::nullopt, which the export treats as a
    // cancel. The default is therefore a cancel.
    std::optional<QString> answer; // what the operator picks; no value = cancel
    // When true, the callback is kept in pending instead of being called. A test can then change
    // things while the panel is "open" and call pending itself later.
    bool answerLater = false;
    // One entry for each call to chooseSavePath, so a test can check the panel was asked exactly
    // once.
    QStringList proposedNames;
    DraaiboekExportHooks::PathChosen pending;
    // Paths given to openInBrowser. A failed write must leave this empty.
    QStringList opened;
    // Paths passed to reportWriteFailure. The message text is ignored.
    QStringList failures;

    // Each lambda captures this, so the recorder must outlive every call made through the hooks,
    // including a pending call made later.
    DraaiboekExportHooks hooks()
    {
        DraaiboekExportHooks hooks;
        hooks.chooseSavePath = [this](const QString &proposed, DraaiboekExportHooks::PathChosen chosen) {
            proposedNames.append(proposed);
            if (answerLater)
                pending = std::move(chosen);
            else
                chosen(answer);
        };
        hooks.openInBrowser = [this](const QString &path) { opened.append(path); };
        hooks.reportWriteFailure = [this](const QString &path, const QString &) { failures.append(path); };
        return hooks;
    }
};

// The whole page, byte for byte, for a show with every kind of row. Set LUMASTAGE_UPDATE_GOLDEN=1 to rewrite
// the file after an intended change, and review its diff.
TEST(DraaiboekTemplateTest, PageMatchesTheGoldenFile)
{
    // The name holds <, >, &, a double quote and a single quote, so the golden file fixes how each
    // is escaped. The fixed date keeps the page the same from run to run.
    const QString html = buildDraaiboekHTML(QStringLiteral("Gala <2026> & \"Awards\" 'live'"), sampleShow(),
                                            QDate(2026, 3, 7));
    // After a rewrite the comparison below trivially passes. The check lies in reviewing the
    // file's diff.
    if (qEnvironmentVariableIsSet("LUMASTAGE_UPDATE_GOLDEN")) {
        QFile file(goldenPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
    }
    const QString golden = readFile(goldenPath);
    ASSERT_FALSE(golden.isEmpty()) << goldenPath.toStdString();
    // Compared as std::string so a failure prints both pages in full.
    EXPECT_EQ(html.toStdString(), golden.toStdString());
}

TEST(DraaiboekTemplateTest, RowMarkupIsExactWithEscapedTextsAndUnescapedDurations)
{
    // 125 seconds must appear as 2 minutes and 5 seconds (2 × 60 + 5), as the expected dur_min and
    // dur_sec values show.
    Cue cue = rundownCue(QStringLiteral("A & B"), CueType::countdown, 125);
    // The lower third gives the speaker "<Jan>" and the subtitle "\"Host\"". These are expected as
    // &lt;Jan&gt; and &quot;Host&quot;.
    cue.mediaItems = {
        lowerThird(QStringLiteral("lt_dubbel"), QStringLiteral("<Jan>"), QStringLiteral("\"Host\""))};
    // The newline stays inside the textarea while the angle brackets are escaped.
    cue.prompterScript = QStringLiteral("Line 1\nLine <2>");
    // The single quote stays as it is: the attributes are delimited by double quotes only.
    cue.notes = QStringLiteral("it's");
    // Shows up as the checked attribute on the auto checkbox.
    cue.autoAdvance = true;
    const QString html = buildDraaiboekHTML(QStringLiteral("Show"), {cue}, QDate(2026, 1, 2));
    // The expected text runs from the table body's start to the closing table. It therefore also
    // proves there is one row and nothing after it.
    const QString expected = QStringLiteral(
        "<tbody id=\"cueBody\">\n    \n"
        "<tr>\n"
        "    <td class=\"num\">1</td>\n"
        "    <td>\n"
        "        <select name=\"type\">\n"
        "            <option value=\"Instart\">Instart</option>\n"
        "            <option value=\"Spreektijd\">Spreektijd</option>\n"
        "            <option value=\"Countdown\" selected>Countdown</option>\n"
        "        </select>\n"
        "    </td>\n"
        "    <td><input type=\"text\" name=\"title\" value=\"A &amp; B\" placeholder=\"Titel van deze "
        "cue\"></td>\n"
        "    <td class=\"dur\"><input type=\"number\" name=\"dur_min\" value=\"2\" min=\"0\" "
        "placeholder=\"0\"> : "
        "<input type=\"number\" name=\"dur_sec\" value=\"5\" min=\"0\" max=\"59\" placeholder=\"00\"></td>\n"
        "    <td><input type=\"text\" name=\"speaker\" value=\"&lt;Jan&gt;\" placeholder=\"Naam "
        "spreker\"></td>\n"
        "    <td><input type=\"text\" name=\"subtitle\" value=\"&quot;Host&quot;\" "
        "placeholder=\"Functie / ondertitel\"></td>\n"
        "    <td><textarea name=\"prompter\" rows=\"2\" placeholder=\"Autocue / prompter tekst...\">Line 1\n"
        "Line &lt;2&gt;</textarea></td>\n"
        "    <td><input type=\"text\" name=\"notes\" value=\"it's\" placeholder=\"Notities\"></td>\n"
        "    <td class=\"center\"><input type=\"checkbox\" name=\"auto\" checked></td>\n"
        "    <td class=\"center\"><button type=\"button\" class=\"del-btn\" onclick=\"deleteRow(this)\" "
        "title=\"Verwijder\">&times;</button></td>\n"
        "</tr>\n"
        "\n</tbody>\n</table>");
    EXPECT_TRUE(html.contains(expected)) << html.toStdString();
    // The date is written as dd-MM-yyyy, so 2 January 2026 gives 02-01-2026.
    EXPECT_TRUE(html.contains(QStringLiteral("Datum: 02-01-2026")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body>\n</html>")));
}

TEST(DraaiboekTemplateTest, ShowNameIsEscapedInTitleMetaAndHeaderField)
{
    // The name is escaped the same way in all three places it appears. The single quote is left as
    // it is, as in the row values.
    const QString html = buildDraaiboekHTML(QStringLiteral("R&D <\"x\"> 'y'"), {}, QDate(2026, 1, 2));
    const QString escaped = QStringLiteral("R&amp;D &lt;&quot;x&quot;&gt; 'y'");
    EXPECT_TRUE(
        html.contains(QStringLiteral("<title>") + escaped + QStringLiteral(" \u2014 Draaiboek</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta name=\"show-name\" content=\"") + escaped +
                              QStringLiteral("\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<input type=\"text\" id=\"showName\" value=\"") + escaped +
                              QStringLiteral("\" placeholder=\"Show naam...\">")));
}

TEST(DraaiboekTemplateTest, ShowWithoutCuesGetsFifteenBlankSpreektijdRows)
{
    // An empty name leaves only the leading space before the dash in the title.
    const QString html = buildDraaiboekHTML(QString(), {}, QDate(2026, 1, 2));
    EXPECT_TRUE(html.contains(QStringLiteral("<title> \u2014 Draaiboek</title>")));
    // The row openings are counted inside the table body only, so the 15 rows and the number 15 on
    // the last one prove the numbering runs 1 to 15.
    EXPECT_EQ(count(html, QStringLiteral("<tr>\n    <td class=\"num\">")), 15);
    EXPECT_TRUE(html.contains(QStringLiteral("<td class=\"num\">15</td>")));
    EXPECT_EQ(count(html, QStringLiteral("<option value=\"Spreektijd\" selected>")), 15);
    EXPECT_EQ(count(html, QStringLiteral("name=\"dur_min\" value=\"\"")), 15);
    EXPECT_EQ(count(html, QStringLiteral("name=\"dur_sec\" value=\"\"")), 15);
    // Matches only unchecked boxes: a checked box has " checked" before the closing bracket.
    EXPECT_EQ(count(html, QStringLiteral("name=\"auto\">")), 15);
    // Sent back unfilled, it holds no cue.
    EXPECT_FALSE(parseDraaiboekHTML(html).has_value());
}

TEST(DraaiboekTemplateTest, PlaylistRowSelectsNoOption)
{
    const QString html = buildDraaiboekHTML(
        QStringLiteral("S"), {rundownCue(QStringLiteral("P"), CueType::playlist, 1)}, QDate(2026, 1, 2));
    // The page has no playlist option, so the row's select has nothing selected.
    EXPECT_EQ(count(html, QStringLiteral(" selected>")), 0);
}

TEST(DraaiboekTemplateTest, ExportThenImportGivesTheSameRows)
{
    const QList<Cue> cues = sampleShow();
    const std::optional<ImportedDraaiboek> back =
        parseDraaiboekHTML(buildDraaiboekHTML(QStringLiteral("Gala & co"), cues, QDate(2026, 1, 2)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->showName, QStringLiteral("Gala & co"));
    ASSERT_EQ(back->cues.size(), cues.size());
    for (qsizetype i = 0; i < cues.size(); ++i) {
        // Both sides are compared as rows built by makeDraaiboekRow, not as whole cues.
        DraaiboekRow expected = makeDraaiboekRow(cues.at(i));
        // The page has no playlist option: such a row comes back as a speaking slot.
        if (expected.type == QLatin1String("Playlist"))
            expected.type = QStringLiteral("Spreektijd");
        // The index labels which row differs.
        EXPECT_EQ(makeDraaiboekRow(back->cues.at(i)), expected) << i;
    }
}

TEST(DraaiboekTemplateTest, ProposedFileNameStaysAName)
{
    // The proposed name is the show name plus " — Draaiboek.html". An empty show name keeps the
    // leading space.
    EXPECT_EQ(draaiboekFileName(QStringLiteral("Gala")), QStringLiteral("Gala \u2014 Draaiboek.html"));
    EXPECT_EQ(draaiboekFileName(QString()), QStringLiteral(" \u2014 Draaiboek.html"));
    // Slashes become hyphens, so a name with path parts stays a single file name in the chosen
    // folder.
    EXPECT_EQ(draaiboekFileName(QStringLiteral("../../etc/x")),
              QStringLiteral("..-..-etc-x \u2014 Draaiboek.html"));
}

TEST(DraaiboekTemplateTest, ExportWritesThePageOfTheShowAsAskedThenOpensIt)
{
    QTemporaryDir dir;
    PanelRecorder panel;
    // The path is answered after the export returns, to show the page holds the cues as they were
    // at the call.
    panel.answerLater = true;
    QList<Cue> cues = {rundownCue(QStringLiteral("Before"), CueType::talk, 60)};
    exportDraaiboekTemplate(QStringLiteral("Gala"), cues, panel.hooks());
    ASSERT_EQ(panel.proposedNames, QStringList{QStringLiteral("Gala \u2014 Draaiboek.html")});
    // Edits made while the panel is open do not reach the page.
    cues[0].title = QStringLiteral("After");
    const QString path = dir.filePath(QStringLiteral("page.html"));
    // Giving the path now triggers the write and then opens the written file.
    panel.pending(path);
    EXPECT_EQ(panel.opened, QStringList{path});
    EXPECT_TRUE(panel.failures.isEmpty());
    const QString written = readFile(path);
    EXPECT_TRUE(written.contains(QStringLiteral("value=\"Before\"")));
    // The export dates the page with the current date, unlike the explicit dates passed to
    // buildDraaiboekHTML above.
    EXPECT_TRUE(written.contains(QStringLiteral("Datum: ") +
                                 QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"))));
}

TEST(DraaiboekTemplateTest, FailedWriteIsReportedAndOpensNothing)
{
    QTemporaryDir dir;
    // A folder at the path the operator picks blocks writing a file there. The folder has a child,
    // created by mkpath, that must survive the attempt.
    const QString folderInTheWay = dir.filePath(QStringLiteral("taken.html"));
    ASSERT_TRUE(QDir().mkpath(folderInTheWay + QStringLiteral("/inside")));
    // The first path fails because its parent folder does not exist. The second fails because the
    // path is a folder.
    const QStringList paths = {dir.filePath(QStringLiteral("missing/page.html")), folderInTheWay};
    for (const QString &path : paths) {
        PanelRecorder panel;
        panel.answer = path;
        exportDraaiboekTemplate(QStringLiteral("Gala"), sampleShow(), panel.hooks());
        // Each attempt reports its own path once and opens nothing.
        EXPECT_EQ(panel.failures, QStringList{path});
        EXPECT_TRUE(panel.opened.isEmpty());
    }
    // Nothing half-written is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // The failed write left the blocking folder and its contents in place.
    EXPECT_TRUE(QFileInfo(folderInTheWay + QStringLiteral("/inside")).isDir());
}

TEST(DraaiboekTemplateTest, CancelledPanelWritesAndOpensNothing)
{
    PanelRecorder panel;
    // The default answer is a cancel, so the panel is asked once and nothing follows.
    exportDraaiboekTemplate(QStringLiteral("Gala"), sampleShow(), panel.hooks());
    EXPECT_EQ(panel.proposedNames.size(), 1);
    EXPECT_TRUE(panel.opened.isEmpty());
    EXPECT_TRUE(panel.failures.isEmpty());
}

} // namespace
