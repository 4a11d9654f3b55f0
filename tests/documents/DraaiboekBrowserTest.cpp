// The rundown page in a real browser: Debian's Chromium, headless, driven by playwright-core under Node.
#include "DraaiboekTestSupport.h"
#include "documents/DraaiboekImport.h"
#include "documents/DraaiboekTemplate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace draaiboek_test;

namespace {

const QString scriptTitle = QStringLiteral("<script>window.__injected = 1</script>");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the fill-and-save script; the report it prints, or a failure with its output.
QJsonObject runBrowser(const QString &page, const QJsonObject &edits, const QString &saved)
{
    QTemporaryDir dir;
    const QString editsPath = dir.filePath(QStringLiteral("edits.json"));
    EXPECT_TRUE(writeFile(editsPath, QJsonDocument(edits).toJson()));
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(BROWSER_NODE_MODULES_DIR));
    node.setProcessEnvironment(environment);
    node.start(
        QStringLiteral("node"),
        {QStringLiteral(DRAAIBOEK_BROWSER_SCRIPT_DIR "/draaiboek_roundtrip.js"), page, editsPath, saved});
    const bool finished = node.waitForFinished(90000);
    const QByteArray out = node.readAllStandardOutput();
    const QByteArray err = node.readAllStandardError();
    EXPECT_TRUE(finished && node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0)
        << "node did not run the browser (are nodejs, chromium and tests/browser/node_modules installed?)\n"
        << node.errorString().toStdString() << '\n'
        << err.toStdString();
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

TEST(DraaiboekBrowserTest, PageFilledAndSavedInChromiumImportsBackWithEveryTypedValue)
{
    QTemporaryDir dir;
    QList<Cue> cues = sampleShow();
    cues.prepend(rundownCue(scriptTitle, CueType::talk, 30));
    const QString pagePath = dir.filePath(QStringLiteral("draaiboek.html"));
    ASSERT_TRUE(
        writeFile(pagePath, buildDraaiboekHTML(QStringLiteral("\"><script>window.__injected = 2</script>"),
                                               cues, QDate(2026, 3, 7))
                                .toUtf8()));

    const QJsonObject newRow{
        {"type", "Countdown"},
        {"title", "Nieuw & \"quoted\" <i>"},
        {"minutes", "3"},
        {"seconds", "7"},
        {"speaker", "Zo\u00eb Jansen"},
        {"subtitle", "Presentatrice & host"},
        {"prompter", "Regel \u00e9\u00e9n\nRegel <twee> & 'drie'"},
        {"notes", "Let op: \"quotes\" & <tags>"},
        {"auto", true},
    };
    const QJsonObject edits{
        {"showName", "Gala \u2014 finale & <meer>"},
        {"editRow", QJsonObject{{"number", 2}, {"title", "Opening <herzien>"}, {"auto", false}}},
        {"newRow", newRow},
        {"deleteRow", 4},
    };
    const QString savedPath = dir.filePath(QStringLiteral("saved.html"));
    const QJsonObject report = runBrowser(pagePath, edits, savedPath);
    ASSERT_FALSE(report.isEmpty());

    // User text in the page is text: neither the show name nor a title ran as script.
    EXPECT_EQ(report.value("pageErrors").toArray(), QJsonArray());
    EXPECT_FALSE(report.value("injectedScriptRan").toBool());
    EXPECT_FALSE(report.value("injectedScriptRanAtEnd").toBool());
    EXPECT_EQ(report.value("firstTitleShown").toString(), scriptTitle);

    // The toolbar's button added one blank Spreektijd row, numbered after the others.
    EXPECT_EQ(report.value("rowsBefore").toInt(), 5);
    EXPECT_EQ(report.value("rowsAfterAdd").toInt(), 6);
    EXPECT_EQ(report.value("addedRow").toObject(),
              (QJsonObject{
                  {"number", "6"}, {"type", "Spreektijd"}, {"title", ""}, {"minutes", ""}, {"auto", false}}));
    EXPECT_EQ(report.value("numbersAfterDelete").toArray(), (QJsonArray{"1", "2", "3", "4", "5"}));

    const std::optional<ImportedDraaiboek> back = readDraaiboekHTMLFile(savedPath);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->showName, edits.value("showName").toString());
    ASSERT_EQ(back->cues.size(), 5);

    EXPECT_EQ(back->cues.at(0).title, scriptTitle);
    EXPECT_EQ(back->cues.at(0).duration, 30);

    const Cue &edited = back->cues.at(1);
    EXPECT_EQ(edited.title, QStringLiteral("Opening <herzien>"));
    EXPECT_FALSE(edited.autoAdvance);
    EXPECT_EQ(edited.cueType, CueType::instart);
    EXPECT_EQ(edited.duration, 125);
    EXPECT_EQ(edited.notes, QStringLiteral("Start <op tijd>"));

    const Cue &keynote = back->cues.at(2);
    EXPECT_EQ(keynote.title, QStringLiteral("Keynote"));
    EXPECT_EQ(keynote.prompterScript, QStringLiteral("Goedenavond.\nWelkom bij <de show> & meer."));
    ASSERT_EQ(keynote.mediaItems.size(), 1);
    EXPECT_EQ(keynote.mediaItems.first().templateData.value(QStringLiteral("subtitle")),
              QStringLiteral("CEO \"Brevant\""));

    EXPECT_EQ(back->cues.at(3).title, QStringLiteral("Sfeerbeelden 'loop'"));
    EXPECT_EQ(back->cues.at(3).cueType, CueType::talk);

    const Cue &typed = back->cues.at(4);
    EXPECT_EQ(typed.cueType, CueType::countdown);
    EXPECT_EQ(typed.title, newRow.value("title").toString());
    EXPECT_EQ(typed.duration, 187);
    EXPECT_EQ(typed.prompterScript, newRow.value("prompter").toString());
    EXPECT_EQ(typed.notes, newRow.value("notes").toString());
    EXPECT_TRUE(typed.autoAdvance);
    ASSERT_EQ(typed.mediaItems.size(), 1);
    EXPECT_EQ(typed.mediaItems.first().mediaName, QStringLiteral("LT_DUBBEL"));
    EXPECT_EQ(typed.mediaItems.first().templateData.value(QStringLiteral("text")),
              newRow.value("speaker").toString());
    EXPECT_EQ(typed.mediaItems.first().templateData.value(QStringLiteral("subtitle")),
              newRow.value("subtitle").toString());
}

} // namespace
