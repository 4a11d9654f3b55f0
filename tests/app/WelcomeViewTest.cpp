/*
 * Tests the start screen over real files in temporary folders: which cards it shows, its texts in
 * each language, its recent-project rows, and how opening a show, a bad file, a FIFO or the
 * autosave ends. The fixture points XDG_DATA_HOME at a folder of its own, so each process has a
 * private autosave path. It builds one cue-list model and one DocumentOperations that every view
 * made by shownView shares. Opening runs in the background with the view disabled, so each open is
 * followed by waitForOpen before the model, the closeRequested count or the answered dialogs are
 * checked. A separate test covers the relative and short date texts.
 */
#include "app/WelcomeView.h"
#include "ModalAnswerer.h"
#include "app/DocumentOperations.h"
#include "app/DutchRelativeDate.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "model/AppLanguage.h"
#include "model/ShowFile.h"
#include "support/GuiThreadHandOvers.h"
#include "support/PoolHold.h"
#include "support/RenderedText.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// The card must have a child QLabel whose object name is part, such as "title" or "subtitle";
// findChild gives null when there is none.
QString cardText(QPushButton *card, const char *part)
{
    return card->findChild<QLabel *>(QString::fromLatin1(part))->text();
}
} // namespace

class WelcomeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test processes run side by side: each keeps its autosave file in a data folder of its own.
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        // Each test starts in Dutch, the language the expected texts are written in; TearDown sets
        // it back because the language object is shared by the whole process.
        AppLanguage::shared().setCurrent(AppLang::nl);
        // The autosave folder is made and any old autosave removed, so the restore card appears
        // only when a test writes one.
        QDir().mkpath(QFileInfo(documents.autosavePath()).path());
        QFile::remove(documents.autosavePath());
    }
    void TearDown() override
    {
        QFile::remove(documents.autosavePath());
        AppLanguage::shared().setCurrent(AppLang::nl);
        qputenv("XDG_DATA_HOME", m_previousDataHome);
    }

    // Writes a show of one cue titled after the show and returns its path. When bytes is not null,
    // those bytes are written instead, so tests can plant bad or hand-edited content. An explicit
    // empty but non-null array writes an empty file.
    QString writeShow(const QString &fileName, const QString &showName, const QByteArray &bytes = {})
    {
        const QString path = folder.filePath(fileName);
        ShowFile show;
        show.showName = showName;
        Cue cue;
        cue.title = showName + QStringLiteral(" cue");
        show.cues = {cue};
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.isNull() ? show.toJson() : bytes);
        return path;
    }

    // Chooses whether writeShowWith sets the member on the file's top-level object or on its first
    // cue.
    enum class Holder { show, firstCue };
    // A show of one cue with one member of the show or of the cue set to value, written as fileName.
    QString writeShowWith(const QString &fileName, Holder holder, const QString &member, const QString &value)
    {
        Cue cue;
        cue.title = QStringLiteral("Opening");
        ShowFile show;
        show.cues = {cue};
        // Starts from the model's own JSON, so the written file differs from a valid one only in
        // the member set below.
        QJsonObject file = QJsonDocument::fromJson(show.toJson()).object();
        if (holder == Holder::show) {
            file.insert(member, value);
        } else {
            QJsonArray cues = file.value(QStringLiteral("cues")).toArray();
            QJsonObject first = cues.first().toObject();
            first.insert(member, value);
            // QJsonArray and QJsonObject are values: the edited cue must be put back into the
            // array and the array back into the file, or the change is lost.
            cues.replace(0, first);
            file.insert(QStringLiteral("cues"), cues);
        }
        // The empty show name only fills the parameter; since the bytes are not null, they are
        // written as they are.
        return writeShow(fileName, QString(), QJsonDocument(file).toJson());
    }

    // A show file is read in the background with the screen disabled; it is enabled again once the show is
    // in the model or the failure has been told.
    static void waitForOpen(WelcomeView &view)
    {
        // The result is ignored: after ten seconds the wait returns even if the view is still
        // disabled, and the checks that follow fail instead of the test hanging.
        QTest::qWaitFor([&] { return view.isEnabled(); }, 10000);
    }

    std::unique_ptr<WelcomeView> shownView()
    {
        // Each call builds a new view over the same documents and language, so it sees the
        // autosave and recent list as they are when it is made.
        auto view = std::make_unique<WelcomeView>(documents, AppLanguage::shared());
        view->resize(900, 500);
        view->show();
        return view;
    }

    // Members are built in declaration order: dataHome and settings must exist before the model
    // and documents, and documents takes both the model and a path inside dataHome.
    QTemporaryDir dataHome;
    QByteArray m_previousDataHome;
    TempSettings settings;
    SystemEngineClock clock;
    CueListViewModel model{settings.settings(), &clock};
    DocumentOperations documents{&model, settings.settings(),
                                 dataHome.filePath(QStringLiteral("Brevantor/autosave.brevantor"))};
    QTemporaryDir folder;
};

TEST_F(WelcomeViewTest, RestoreCardOnlyWithAnAutosaveFile)
{
    {
        // This view is destroyed at the end of the block, before the autosave is written, so the
        // second view is built against the new file.
        auto view = shownView();
        EXPECT_TRUE(view->newProjectCard()->isVisibleTo(view.get()));
        EXPECT_TRUE(view->openProjectCard()->isVisibleTo(view.get()));
        EXPECT_FALSE(view->restoreCard()->isVisibleTo(view.get()));
    }
    QFile autosave(documents.autosavePath());
    ASSERT_TRUE(autosave.open(QIODevice::WriteOnly));
    // An empty default show is enough to make the restore card appear.
    autosave.write(ShowFile().toJson(false));
    autosave.close();
    auto view = shownView();
    EXPECT_TRUE(view->restoreCard()->isVisibleTo(view.get()));
    EXPECT_EQ(cardText(view->restoreCard(), "title"), QStringLiteral("Herstel Autosave"));
    EXPECT_TRUE(cardText(view->restoreCard(), "subtitle").startsWith(QStringLiteral("Laatst opgeslagen: ")))
        << cardText(view->restoreCard(), "subtitle").toStdString();
}

TEST_F(WelcomeViewTest, TextsFollowTheLanguageWhileDatesStayDutch)
{
    const QString path = writeShow(QStringLiteral("a.brevantor"), QStringLiteral("Avondshow"));
    documents.addRecentProject(QStringLiteral("Avondshow"), QUrl::fromLocalFile(path));
    // Switched to English before the view is built. The card titles follow the language, while the
    // row's date must still match the day-month-year 24-hour pattern below.
    AppLanguage::shared().setCurrent(AppLang::en);
    auto view = shownView();
    EXPECT_EQ(cardText(view->newProjectCard(), "title"), QStringLiteral("New Project"));
    EXPECT_EQ(cardText(view->openProjectCard(), "subtitle"), QStringLiteral("Import a .brevantor file"));
    ASSERT_EQ(view->recentRows().size(), 1);
    const QString date = view->recentRows().first()->findChild<QLabel *>(QStringLiteral("date"))->text();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch())
        << date.toStdString();
    // Switching back while the view is shown must retitle the cards without building a new view.
    AppLanguage::shared().setCurrent(AppLang::nl);
    EXPECT_EQ(cardText(view->newProjectCard(), "title"), QStringLiteral("Nieuw Project"));
}

TEST_F(WelcomeViewTest, RecentProjectsOverRealFiles)
{
    const QString kept = writeShow(QStringLiteral("kept.brevantor"), QStringLiteral("Inside Name"));
    const QString gone = writeShow(QStringLiteral("gone.brevantor"), QStringLiteral("Gone"));
    documents.addRecentProject(QStringLiteral("Gone"), QUrl::fromLocalFile(gone));
    documents.addRecentProject(QStringLiteral("Listed Name"), QUrl::fromLocalFile(kept));
    const QString other = writeShow(QStringLiteral("other.brevantor"), QStringLiteral("Other"));
    documents.addRecentProject(QStringLiteral("Other"), QUrl::fromLocalFile(other));
    // The file is removed after it was listed, so only its absence when the view is built keeps
    // its row out.
    QFile::remove(gone);

    auto view = shownView();
    ASSERT_EQ(view->recentRows().size(), 2) << "a deleted file is not listed";
    // Rows are named after file paths, with the most recently added first: other was added last,
    // and kept before it.
    EXPECT_EQ(view->recentRows()[0]->objectName(), other);
    EXPECT_EQ(view->recentRows()[1]->objectName(), kept);

    QSignalSpy closed(view.get(), &WelcomeView::closeRequested);
    view->recentRows()[1]->click();
    waitForOpen(*view);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(model.showName(), QStringLiteral("Inside Name"));
    const QList<RecentProject> recents = documents.loadRecentProjects();
    ASSERT_FALSE(recents.isEmpty());
    EXPECT_EQ(recents.first().url, kept);
    // Opening moves kept to the front of the recent list. It keeps the name it was added with, not
    // the show name inside the file.
    EXPECT_EQ(recents.first().name, QStringLiteral("Listed Name")) << "the listed name wins";
}

TEST_F(WelcomeViewTest, ARecentFileDeletedAfterListingDoesNothing)
{
    const QString path = writeShow(QStringLiteral("soon-gone.brevantor"), QStringLiteral("Soon"));
    documents.addRecentProject(QStringLiteral("Soon"), QUrl::fromLocalFile(path));
    auto view = shownView();
    ASSERT_EQ(view->recentRows().size(), 1);
    QFile::remove(path);
    QSignalSpy closed(view.get(), &WelcomeView::closeRequested);
    view->recentRows().first()->click();
    // A file gone at click time is not opened: nothing closes, and the row list is left as it is.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(view->recentRows().size(), 1) << "stays listed until the screen is shown again";
}

TEST_F(WelcomeViewTest, NoRecentProjectsShowsTheEmptyState)
{
    auto view = shownView();
    EXPECT_TRUE(view->recentRows().isEmpty());
    const QList<QLabel *> labels = view->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel *label) {
        return label->text() == QStringLiteral("Geen recente projecten") && label->isVisibleTo(view.get());
    }));
}

TEST_F(WelcomeViewTest, OpeningAFileClosesOnlyWhenItIsAShow)
{
    model.setShowName(QStringLiteral("Before"));
    // A show file of an older build, without its creation date; a text that is no JSON; a FIFO.
    QJsonObject undated = QJsonDocument::fromJson(ShowFile().toJson()).object();
    undated.remove(QStringLiteral("createdAt"));
    const QString fifo = folder.filePath(QStringLiteral("fifo.brevantor"));
    // mkfifo makes a named pipe, and opening one for reading blocks until a writer appears; it
    // must end in the "Not a regular file." reason, not a hang.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    struct Case {
        QString file;
        QString reason;
    };
    const QList<Case> cases = {
        {writeShow(QStringLiteral("undated.brevantor"), QString(), QJsonDocument(undated).toJson()),
         QStringLiteral("Not a show file: ")},
        {writeShow(QStringLiteral("bad.brevantor"), QString(), "not json"),
         QStringLiteral("Not a show file: ")},
        {fifo, QStringLiteral("Not a regular file.")},
    };
    auto view = shownView();
    QSignalSpy closed(view.get(), &WelcomeView::closeRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A fresh answerer per case presses OK on the one failure dialog. Its recorded text splits
        // at '|' into the heading with the path and the reason.
        ModalAnswerer answers({QStringLiteral("OK")});
        view->openChosenFile(QUrl::fromLocalFile(c.file));
        waitForOpen(*view);
        ASSERT_EQ(answers.seenTexts().size(), 1);
        const QStringList message = answers.seenTexts().first().split(QLatin1Char('|'));
        EXPECT_EQ(message.value(0), QStringLiteral("Openen mislukt: ") + c.file);
        EXPECT_TRUE(message.value(1).startsWith(c.reason)) << message.value(1).toStdString();
        EXPECT_EQ(closed.count(), 0);
        // Each failed open leaves the show from before in the model.
        EXPECT_EQ(model.showName(), QStringLiteral("Before"));
    }
    view->openChosenFile(
        QUrl::fromLocalFile(writeShow(QStringLiteral("good.brevantor"), QStringLiteral("Good"))));
    waitForOpen(*view);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(model.showName(), QStringLiteral("Good"));
}

TEST_F(WelcomeViewTest, AShowFileIsReadWhileTheWindowGoesOnAndOneOpenRunsAtATime)
{
    // A cue title of 8 MB from a file: decoding it takes a while, during which the event loop turns; a second
    // open asked for meanwhile does nothing, so it cannot put its show over the first.
    model.setShowName(QStringLiteral("Before"));
    ShowFile large;
    large.showName = QStringLiteral("Large");
    Cue cue;
    cue.title = QString(8'000'000, QLatin1Char('w'));
    large.cues = {cue};
    const QString largeFile = writeShow(QStringLiteral("large.brevantor"), QString(), large.toJson(false));
    const QString smallFile = writeShow(QStringLiteral("small.brevantor"), QStringLiteral("Small"));
    auto view = shownView();
    QSignalSpy closed(view.get(), &WelcomeView::closeRequested);
    {
        // With the reader held, a file read there waits; one read on the GUI thread would be in by now.
        const PoolHold reader(&documents.documents().reader());
        view->openChosenFile(QUrl::fromLocalFile(largeFile));
        EXPECT_FALSE(view->isEnabled());
        // A second open while the first is still in progress; it must be dropped, so only the
        // large show can arrive.
        view->openChosenFile(QUrl::fromLocalFile(smallFile));
        ASSERT_TRUE(runGuiThreadHandOvers());
        EXPECT_EQ(model.showName(), QStringLiteral("Before")) << "the file was read on the GUI thread";
        EXPECT_FALSE(view->isEnabled());
    }
    // Leaving the block releases the reader so the first open can finish. One close and the name
    // Large, not Small, show that the second open was dropped.
    waitForOpen(*view);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(model.showName(), QStringLiteral("Large"));
    // The whole title of 8,000,000 characters survives the read.
    EXPECT_EQ(model.cues().value(0).title.size(), 8'000'000);
}

TEST_F(WelcomeViewTest, TheOpenFailureQuotesMarkupFromTheFileLiterally)
{
    // The reader's reason quotes the cue id it could not read; the alert shows it as it stands in the file.
    auto view = shownView();
    // Each markup id is written as the first cue's id. renderedTexts are the texts as the dialog
    // displays them, so the id must appear between quotes exactly as written.
    const MarkupTexts markup;
    for (const QString &id : markup.all()) {
        SCOPED_TRACE(id.toStdString());
        const QString path =
            writeShowWith(QStringLiteral("markup.brevantor"), Holder::firstCue, QStringLiteral("id"), id);
        ModalAnswerer answers({QStringLiteral("OK")});
        view->openChosenFile(QUrl::fromLocalFile(path));
        waitForOpen(*view);
        ASSERT_EQ(answers.renderedTexts().size(), 1);
        const QString reason = answers.renderedTexts().first().section(QLatin1Char('|'), 1);
        EXPECT_TRUE(reason.contains(QLatin1Char('"') + id + QLatin1Char('"'))) << reason.toStdString();
    }
}

TEST_F(WelcomeViewTest, TheOpenFailureAndTheLogQuoteAShortExcerptOfALongValue)
{
    // A value of 200,000 characters that is no UUID or date: the alert and the log quote its start alone.
    const QString longText = QStringLiteral("START") + QString(200000, QLatin1Char('7'));
    // Expected quote: the first 80 characters and an ellipsis, inside double quotes. For this
    // value that is START followed by 75 sevens.
    const QString excerpt = QLatin1Char('"') + longText.left(80) + QChar(0x2026) + QLatin1Char('"');
    auto view = shownView();
    // Checked once with the long value as the first cue's id and once as the show's creation date.
    const std::pair<Holder, QString> members[] = {{Holder::firstCue, QStringLiteral("id")},
                                                  {Holder::show, QStringLiteral("createdAt")}};
    for (const auto &[holder, member] : members) {
        SCOPED_TRACE(member.toStdString());
        const QString path = writeShowWith(QStringLiteral("long.brevantor"), holder, member, longText);
        const StdoutCapture log;
        ModalAnswerer answers({QStringLiteral("OK")});
        view->openChosenFile(QUrl::fromLocalFile(path));
        waitForOpen(*view);
        ASSERT_EQ(answers.renderedTexts().size(), 1);
        const QString reason = answers.renderedTexts().first().section(QLatin1Char('|'), 1);
        EXPECT_TRUE(reason.contains(excerpt)) << reason.left(300).toStdString();
        // The caps of 400 and 1000 characters prove the 200,000-character value was quoted neither
        // whole in the dialog nor in the log.
        EXPECT_LT(reason.size(), 400);
        EXPECT_TRUE(log.text().contains(excerpt)) << log.text().left(300).toStdString();
        EXPECT_LT(log.text().size(), 1000);
    }
}

TEST_F(WelcomeViewTest, AnUnreadableAutosaveKeepsTheStartScreenWithAMessage)
{
    QFile autosave(documents.autosavePath());
    ASSERT_TRUE(autosave.open(QIODevice::WriteOnly));
    // Cut-off JSON: restoring must fail, leave the model as it was, and keep the screen with a
    // message.
    autosave.write("{ truncated");
    autosave.close();
    model.setShowName(QStringLiteral("Before"));
    auto view = shownView();
    QSignalSpy closed(view.get(), &WelcomeView::closeRequested);
    view->restoreCard()->click();
    waitForOpen(*view);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(view->message().isEmpty());
    EXPECT_EQ(model.showName(), QStringLiteral("Before"));
}

TEST_F(WelcomeViewTest, RestoringTheAutosaveLeavesTheShowWithoutAFile)
{
    QFile autosave(documents.autosavePath());
    ASSERT_TRUE(autosave.open(QIODevice::WriteOnly));
    ShowFile show;
    show.showName = QStringLiteral("Restored");
    autosave.write(show.toJson(false));
    autosave.close();
    auto view = shownView();
    QSignalSpy closed(view.get(), &WelcomeView::closeRequested);
    view->restoreCard()->click();
    waitForOpen(*view);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(model.showName(), QStringLiteral("Restored"));
    // No project path comes from the autosave's location, so the restored show has no file of its
    // own.
    EXPECT_FALSE(model.currentProjectPath()) << "saving a restored show asks for a file";
}

TEST(DutchRelativeDateTest, AbbreviatedDutchUnits)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 40));
    struct Case {
        qint64 secondsAgo;
        const char *expected;
    };
    // Each case subtracts secondsAgo from now. Two hours and 59 seconds reads as 2 uur, a whole
    // count of hours; one day takes the singular dag and three the plural dagen. A negative value
    // lies in the future, so -120 reads as over 2 min.
    for (const Case &c : {Case{0, "nu"}, Case{12, "12 sec. geleden"}, Case{5 * 60, "5 min. geleden"},
                          Case{2 * 3600 + 59, "2 uur geleden"}, Case{86400, "1 dag geleden"},
                          Case{3 * 86400, "3 dagen geleden"}, Case{-120, "over 2 min."}})
        EXPECT_EQ(DutchRelativeDate::format(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.expected));
    EXPECT_EQ(DutchRelativeDate::shortDateTime(now), QStringLiteral("14-12-2026 09:40"));
    // Recent-project dates are kept in UTC and read in local time, in winter and in summer.
    EXPECT_EQ(DutchRelativeDate::shortDateTime(QDateTime(QDate(2026, 12, 14), QTime(8, 40), Qt::UTC)),
              QStringLiteral("14-12-2026 09:40"));
    EXPECT_EQ(DutchRelativeDate::shortDateTime(QDateTime(QDate(2026, 6, 30), QTime(22, 5), Qt::UTC)),
              QStringLiteral("01-07-2026 00:05"));
}
