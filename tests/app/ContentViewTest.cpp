#include "ModalAnswerer.h"
#include "ShellFixture.h"

#include "app/DocumentOperations.h"
#include "app/LanguagePickerView.h"
#include "app/MainToolbar.h"
#include "app/WelcomeView.h"
#include "app/WindowNotices.h"
#include "engine/CueListViewModel.h"
#include "model/ShowFile.h"
#include "remote/WebDashboardServer.h"
#include "support/BareSessionBus.h"
#include "sync/MediaSyncManager.h"
#include "views/cuelist/ChannelControlView.h"
#include "views/cuelist/LoopingMediaView.h"
#include "views/cuelist/ShowOverviewView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class ContentViewTest : public ShellFixture {
protected:
    // A show file named Imported, in a folder of the test's own.
    QString importableShow() { return writeImportableShow(scratch); }

    QTemporaryDir scratch;
};

TEST_F(ContentViewTest, StageFollowsTheStoredFirstRunFlags)
{
    struct Case {
        std::optional<bool> hasChosenLanguage;
        ContentView::Stage expected;
    };
    for (const Case &c :
         {Case{std::nullopt, ContentView::Stage::languagePicker},
          Case{false, ContentView::Stage::languagePicker}, Case{true, ContentView::Stage::welcome}}) {
        settings.settings()->remove(QStringLiteral("hasChosenLanguage"));
        if (c.hasChosenLanguage)
            settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), *c.hasChosenLanguage);
        ContentView &view = makeWindow();
        EXPECT_EQ(view.stage(), c.expected);
        window.reset();
    }
}

TEST_F(ContentViewTest, LeadsFromLanguageThroughStartScreenToMainContentAndInstallsActionsThere)
{
    ContentView &view = makeWindow();
    view.show();
    ASSERT_EQ(view.stage(), ContentView::Stage::languagePicker);
    EXPECT_FALSE(AppActions::shared().quickSave);

    view.languagePicker()->continueButton()->click();
    ASSERT_EQ(view.stage(), ContentView::Stage::welcome);
    EXPECT_FALSE(AppActions::shared().quickSave) << "no action before the main content is shown";
    EXPECT_EQ(web->loadCount, 0);

    view.welcomeView()->newProjectCard()->click();
    EXPECT_EQ(view.stage(), ContentView::Stage::main);
    EXPECT_EQ(web->loadCount, 1);
    AppActions &actions = AppActions::shared();
    for (bool present :
         {bool(actions.quickSave), bool(actions.hasUnsavedChanges), bool(actions.exportShow),
          bool(actions.importShow), bool(actions.exportCallsheet), bool(actions.exportDraaiboek),
          bool(actions.importDraaiboek), bool(actions.webDashboard), bool(actions.scheduledStart),
          bool(actions.serverSettings), bool(actions.addCue), bool(actions.verifyAllMedia),
          bool(actions.showOnboarding), bool(actions.importDraaiboekFromServer),
          bool(actions.pushDraaiboekToServer)})
        EXPECT_TRUE(present);
}

TEST_F(ContentViewTest, TourOpensAfterTheStartScreenOnlyWhileNotSeen)
{
    for (bool seen : {false, true}) {
        settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
        settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), seen);
        ContentView &view = makeWindow();
        view.show();
        emitNewProject(view);
        EXPECT_EQ(view.showingOnboarding(), !seen) << "seen=" << seen;
        window.reset();
    }
}

TEST_F(ContentViewTest, StartScreenHoldsTheAutosaveUntilItCloses)
{
    struct HoldRecorder : ShellDocuments {
        int releases = 0;
        void newShow() override {}
        void openShow(const QUrl &, OpenDone done) override { done(false, {}); }
        void restoreAutosave(OpenDone done) override { done(false, {}); }
        QString autosavePath() const override { return QStringLiteral("/nonexistent/autosave.brevantor"); }
        std::optional<QDateTime> autosaveDate() const override { return std::nullopt; }
        QList<RecentProject> loadRecentProjects() const override { return {}; }
        void addRecentProject(const QString &, const QUrl &) override {}
        bool quickSave(QWidget *) override { return true; }
        void exportShowFile(QWidget *) override {}
        void importShowFile(QWidget *) override {}
        void releaseAutosaveHold() override { ++releases; }
    };
    HoldRecorder *recorder = nullptr;
    ContentView::Services services;
    services.makeDocuments = [&](CueListViewModel *) {
        auto documents = std::make_unique<HoldRecorder>();
        recorder = documents.get();
        return documents;
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    ContentView &view = makeWindow(services);
    view.show();
    EXPECT_EQ(recorder->releases, 0);
    emitNewProject(view);
    EXPECT_EQ(recorder->releases, 1);
}

// A failed autosave is told in the window once for a run of failures, with the system's reason, and the
// notice goes with the next autosave that succeeds.
TEST_F(ContentViewTest, AFailedAutosaveIsShownOncePerRunOfFailures)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A file where the autosave's folder should be: the folder cannot be made, so no write can succeed.
    const QString blocker = scratch.filePath(QStringLiteral("Brevantor"));
    QFile blockerFile(blocker);
    ASSERT_TRUE(blockerFile.open(QIODevice::WriteOnly));
    blockerFile.close();
    DocumentOperations *operations = nullptr;
    ContentView::Services services;
    services.makeDocuments = [&](CueListViewModel *model) {
        auto documents = std::make_unique<DocumentOperations>(
            model, settings.settings(), blocker + QStringLiteral("/autosave.brevantor"));
        operations = documents.get();
        return documents;
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    ContentView &view = makeWindow(services);
    view.show();
    emitNewProject(view);
    EXPECT_TRUE(view.notices()->texts().isEmpty());
    EXPECT_FALSE(view.notices()->isVisible());

    operations->documents().autosave();
    operations->documents().waitForAutosave();
    ASSERT_EQ(view.notices()->texts().size(), 1);
    const QString notice = view.notices()->texts().first();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Autosave mislukt: "))) << notice.toStdString();
    EXPECT_GT(notice.size(), QStringLiteral("Autosave mislukt: ").size()) << "the reason is given";
    EXPECT_TRUE(view.notices()->isVisible());

    operations->documents().autosave();
    operations->documents().waitForAutosave();
    EXPECT_EQ(view.notices()->texts(), QStringList{notice}) << "one notice for the whole run of failures";

    ASSERT_TRUE(QFile::remove(blocker));
    operations->documents().autosave();
    operations->documents().waitForAutosave();
    EXPECT_TRUE(QFile::exists(blocker + QStringLiteral("/autosave.brevantor")));
    EXPECT_TRUE(view.notices()->texts().isEmpty());
    EXPECT_FALSE(view.notices()->isVisible());

    // A new run of failures is told again.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    ASSERT_TRUE(blockerFile.open(QIODevice::WriteOnly));
    blockerFile.close();
    operations->documents().autosave();
    operations->documents().waitForAutosave();
    EXPECT_EQ(view.notices()->texts().size(), 1);
}

TEST_F(ContentViewTest, ATabShownAgainStartsAfresh)
{
    ContentView &view = mainWindow();
    QPointer<QWidget> first = view.tabContent();
    view.setSelectedTab(ContentView::MainTab::channelControl);
    QPointer<QWidget> channel = view.tabContent();
    EXPECT_NE(qobject_cast<ChannelControlView *>(channel), nullptr);
    view.setSelectedTab(ContentView::MainTab::looping);
    EXPECT_NE(qobject_cast<LoopingMediaView *>(view.tabContent()), nullptr);
    view.setSelectedTab(ContentView::MainTab::showOverzicht);
    QApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(channel.isNull());
    EXPECT_NE(view.tabContent(), nullptr);
    EXPECT_EQ(view.selectedTab(), ContentView::MainTab::showOverzicht);
}

// A style sheet on a container restyles every widget inside it: none stands above the show overview, whose
// list must stay cheap at thousands of cues.
TEST_F(ContentViewTest, NoStyleSheetAboveTheShowOverview)
{
    ContentView &view = mainWindow();
    auto *overview = view.findChild<ShowOverviewView *>();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    for (QWidget *w = overview; w; w = w->parentWidget())
        EXPECT_TRUE(w->styleSheet().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
}

TEST_F(ContentViewTest, InstalledActionsReachTheWindowsState)
{
    ContentView &view = mainWindow();
    AppActions &actions = AppActions::shared();

    actions.webDashboard();
    EXPECT_TRUE(web->isRunning());
    EXPECT_TRUE(actions.webDashboardIsRunning());
    actions.webDashboard();
    EXPECT_FALSE(web->isRunning());
    EXPECT_FALSE(actions.webDashboardIsRunning());

    actions.scheduledStart();
    EXPECT_TRUE(view.showingSchedulePopover());
    actions.scheduledStart();
    EXPECT_FALSE(view.showingSchedulePopover());

    actions.serverSettings();
    EXPECT_TRUE(view.showingServerSettings());

    actions.timerWindow();
    actions.timerWindow();
    int timers = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        timers += widget->isVisible() && widget->windowTitle() == QStringLiteral("Timer");
    EXPECT_EQ(timers, 1) << "shown again, not opened twice";

    const qsizetype before = view.viewModel()->cues().size();
    actions.addCue();
    EXPECT_EQ(view.viewModel()->cues().size(), before + 1);
    EXPECT_TRUE(actions.hasUnsavedChanges());

    window.reset();
    EXPECT_FALSE(actions.hasUnsavedChanges()) << "the model is gone";
    actions.addCue();
    actions.webDashboard();
}

TEST_F(ContentViewTest, RundownExchangeWithoutServerAddressSaysSo)
{
    mainWindow();
    QPointer<QWidget> alert;
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                alert = box;
        }
    });
    AppActions::shared().importDraaiboekFromServer();
    QApplication::processEvents();
    ASSERT_FALSE(alert.isNull());
    auto *box = qobject_cast<QMessageBox *>(alert.data());
    EXPECT_EQ(box->text(), QStringLiteral("Synchronisatie mislukt"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Stel eerst een Server URL in bij Cloud Push instellingen."));
    box->close();
}

TEST_F(ContentViewTest, EditingTheCueAlreadyHandedOverDoesNothing)
{
    std::vector<QString> shown;
    std::function<void()> dismiss;
    ContentView::Services services;
    services.showCueEditor = [&](const Cue &cue, CueListViewModel *, MediaSyncManager *,
                                 std::function<void()> onDismiss) {
        shown.push_back(cue.title);
        dismiss = std::move(onDismiss);
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    ContentView &view = makeWindow(services);
    emitNewProject(view);
    view.viewModel()->addCue();
    const Cue cue = view.viewModel()->cues().first();
    view.editCueAction(cue);
    view.editCueAction(cue);
    EXPECT_EQ(shown.size(), 1u);
    dismiss();
    EXPECT_FALSE(view.editingCue());
    view.editCueAction(cue);
    EXPECT_EQ(shown.size(), 2u);

    Cue stranger;
    view.editCueAction(stranger);
    EXPECT_EQ(shown.size(), 2u) << "a cue that is not in the show opens nothing";
}

TEST_F(ContentViewTest, ToolbarOpensTheMediaSyncSheetAndTogglesTheCloudPopover)
{
    ContentView &view = mainWindow();
    view.show();
    auto *toolbar = view.findChild<MainToolbar *>();
    ASSERT_NE(toolbar, nullptr);

    toolbar->mediaSyncButton()->click();
    EXPECT_TRUE(view.showingMediaSync());
    auto *sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    EXPECT_FALSE(view.showingMediaSync()) << "closing the sheet clears the flag";

    toolbar->cloudButton()->click();
    EXPECT_TRUE(view.showingCloudPushPopover());
    QWidget *popover = QApplication::activePopupWidget();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    toolbar->cloudButton()->click();
    EXPECT_FALSE(view.showingCloudPushPopover());
    EXPECT_FALSE(popover->isVisible());

    toolbar->cloudButton()->click();
    popover->close(); // dismissed by a click elsewhere
    EXPECT_FALSE(view.showingCloudPushPopover()) << "the next click opens it again";
}

// The cloud popover hangs above its button: a line that comes in while it is open (the push's status after a
// start) makes it grow at its top edge, never down over the button it was opened from.
TEST_F(ContentViewTest, TheCloudPopoverGrowsUpwardAndLeavesItsButtonFree)
{
    ContentView::Services services;
    services.makeWebServer = [this](CueListViewModel *, QObject *parent) {
        return new DashboardServerControl(settings.settings(), &clock, parent);
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    ContentView &view = makeWindow(services);
    view.resize(1280, 800);
    view.show();
    view.documents().newShow();
    emitNewProject(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    WebDashboardServer *server = view.findChild<DashboardServerControl *>()->dashboardServer();
    ASSERT_NE(server, nullptr);
    // Nothing listens there: the push starts, and says so, without reaching anything.
    server->setCloudPushURL(QStringLiteral("http://127.0.0.1:9/dashboard"));

    QAbstractButton *cloudButton = view.findChild<MainToolbar *>()->cloudButton();
    cloudButton->click();
    QWidget *popover = QApplication::activePopupWidget();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    const int buttonTop = cloudButton->mapToGlobal(QPoint(0, 0)).y();
    const QRect before = popover->geometry();
    EXPECT_EQ(before.bottom() + 1, buttonTop);

    QPushButton *start = nullptr;
    for (QPushButton *button : popover->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Start Cloud Push"))
            start = button;
    ASSERT_NE(start, nullptr);
    start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->height() > before.height(); }, 5000))
        << "the status line shows under the fields";
    // Whatever the layout settles on afterwards.
    QTest::qWait(200);
    EXPECT_EQ(popover->geometry().bottom() + 1, buttonTop)
        << popover->geometry().top() << " was " << before.top();
    EXPECT_LT(popover->geometry().top(), before.top());
    server->stopCloudPush();
}

// On a session where no keychain answers, reading the cloud secret (when the main content first shows) and a
// share's password (before a login) holds nothing up: the window has its answer only later, GO and the tick
// work meanwhile, and the window says once that the keychain does not answer.
TEST_F(ContentViewTest, AKeychainThatDoesNotAnswerHoldsNothingUpAndIsToldOnce)
{
    if (!BareSessionBus::isChild()) {
        const BareSessionBus::ChildRun run =
            BareSessionBus::runChild(QStringLiteral("ContentViewTest.AKeychainThatDoesNotAnswer*"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test.")) << run.output.toStdString();
        return;
    }
    ContentView::Services services;
    services.makeWebServer = [this](CueListViewModel *, QObject *parent) {
        return new DashboardServerControl(settings.settings(), &clock, parent);
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    // An old secret still in the settings: it is to move into the keychain first.
    settings.settings()->setValue(QStringLiteral("cloudPushSecret"), QStringLiteral("geheim"));
    ContentView &view = makeWindow(services);
    view.show();
    view.documents().newShow();
    emitNewProject(view);
    EXPECT_TRUE(view.notices()->texts().isEmpty()) << "the keychain is asked without waiting for it";

    CueListViewModel *model = view.viewModel();
    Cue cue;
    cue.title = QStringLiteral("Opening");
    cue.cueType = CueType::talk;
    cue.duration = 60;
    model->setCues({cue});
    model->go();
    EXPECT_EQ(model->currentCueIndex(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->elapsedTime() > 0; }, 10000));

    const QString notice =
        QStringLiteral("Sleutelhanger reageert niet: wachtwoorden worden niet gelezen of bewaard.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.notices()->texts().isEmpty(); }, 30000));
    EXPECT_EQ(view.notices()->texts(), QStringList{notice});
    EXPECT_EQ(settings.settings()->value(QStringLiteral("cloudPushSecret")).toString(),
              QStringLiteral("geheim"))
        << "a secret that could not move stays where it was";

    // A login to a share reads its password on the sync worker; the keychain's silence is not told twice.
    Device device;
    device.name = QStringLiteral("Server");
    device.deviceType = DeviceType::casparCG;
    device.smbSharePath = QStringLiteral("smb://127.0.0.1:1/media");
    bool mountAnswered = false;
    view.mediaSyncManager()->mountShare(
        device, [&](const std::optional<QUrl> &, const std::optional<SyncError> &) { mountAnswered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return mountAnswered; }, 60000));
    EXPECT_EQ(view.notices()->texts(), QStringList{notice});
}

// An import reads its file while the show goes on: an edit made meanwhile brings the unsaved-changes question
// before the imported show replaces the edited one. Keeping the show keeps the edit and its unsaved mark, and
// is what Space and Escape, meant for GO and STOP, do there.
TEST_F(ContentViewTest, AnEditDuringAnImportIsAskedAboutBeforeTheShowIsReplaced)
{
    const QString file = importableShow();
    ContentView &view = mainWindow();
    CueListViewModel &model = *view.viewModel();
    const auto click = [](const char *button) {
        return [button](QMessageBox &question) {
            for (QAbstractButton *each : question.buttons()) {
                if (each->text() == QString::fromUtf8(button))
                    each->click();
            }
        };
    };
    const auto press = [](Qt::Key key) {
        return [key](QMessageBox &question) {
            // As a window manager does for a new dialog; the off-screen platform activates nothing itself.
            QApplication::setActiveWindow(&question);
            QWidget *keyboard = QApplication::focusWidget();
            ASSERT_TRUE(keyboard && question.isAncestorOf(keyboard));
            QTest::keyClick(keyboard, key);
        };
    };
    struct Case {
        const char *what;
        std::function<void(QMessageBox &)> answer;
        const char *showName;
        bool unsaved;
    };
    const QList<Case> cases{
        {"keep", click("Show Behouden"), "Renamed during the read", true},
        {"Space", press(Qt::Key_Space), "Renamed during the read", true},
        {"Escape", press(Qt::Key_Escape), "Renamed during the read", true},
        {"import", click("Importeren"), "Imported", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model.setShowName(QStringLiteral("Before"));
        model.setHasUnsavedChanges(false);
        importThroughThePanel(file);
        // The read's outcome comes from the event loop: this rename is made while the file is read.
        model.setShowName(QStringLiteral("Renamed during the read"));
        QStringList asked;
        QTimer answerer;
        answerer.setInterval(5);
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            if (!asked.isEmpty()) {
                // Still there after its answer: closed here, so that the test goes on to say so.
                asked.append(QStringLiteral("(not answered by that)"));
                question->done(QDialog::Rejected);
                return;
            }
            asked.append(question->text());
            c.answer(*question);
        });
        answerer.start();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }, 10000))
            << "nothing was asked, or the question stayed";
        EXPECT_EQ(asked, QStringList{QStringLiteral("Onopgeslagen wijzigingen")});
        EXPECT_EQ(model.showName(), QString::fromLatin1(c.showName));
        EXPECT_EQ(model.hasUnsavedChanges(), c.unsaved);
    }
}

// The question about edits made during an import is open when its window or the document operations go: the
// box goes once, with them, and the import ends keeping the show, as an unanswered question must.
TEST_F(ContentViewTest, TheQuestionAboutEditsGoesWithItsWindowOrItsOperations)
{
    const QString file = importableShow();
    for (const bool windowGoes : {true, false}) {
        SCOPED_TRACE(windowGoes ? "the window goes" : "the operations go");
        auto parent = std::make_unique<QWidget>();
        parent->show();
        CueListViewModel model(settings.settings(), &clock);
        QTemporaryDir data;
        auto operations = std::make_unique<DocumentOperations>(
            &model, settings.settings(), data.filePath(QStringLiteral("autosave.brevantor")));
        model.setShowName(QStringLiteral("Before"));
        model.setHasUnsavedChanges(false);
        importThroughThePanel(file, [&] { operations->importShowFile(parent.get()); });
        model.setShowName(QStringLiteral("Renamed during the read"));

        QPointer<QMessageBox> seen;
        bool stayed = false;
        QTimer goer;
        goer.setInterval(5);
        QObject::connect(&goer, &QTimer::timeout, [&] {
            auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            if (seen) {
                // Still there after what should have taken it: closed here, so that the test goes on.
                stayed = true;
                question->reject();
                return;
            }
            seen = question;
            if (windowGoes)
                parent.reset();
            else
                operations.reset();
        });
        goer.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !parent || !operations; }, 60000)) << "nothing was asked";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen; }, 60000)) << "the question stayed";
        goer.stop();
        EXPECT_FALSE(stayed);
        EXPECT_EQ(model.showName(), QStringLiteral("Renamed during the read"));
        EXPECT_TRUE(model.hasUnsavedChanges());
    }
}

// The window closes (at the program's end, say) while a show file is read: the read is told that the show
// closed, and nothing is shown or asked about it on the way out, where a message would hold up the quit.
TEST_F(ContentViewTest, ClosingTheWindowDuringAReadShowsNothing)
{
    const QString file = importableShow();
    for (const bool fromStartScreen : {true, false}) {
        SCOPED_TRACE(fromStartScreen ? "opened from the start screen" : "imported");
        if (fromStartScreen) {
            settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
            ContentView &view = makeWindow();
            view.show();
            view.welcomeView()->openChosenFile(QUrl::fromLocalFile(file));
        } else {
            mainWindow();
            importThroughThePanel(file);
        }
        ModalAnswerer answers({QStringLiteral("OK")});
        window.reset();
        EXPECT_EQ(answers.seenTexts(), QStringList());
    }
}
