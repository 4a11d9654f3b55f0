/*
 * Tests that a file named on the command line is opened through ContentView::openFileAtLaunch. The
 * fixture writes files into a temporary folder and makes it the current directory, so relative
 * arguments resolve there. Each case opens a fresh window and passes one path. The test then
 * checks one of two outcomes: the main stage shows the file's show and lists it among the recent
 * projects, or a message naming the file and its reason appears while the start screen stays. The
 * second test passes a file while the language picker is up and checks that it opens only after
 * the choice is made.
 */
#include "ModalAnswerer.h"
#include "ShellFixture.h"

#include "app/LanguagePickerView.h"
#include "engine/CueListViewModel.h"
#include "model/ShowFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// A file named on the command line, opened as the start screen opens a chosen file.
class ContentViewLaunchTest : public ShellFixture {
protected:
    // The base SetUp runs first and the base TearDown runs last, so the current directory is the
    // temp folder only for the test body and the previous folder is always restored.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        ShellFixture::TearDown();
    }

    // Returns the file's absolute path; a failed open is recorded as a failure, but the path is
    // still returned.
    QString write(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(folder.filePath(fileName));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // One cue titled Opening, which is why an opened show is checked for exactly one cue.
    QString writeShow(const QString &fileName, const QString &showName)
    {
        ShowFile show;
        show.showName = showName;
        Cue cue;
        cue.title = QStringLiteral("Opening");
        show.cues = {cue};
        return write(fileName, show.toJson());
    }

    QTemporaryDir folder;
    QString m_previousFolder;
};

TEST_F(ContentViewLaunchTest, OpensTheFileAsOpenProjectDoes)
{
    // Marks the tour as seen, so it does not open over the main stage that the cases wait for.
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    const QString showPath = writeShow(QStringLiteral("Gala.brevantor"), QStringLiteral("Gala"));
    write(QStringLiteral("rundown.json"), R"({"showName": "Rundown", "rows": [{"title": "Welcome"}]})");
    write(QStringLiteral("notes.txt"), "Bring the spare clicker.\n");
    struct Case {
        const char *name;
        // As typed on the command line: relative to the folder the program starts in.
        QString argument;
        // Empty: the start screen stays, with a message that holds reason.
        QString showName;
        bool savesIntoTheFile;
        QString reason;
    };
    // A rundown JSON opens a show and is listed among the recent projects, but the show's project
    // path stays unset, so a save does not write into the JSON file.
    const Case cases[] = {
        {"show file", QStringLiteral("Gala.brevantor"), QStringLiteral("Gala"), true, {}},
        {"show file by its full path", showPath, QStringLiteral("Gala"), true, {}},
        {"rundown JSON", QStringLiteral("rundown.json"), QStringLiteral("Rundown"), false, {}},
        {"missing file",
         QStringLiteral("gone.brevantor"),
         {},
         false,
         QStringLiteral("No such file or directory")},
        {"text file", QStringLiteral("notes.txt"), {}, false, QStringLiteral("Not a show file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again on every pass, and the recent list is cleared, so each window starts on the
        // welcome stage with no recent projects.
        settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
        settings.settings()->remove(QStringLiteral("recentProjects"));
        ContentView &view = makeWindow();
        view.show();
        // Answers one message box with OK; remaining() reaching 0 means a message was shown and
        // answered.
        ModalAnswerer answerer({QStringLiteral("OK")});
        view.openFileAtLaunch(c.argument);
        // Right after the call the stage has not changed: the file is opened later from the event
        // loop.
        EXPECT_EQ(view.stage(), ContentView::Stage::welcome) << "opened once the window is up";

        // Resolved against the temp folder; for the full-path case absoluteFilePath returns the
        // argument unchanged.
        const QString expectedPath = QDir(folder.path()).absoluteFilePath(c.argument);
        if (!c.showName.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return view.stage() == ContentView::Stage::main; }, 10000));
            EXPECT_EQ(view.viewModel()->showName(), c.showName);
            ASSERT_EQ(view.viewModel()->cues().size(), 1);
            EXPECT_EQ(view.viewModel()->currentProjectPath(),
                      c.savesIntoTheFile ? std::optional(QUrl::fromLocalFile(expectedPath)) : std::nullopt);
            const QList<RecentProject> recent = view.documents().loadRecentProjects();
            ASSERT_FALSE(recent.isEmpty());
            EXPECT_EQ(recent.first().resolvedURL(), std::optional(QUrl::fromLocalFile(expectedPath)));
            EXPECT_TRUE(answerer.seenTexts().isEmpty())
                << answerer.seenTexts().join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.remaining() == 0; }, 10000)) << "no message";
            const QString message = answerer.seenTexts().join(QLatin1Char('\n'));
            EXPECT_TRUE(message.contains(QFileInfo(c.argument).fileName())) << message.toStdString();
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
            // Lets anything queued after the message run, so a late switch away from the start
            // screen would be caught.
            QCoreApplication::processEvents();
            EXPECT_EQ(view.stage(), ContentView::Stage::welcome);
            EXPECT_EQ(view.viewModel()->showName(), QStringLiteral("Untitled Show"));
            EXPECT_TRUE(view.documents().loadRecentProjects().isEmpty());
        }
        // Each case gets a new window from makeWindow.
        window.reset();
    }
}

TEST_F(ContentViewLaunchTest, AFileGivenWhileTheLanguageIsChosenOpensOnceTheChoiceIsMade)
{
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    writeShow(QStringLiteral("Gala.brevantor"), QStringLiteral("Gala"));
    ContentView &view = makeWindow();
    view.show();
    ASSERT_EQ(view.stage(), ContentView::Stage::languagePicker);
    view.openFileAtLaunch(QStringLiteral("Gala.brevantor"));
    // The program's folder may change before the choice is made; the file stays the one named at launch.
    QDir::setCurrent(QDir::tempPath());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.stage(), ContentView::Stage::languagePicker);
    EXPECT_EQ(view.viewModel()->showName(), QStringLiteral("Untitled Show"));

    view.languagePicker()->continueButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.stage() == ContentView::Stage::main; }, 10000));
    EXPECT_EQ(view.viewModel()->showName(), QStringLiteral("Gala"));
}
