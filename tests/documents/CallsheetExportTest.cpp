/*
 * Drives the callsheet PDF export end to end through PanelRecorder, which takes the place of the
 * save panel, the viewer and the failure report. The tests then check what the export asked for
 * and read the written file back with the pdfinfo and pdftotext tools. The export proposes a file
 * name and waits for the chosen path through a completion, which may run after the call has
 * returned. It writes a single page as tall as the content and opens that page only when the write
 * succeeds. Cancels and failed writes still advance the version, and the version stops at the
 * largest qint64.
 */
#include "documents/CallsheetExport.h"
#include "CallsheetTestSupport.h"
#include "documents/Callsheet.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace callsheet_test;

namespace {

// Stands in for the save panel and the viewer, and remembers what the export asked of them.
struct PanelRecorder {
    std::optional<QString> answer; // what the operator picks; no value = cancel
    bool answerLater = false;      // keep the completion and answer after the export returned
    QStringList proposedNames;
    // Filled only when answerLater is set. A test calls it later to answer, and until then the
    // export has written and opened nothing.
    CallsheetExportHooks::PathChosen pending;
    QStringList openedInViewer;
    QStringList failures;

    // Each lambda captures this, so the recorder must outlive any completion the export keeps.
    CallsheetExportHooks hooks()
    {
        CallsheetExportHooks hooks;
        hooks.chooseSavePath = [this](const QString &proposed, CallsheetExportHooks::PathChosen chosen) {
            // The proposed name is recorded before answering, so tests can check it even when the
            // answer is a cancel.
            proposedNames.append(proposed);
            if (answerLater)
                pending = std::move(chosen);
            else
                chosen(answer);
        };
        hooks.openInViewer = [this](const QString &path) { openedInViewer.append(path); };
        hooks.reportWriteFailure = [this](const QString &path, const QString &error) {
            failures.append(path + QStringLiteral(": ") + error);
        };
        return hooks;
    }
};

struct PdfPage {
    int pages = 0;
    double widthPt = 0;
    double heightPt = 0;
};

// Takes the page count and page size in points from the pdfinfo report. If either line is missing,
// the expectation fails and prints the whole report, and the unmatched captures convert to 0.
PdfPage pdfInfo(const QString &path)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {path}));
    PdfPage page;
    // MultilineOption lets ^ and $ anchor at each line of the multi-line report rather than only
    // at its ends.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(info);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                           QRegularExpression::MultilineOption)
            .match(info);
    EXPECT_TRUE(pages.hasMatch() && size.hasMatch()) << info.toStdString();
    page.pages = pages.captured(1).toInt();
    page.widthPt = size.captured(1).toDouble();
    page.heightPt = size.captured(2).toDouble();
    return page;
}

QString pdfText(const QString &path)
{
    // With "-" as the output name, pdftotext writes the text to standard output, and runTool
    // returns that output.
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
}

// Holds &, < and >, so the PDF text check proves that markup characters come out as typed.
const QString ampersandTitle = QStringLiteral("Q&A <live>");

// A show long enough to need several sheets of paper if it were paginated.
QList<Cue> longShow()
{
    QList<Cue> cues;
    // Every third cue (3, 6, …, 90) is an instart and the rest are talk, each lasting 120 s. That
    // gives 30 instarts and 10800 s in all.
    for (int i = 1; i <= 90; ++i)
        cues.append(makeCue(QString::asprintf("Blok%03d", i), i % 3 ? CueType::talk : CueType::instart, 120));
    // Indices 41 to 43 are cues 42 to 44. They add a title full of markup, a prompter text and one
    // lower third, so the prompter and speaker sections appear.
    cues[41].title = ampersandTitle;
    cues[42].prompterScript = QStringLiteral("Goedenavond");
    cues[43].mediaItems = {
        lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral("Jan"), QStringLiteral("Host"))};
    return cues;
}

qreal contentWidthPt()
{
    // The width in points of the page layout's printable area, which is the full page less its
    // margins. The tall PDF page is expected to match it.
    return callsheetPageLayout().paintRect(QPageLayout::Point).width();
}

} // namespace

TEST(CallsheetExportTest, WritesOneTallPageAtTheContentWidth)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PanelRecorder panel;
    panel.answer = dir.filePath(QStringLiteral("callsheet.pdf"));
    const QString showName = QStringLiteral("Gala & <Jaarfeest>");
    const QList<Cue> cues = longShow();

    // Version 7 goes in, and the return value is the version for the next export.
    const qint64 next =
        exportCallsheet(showName, 7, cues, {}, QDateTime(QDate(2026, 3, 7), QTime(20, 0)), panel.hooks());

    EXPECT_EQ(next, 8);
    // The proposed name keeps &, < and > from the show name and joins it to the version with an em
    // dash.
    EXPECT_EQ(panel.proposedNames, QStringList{QStringLiteral("Gala & <Jaarfeest> \u2014 Callsheet v7.pdf")});
    EXPECT_EQ(panel.openedInViewer, QStringList{*panel.answer});
    EXPECT_TRUE(panel.failures.isEmpty()) << panel.failures.join('\n').toStdString();

    const PdfPage page = pdfInfo(*panel.answer);
    // Ninety cues need more than three layout pages of height. Even so, they all land on one page
    // whose width matches the content width within 1 pt.
    EXPECT_EQ(page.pages, 1);
    EXPECT_NEAR(page.widthPt, contentWidthPt(), 1.0);
    EXPECT_GT(page.heightPt, 3 * callsheetPageLayout().fullRect(QPageLayout::Point).height());

    const QString text = pdfText(*panel.answer);
    EXPECT_TRUE(text.contains(showName)) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(ampersandTitle));
    for (const Cue &cue : cues)
        EXPECT_TRUE(text.contains(cue.title)) << cue.title.toStdString();
    // The headings are set in capitals by the style sheet.
    for (const char *heading : {"CUE OVERZICHT", "INSTARTS", "MEDIA ITEMS / LOWER THIRDS", "SPREKERS (1)",
                                "PROMPTER TEKSTEN", "EINDE SHOW (gepland)", "versie 7"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
}

TEST(CallsheetExportTest, TheLayoutOutlivesThePanelAndReplacesAnOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("old.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a pdf");
    old.close();

    PanelRecorder panel;
    panel.answerLater = true;
    // The HTML is built and handed over directly. With answerLater the chooser keeps the
    // completion, so this call returns before anything is written.
    exportCallsheetPDF(buildCallsheetHTML(QStringLiteral("Later"), 2, {makeCue("Eerste", CueType::talk, 60)},
                                          {}, std::nullopt),
                       QStringLiteral("Later"), 2, panel.hooks());
    ASSERT_TRUE(panel.pending);
    EXPECT_TRUE(panel.openedInViewer.isEmpty()); // nothing happens before the operator answers

    // The answer comes after the export returned, and the laid-out document must still produce a
    // PDF. The non-PDF file already at that path is replaced.
    panel.pending(path);
    EXPECT_EQ(panel.openedInViewer, QStringList{path});
    EXPECT_EQ(pdfInfo(path).pages, 1);
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Eerste")));
    // Only old.pdf remains, so no temporary or second file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("old.pdf")}); // no leftovers
}

TEST(CallsheetExportTest, CancelWritesNothingAndStillAdvancesTheVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PanelRecorder panel; // answers cancel

    // Even a cancelled export moves version 1 to 2.
    EXPECT_EQ(exportCallsheet(QStringLiteral("Show"), 1, {}, {}, std::nullopt, panel.hooks()), 2);
    EXPECT_EQ(panel.proposedNames, QStringList{QStringLiteral("Show \u2014 Callsheet v1.pdf")});
    EXPECT_TRUE(panel.openedInViewer.isEmpty());
    EXPECT_TRUE(panel.failures.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(CallsheetExportTest, FailedWriteIsReportedAndNotOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *name;
        QString path;
    } cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("missing/callsheet.pdf"))},
        {"a folder in the way", dir.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PanelRecorder panel;
        panel.answer = c.path;
        EXPECT_EQ(exportCallsheet(QStringLiteral("Show"), 3, {}, {}, std::nullopt, panel.hooks()), 4);
        ASSERT_EQ(panel.failures.size(), 1);
        // The report joins the path and the reason with ": ". Being longer than the path plus
        // those two characters shows the reason is not empty.
        EXPECT_TRUE(panel.failures.first().startsWith(c.path + QStringLiteral(": ")));
        EXPECT_GT(panel.failures.first().size(), c.path.size() + 2); // carries a reason
        EXPECT_TRUE(panel.openedInViewer.isEmpty());
    }
    // Neither failing case left a file or folder behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(CallsheetExportTest, DocumentWithoutContentOpensNoPanel)
{
    PanelRecorder panel;
    // An empty HTML string ends the export before the chooser is asked, so no name is proposed and
    // no failure is reported.
    exportCallsheetPDF(QString(), QStringLiteral("Show"), 1, panel.hooks());
    EXPECT_TRUE(panel.proposedNames.isEmpty());
    EXPECT_TRUE(panel.failures.isEmpty());
}

TEST(CallsheetExportTest, ProposedFileNameStaysInTheChosenFolder)
{
    // Each slash becomes a hyphen, so "../../etc" turns into "..-..-etc" and the name cannot leave
    // the chosen folder. Other characters such as &, < and > are kept.
    EXPECT_EQ(callsheetFileName(QStringLiteral("AC/DC ../../etc"), 12),
              QStringLiteral("AC-DC ..-..-etc \u2014 Callsheet v12.pdf"));
    EXPECT_EQ(callsheetFileName(QStringLiteral("Gala & <Jaarfeest>"), 1),
              QStringLiteral("Gala & <Jaarfeest> \u2014 Callsheet v1.pdf"));
}

TEST(CallsheetExportTest, VersionStopsAtTheLargestValue)
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    EXPECT_EQ(nextCallsheetVersion(1), 2);
    // The increment saturates: the largest value maps to itself instead of overflowing.
    EXPECT_EQ(nextCallsheetVersion(largest - 1), largest);
    EXPECT_EQ(nextCallsheetVersion(largest), largest);
}
