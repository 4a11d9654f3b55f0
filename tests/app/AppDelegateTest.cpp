/*
 * Tests the quit path of AppDelegate: applicationShouldTerminate asks in a modal dialog whether to
 * quit, offers a save when the shared AppActions reports unsaved changes, and returns terminateNow
 * or cancel. Each test gives a ModalAnswerer the button titles to press in order and reads back
 * the title|text and button titles of each dialog it saw, then compares the reply, those dialogs
 * and the show's saved state. AppActions is shared, so tests that loop over cases call
 * resetForTesting and drop the window between rounds, keeping one case's slots and show out of the
 * next.
 */
#include "ModalAnswerer.h"
#include "ShellFixture.h"

#include "app/AppDelegate.h"
#include "app/DocumentOperations.h"
#include "engine/CueListViewModel.h"
#include "model/ShowFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <unistd.h>

class AppDelegateTest : public ShellFixture {
protected:
    // Builds a fresh delegate on the shared actions and language each time, and asks it about the
    // fixture's window.
    AppDelegate::TerminateReply askToQuit(ModalAnswerer &answers)
    {
        AppDelegate delegate(AppActions::shared(), AppLanguage::shared());
        return delegate.applicationShouldTerminate(window.get());
    }
};

TEST_F(AppDelegateTest, LaunchAlwaysStoresFalseForRestoredWindows)
{
    AppDelegate delegate(AppActions::shared(), AppLanguage::shared());
    // The value is set to true first, so the test sees launch overwrite it rather than just find
    // it missing.
    settings.settings()->setValue(QStringLiteral("NSQuitAlwaysKeepsWindows"), true);
    delegate.applicationDidFinishLaunching(*settings.settings());
    EXPECT_EQ(settings.settings()->value(QStringLiteral("NSQuitAlwaysKeepsWindows")), QVariant(false));
}

TEST_F(AppDelegateTest, PlainConfirmationWhenNothingIsUnsaved)
{
    using Reply = AppDelegate::TerminateReply;
    struct Case {
        const char *name;
        std::optional<bool> unsaved; // none: the query is not installed
        QString button;
        Reply expected;
    };
    // No query and a query answering false both count as nothing unsaved, so either way the
    // two-button question appears and quickSave is never called.
    const Case cases[] = {
        {"no query, quit", std::nullopt, QStringLiteral("Afsluiten"), Reply::terminateNow},
        {"no query, cancel", std::nullopt, QStringLiteral("Annuleer"), Reply::cancel},
        {"saved, quit", false, QStringLiteral("Afsluiten"), Reply::terminateNow},
        {"saved, cancel", false, QStringLiteral("Annuleer"), Reply::cancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before storing, so the no-query cases really start with an empty slot after a case
        // that installed one.
        AppActions::shared().resetForTesting();
        if (c.unsaved)
            AppActions::shared().store(&AppActions::hasUnsavedChanges, [v = *c.unsaved] { return v; });
        int saves = 0;
        // The counter is captured by reference; any save would raise it, and the check below wants
        // 0.
        AppActions::shared().store(&AppActions::quickSave, [&] { return ++saves > 0; });
        ModalAnswerer answers({c.button});
        EXPECT_EQ(askToQuit(answers), c.expected);
        // Exactly one dialog: no save offer follows the plain question.
        ASSERT_EQ(answers.seenTexts().size(), 1);
        EXPECT_EQ(
            answers.seenTexts().first(),
            QStringLiteral("Lumastage afsluiten?|Weet u het zeker? Alle vensters inclusief de timer worden "
                           "gesloten."));
        EXPECT_EQ(answers.seenButtons().first(),
                  (QStringList{QStringLiteral("Afsluiten"), QStringLiteral("Annuleer")}));
        EXPECT_EQ(saves, 0);
    }
}

TEST_F(AppDelegateTest, UnsavedChangesOfferToSaveFirst)
{
    using Reply = AppDelegate::TerminateReply;
    struct Case {
        const char *name;
        QString button;
        Reply expected;
        bool written;
    };
    const Case cases[] = {
        {"save and quit", QStringLiteral("Opslaan & Afsluiten"), Reply::terminateNow, true},
        {"don't save", QStringLiteral("Niet Opslaan"), Reply::terminateNow, false},
        {"cancel", QStringLiteral("Annuleer"), Reply::cancel, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContentView &view = mainWindow();
        QTemporaryDir folder;
        // A path inside a temporary folder gives the save a writable target that disappears with
        // the folder.
        const QString path = folder.filePath(QStringLiteral("show.brevantor"));
        view.viewModel()->setCurrentProjectPath(QUrl::fromLocalFile(path));
        // Renaming the show marks it unsaved, which the assert below requires before the question
        // is asked.
        view.viewModel()->setShowName(QStringLiteral("Unsaved Show"));
        ASSERT_TRUE(view.viewModel()->hasUnsavedChanges());

        ModalAnswerer answers({c.button});
        EXPECT_EQ(askToQuit(answers), c.expected);
        ASSERT_EQ(answers.seenTexts().size(), 1);
        EXPECT_EQ(answers.seenTexts().first(),
                  QStringLiteral(
                      "Onopgeslagen wijzigingen|Je hebt onopgeslagen wijzigingen. Wil je de show opslaan "
                      "voordat je afsluit?"));
        EXPECT_EQ(answers.seenButtons().first(),
                  (QStringList{QStringLiteral("Opslaan & Afsluiten"), QStringLiteral("Niet Opslaan"),
                               QStringLiteral("Annuleer")}));
        // Only Save & Quit writes the file and clears the unsaved mark; Don't Save quits with the
        // edits still pending.
        EXPECT_EQ(QFile::exists(path), c.written);
        EXPECT_EQ(view.viewModel()->hasUnsavedChanges(), !c.written);
        if (c.written) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The written file is read back through ShowFile to show that the save holds the
            // edited name.
            EXPECT_EQ(ShowFile::fromJson(file.readAll())->showName, QStringLiteral("Unsaved Show"));
        }
        // Dropping the window and resetting the shared actions lets the next case build a new show
        // with empty slots.
        window.reset();
        AppActions::shared().resetForTesting();
    }
}

TEST_F(AppDelegateTest, ASaveThatFailsDoesNotQuit)
{
    ContentView &view = mainWindow();
    QTemporaryDir folder;
    // Root may write anywhere it can chmod; a folder of /proc refuses new files to root too.
    QString target = QStringLiteral("/proc/show.brevantor");
    if (geteuid() != 0) {
        // Without write permission on the folder, creating the show file fails for a non-root
        // user.
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        target = folder.filePath(QStringLiteral("show.brevantor"));
    }
    view.viewModel()->setCurrentProjectPath(QUrl::fromLocalFile(target));
    // Adding a cue gives the show unsaved changes, so the save offer appears.
    view.viewModel()->addCue();
    // The save, then its failure, then why the program stays open.
    ModalAnswerer answers(
        {QStringLiteral("Opslaan & Afsluiten"), QStringLiteral("OK"), QStringLiteral("OK")});
    EXPECT_EQ(askToQuit(answers), AppDelegate::TerminateReply::cancel);
    // The failure message is the second of the three dialogs, at index 1.
    EXPECT_EQ(answers.seenTexts().size(), 3);
    EXPECT_TRUE(answers.seenTexts().value(1).startsWith(QStringLiteral("Opslaan mislukt")))
        << answers.seenTexts().value(1).toStdString();
    // A failed save leaves both the unsaved mark and the project path as they were.
    EXPECT_TRUE(view.viewModel()->hasUnsavedChanges());
    EXPECT_EQ(view.viewModel()->currentProjectPath(), QUrl::fromLocalFile(target));
    // Write permission is restored so QTemporaryDir can remove the folder when it goes out of
    // scope.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(AppDelegateTest, ShowWithoutAFileAsksForOneAndACancelledPanelDoesNotQuit)
{
    ContentView &view = mainWindow();
    view.viewModel()->addCue();
    // No project path yet, so Save & Quit has to ask for a file first.
    ASSERT_FALSE(view.viewModel()->currentProjectPath());
    // The save panel is cancelled, then the operator is told why the program stays open.
    ModalAnswerer answers(
        {QStringLiteral("Opslaan & Afsluiten"), QStringLiteral("Cancel"), QStringLiteral("OK")});
    EXPECT_EQ(askToQuit(answers), AppDelegate::TerminateReply::cancel);
    // Three dialogs: the question, the save panel answered with Cancel, and the notice.
    EXPECT_EQ(answers.seenTexts().size(), 3);
    EXPECT_TRUE(view.viewModel()->hasUnsavedChanges());
}

TEST_F(AppDelegateTest, SaveAndQuitWithoutASaveActionQuits)
{
    // Only the unsaved query is stored; with no quickSave slot, Save & Quit still returns
    // terminateNow rather than holding the quit open.
    AppActions::shared().store(&AppActions::hasUnsavedChanges, [] { return true; });
    ModalAnswerer answers({QStringLiteral("Opslaan & Afsluiten")});
    EXPECT_EQ(askToQuit(answers), AppDelegate::TerminateReply::terminateNow);
}

TEST_F(AppDelegateTest, TextsFollowTheInterfaceLanguage)
{
    // After switching to en the same plain question comes in English.
    AppLanguage::shared().setCurrent(AppLang::en);
    ModalAnswerer plain({QStringLiteral("Cancel")});
    EXPECT_EQ(askToQuit(plain), AppDelegate::TerminateReply::cancel);
    EXPECT_EQ(
        plain.seenTexts().value(0),
        QStringLiteral("Quit Lumastage?|Are you sure? All windows including the timer will be closed."));
    // A query returning true switches to the three-button offer, whose titles are now English too.
    AppActions::shared().store(&AppActions::hasUnsavedChanges, [] { return true; });
    ModalAnswerer unsaved({QStringLiteral("Cancel")});
    EXPECT_EQ(askToQuit(unsaved), AppDelegate::TerminateReply::cancel);
    EXPECT_EQ(
        unsaved.seenButtons().value(0),
        (QStringList{QStringLiteral("Save & Quit"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
}

// Quitting while a show file is read: the question, and the save it offers, are about the show on screen, so
// the file read meanwhile waits for the answer. A cancelled quit then takes it in, after which the show is
// as a clean import leaves it; a quit ends it with the show as it was asked about.
TEST_F(AppDelegateTest, AShowReadDuringTheQuestionWaitsForTheAnswer)
{
    QTemporaryDir folder;
    const QString file = writeImportableShow(folder);
    using Reply = AppDelegate::TerminateReply;
    struct Case {
        const char *what;
        QString button;
        Reply expected;
        const char *showAfter;
    };
    // Cancel lets the held read finish and replace the name with the file's, Imported; Don't Save
    // quits, so the name stays Edited.
    const QList<Case> cases{
        {"cancel", QStringLiteral("Annuleer"), Reply::cancel, "Imported"},
        {"don't save", QStringLiteral("Niet Opslaan"), Reply::terminateNow, "Edited"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ContentView &view = mainWindow();
        CueListViewModel &model = *view.viewModel();
        // The edit makes the show unsaved, so the question is the save offer.
        model.setShowName(QStringLiteral("Edited"));
        // The read waits behind this until the question is up.
        QThreadPool &reader = dynamic_cast<DocumentOperations &>(view.documents()).documents().reader();
        // The semaphore starts at zero, so the task queued on the reader blocks until the answerer
        // releases it, for at most 60 seconds.
        const auto gate = std::make_shared<QSemaphore>();
        reader.start([gate] { gate->tryAcquire(1, 60000); });
        importThroughThePanel(file);

        QStringList asked;
        QString showDuringQuestion;
        QTimer answerer;
        // The timer polls every 5 ms because the question runs its own event loop inside
        // applicationShouldTerminate, and timer events still reach test code there.
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The asked list keeps the answer to one: once a question was handled, later ticks
            // return at once.
            if (!question || !question->isVisible() || !asked.isEmpty())
                return;
            asked.append(question->text());
            // The file is read now, and what the reader hands back reaches the window.
            gate->release();
            reader.waitForDone();
            QCoreApplication::sendPostedEvents();
            // The name is read only after posted events are delivered, so Edited here shows the
            // import was held back, not merely still in flight.
            showDuringQuestion = model.showName();
            for (QAbstractButton *button : question->buttons()) {
                if (button->text() == c.button)
                    button->click();
            }
        });
        answerer.start();
        AppDelegate delegate(AppActions::shared(), AppLanguage::shared());
        EXPECT_EQ(delegate.applicationShouldTerminate(window.get()), c.expected);
        answerer.stop();
        EXPECT_EQ(asked, QStringList{QStringLiteral("Onopgeslagen wijzigingen")});
        EXPECT_EQ(showDuringQuestion, QStringLiteral("Edited"));

        if (c.expected == Reply::cancel) {
            // After a cancel the held import applies later, so the test waits up to 60 seconds for
            // the new name.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return model.showName() == QLatin1String(c.showAfter); }, 60000));
            ModalAnswerer again({QStringLiteral("Annuleer")});
            // The next question is the plain one, because the import left the show without unsaved
            // changes.
            EXPECT_EQ(askToQuit(again), Reply::cancel);
            EXPECT_TRUE(again.seenTexts().value(0).startsWith(QStringLiteral("Lumastage afsluiten?|")))
                << again.seenTexts().value(0).toStdString();
        } else {
            // After a quit one round of events runs, and the name must still be the edited one
            // with edits pending, so the held import never applied.
            QCoreApplication::processEvents();
            EXPECT_EQ(model.showName(), QLatin1String(c.showAfter));
            EXPECT_TRUE(model.hasUnsavedChanges());
        }
        window.reset();
        AppActions::shared().resetForTesting();
    }
}
