// The editor's window: opened for one cue by its id, brought forward rather than replaced, closed by "Done",
// Return or its close button with onDismiss run once, and its form following the show as it changes. With
// LUMASTAGE_SCREENSHOT_DIR set, the form of each cue type is written there as PNG files.
#include "EditorFixture.h"
#include "views/editor/CueTypeSection.h"
#include "views/editor/EditCueContentView.h"
#include "views/editor/EditCueWindowController.h"
#include "views/editor/TitleSection.h"
#include "views/style/ApplicationLook.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

class EditCueWindowTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        controller.onDismiss = [this] { ++dismissed; };
    }

    // Puts the cues into the show and opens the editor on the first.
    void openEditor(const QList<Cue> &cues)
    {
        model->setCues(cues);
        controller.show(cues.first(), model.get());
        ASSERT_TRUE(controller.window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    }

    QLineEdit *titleField() const
    {
        return controller.contentView()->form()->section<TitleSection>()->titleField();
    }

    // Gives the window the keyboard, with the focus on widget.
    void focus(QWidget *widget)
    {
        controller.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([widget] { return widget->hasFocus(); }));
    }

    int dismissed = 0;
    EditCueWindowController controller;
};

TEST_F(EditCueWindowTest, TheWindowTitleAndTheHeaderFollowTheCue)
{
    openEditor({makeCue(QString(), CueType::talk)});
    // What the title bar shows: Qt's own reading of the window title.
    const auto shownTitle = [this] { return controller.window()->windowHandle()->title(); };
    EXPECT_EQ(shownTitle(), QStringLiteral("Edit Cue \u2014 "));
    EXPECT_EQ(controller.contentView()->headerText(), QStringLiteral("Edit Cue \u2014 "));
    EXPECT_EQ(controller.window()->minimumSize(), QSize(560, 420));

    // Typed into the form, and changed in the show from elsewhere.
    QTest::keyClicks(titleField(), QStringLiteral("Opening"));
    EXPECT_EQ(model->cues().first().title, QStringLiteral("Opening"));
    EXPECT_EQ(controller.contentView()->headerText(), QStringLiteral("Edit Cue \u2014 Opening"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Edit Cue \u2014 Opening"));

    QList<Cue> renamed = model->cues();
    renamed.first().title = QStringLiteral("Scene [*] 2");
    model->setCues(renamed);
    EXPECT_EQ(controller.contentView()->headerText(), QStringLiteral("Edit Cue \u2014 Scene [*] 2"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Edit Cue \u2014 Scene [*] 2")) << "shown as named, mark and all";
}

TEST_F(EditCueWindowTest, DoneAndReturnCloseOnceAndReturnInAFieldCommitsInstead)
{
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    openEditor({cue});
    QPointer<QWidget> first = controller.window();
    controller.contentView()->doneButton()->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(controller.window());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(dismissed, 1);

    // Return in the title field stays with the field.
    controller.show(cue, model.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    focus(titleField());
    QTest::keyClick(titleField(), Qt::Key_Return);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(controller.isEditorVisible());

    // Outside a text input Return is "Done".
    focus(controller.contentView()->doneButton());
    QTest::keyClick(controller.contentView()->doneButton(), Qt::Key_Return);
    EXPECT_EQ(dismissed, 2);
    EXPECT_FALSE(controller.window());
    QTest::qWait(20);
    EXPECT_EQ(dismissed, 2);
}

TEST_F(EditCueWindowTest, CloseButtonDismissesOnceAfterTheCurrentTurn)
{
    const Cue cue = makeCue(QStringLiteral("A"), CueType::talk);
    openEditor({cue});
    controller.window()->close();
    EXPECT_EQ(dismissed, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed == 1; }));
    EXPECT_FALSE(controller.window());
    QTest::qWait(20);
    EXPECT_EQ(dismissed, 1);

    controller.show(cue, model.get());
    ASSERT_TRUE(controller.window());
    EXPECT_TRUE(controller.isEditorVisible());
}

TEST_F(EditCueWindowTest, ShowingAnotherCueKeepsTheOpenEditorAndAMinimisedOneIsLeftBehind)
{
    const Cue a = makeCue(QStringLiteral("A"), CueType::talk);
    const Cue b = makeCue(QStringLiteral("B"), CueType::instart);
    openEditor({a, b});
    QWidget *windowA = controller.window();
    controller.show(b, model.get());
    EXPECT_EQ(controller.window(), windowA);
    EXPECT_EQ(controller.contentView()->form()->cue().cueID(), a.id);
    EXPECT_EQ(windowA->windowTitle(), QStringLiteral("Edit Cue \u2014 A"));

    // Minimised: B gets a window of its own; A's stays, no longer the controller's.
    windowA->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isEditorVisible(); }));
    controller.show(b, model.get());
    QPointer<QWidget> windowB = controller.window();
    ASSERT_NE(windowB, windowA);
    EXPECT_EQ(controller.contentView()->form()->cue().cueID(), b.id);
    EXPECT_TRUE(windowA->isVisible());

    // Closing the left-behind window neither dismisses nor forgets B's.
    QPointer<QWidget> left(windowA);
    windowA->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !left; }));
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(controller.window(), windowB);
    EXPECT_TRUE(controller.isEditorVisible());
}

// An editor whose cue has left the show (deleted, or the show replaced by an import) has nothing to edit: it
// closes as by its own close button, and is dismissed once. A cue that only moved keeps its editor.
TEST_F(EditCueWindowTest, AnEditorWhoseCueLeavesTheShowCloses)
{
    using Change = std::function<void(CueListViewModel &, const Cue &edited)>;
    struct Case {
        const char *what;
        Change change;
        bool closes;
    };
    const QList<Case> cases{
        {"deleted", [](CueListViewModel &show, const Cue &) { show.deleteCues({0}); }, true},
        {"the show replaced",
         [](CueListViewModel &show, const Cue &) {
             show.setCues({makeCue(QStringLiteral("Imported"), CueType::talk)});
         },
         true},
        {"moved",
         [](CueListViewModel &show, const Cue &edited) {
             show.setCues({show.cues().at(1), edited});
         },
         false},
        {"renamed",
         [](CueListViewModel &show, const Cue &edited) {
             Cue renamed = edited;
             renamed.title = QStringLiteral("Renamed");
             show.setCues({renamed, show.cues().at(1)});
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dismissed = 0;
        const Cue edited = makeCue(QStringLiteral("Intro"), CueType::instart);
        openEditor({edited, makeCue(QStringLiteral("Other"), CueType::talk)});
        const QPointer<QWidget> window = controller.window();
        c.change(*model, edited);
        if (c.closes) {
            EXPECT_FALSE(window->isVisible());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }));
            EXPECT_EQ(dismissed, 1);
            EXPECT_FALSE(controller.window());
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(window && window->isVisible());
            EXPECT_EQ(dismissed, 0);
            controller.close();
        }
    }
}

// A window left behind by a minimise closes with its cue as well, and leaves the editor shown for another
// cue.
TEST_F(EditCueWindowTest, AWindowLeftBehindClosesWithItsCueAndLeavesTheShownEditor)
{
    const Cue a = makeCue(QStringLiteral("A"), CueType::talk);
    const Cue b = makeCue(QStringLiteral("B"), CueType::instart);
    openEditor({a, b});
    const QPointer<QWidget> windowA = controller.window();
    windowA->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isEditorVisible(); }));
    controller.show(b, model.get());
    const QPointer<QWidget> windowB = controller.window();
    ASSERT_NE(windowB, windowA);

    model->deleteCues({0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windowA; }));
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(controller.window(), windowB);
    EXPECT_TRUE(controller.isEditorVisible());
}

TEST_F(EditCueWindowTest, EditWithDirtyTrackingOffReplacesTheCueAndLeavesTheFlag)
{
    openEditor({makeCue(QStringLiteral("A"), CueType::talk)});
    model->setHasUnsavedChanges(false);
    model->setDirtyEnabled(false);
    QTest::keyClicks(titleField(), QStringLiteral("B"));
    EXPECT_EQ(model->cues().first().title, QStringLiteral("AB"));
    EXPECT_FALSE(model->hasUnsavedChanges());
    model->setDirtyEnabled(true);
    QTest::keyClicks(titleField(), QStringLiteral("C"));
    EXPECT_TRUE(model->hasUnsavedChanges());
}

TEST_F(EditCueWindowTest, FocusAndCursorSurviveTypingWhileTheEngineTicks)
{
    openEditor(
        {makeCue(QStringLiteral("Live"), CueType::talk), makeCue(QStringLiteral("Next"), CueType::talk)});
    model->go();
    ASSERT_TRUE(model->isRunning());
    focus(titleField());
    titleField()->setCursorPosition(2);
    for (const QChar key : QStringLiteral("abc")) {
        QTest::keyClick(titleField(), key.toLatin1());
        advanceSeconds(0.3);
    }
    EXPECT_EQ(model->cues().first().title, QStringLiteral("Liabcve"));
    EXPECT_TRUE(titleField()->hasFocus());
    EXPECT_EQ(titleField()->cursorPosition(), 5);
    // A change elsewhere in the show leaves the field as it is.
    QList<Cue> cues = model->cues();
    cues[1].title = QStringLiteral("Next 2");
    model->setCues(cues);
    EXPECT_TRUE(titleField()->hasFocus());
    EXPECT_EQ(titleField()->cursorPosition(), 5);
}

TEST_F(EditCueWindowTest, FileDropReachesTheCueByIdAfterItMoved)
{
    const Cue target = makeCue(QStringLiteral("Clip"), CueType::talk);
    openEditor(
        {target, makeCue(QStringLiteral("X"), CueType::talk), makeCue(QStringLiteral("Y"), CueType::talk)});
    model->moveCues({0}, 3);
    ASSERT_EQ(model->cues().last().id, target.id);
    EXPECT_TRUE(controller.contentView()->form()->handleVideoDrop(
        {QUrl::fromLocalFile(QStringLiteral("/media/Opening Titles.MOV"))}));
    EXPECT_EQ(model->cues().last().mediaName, QStringLiteral("Opening Titles"));
    EXPECT_TRUE(model->cues().first().mediaName.isEmpty());
}

// The editor window of each cue type as the program draws it, for a person to look at.
TEST_F(EditCueWindowTest, Screenshots)
{
    const QString dir = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "LUMASTAGE_SCREENSHOT_DIR not set";
    applyApplicationLook();
    QDir().mkpath(dir);
    Cue instart = makeCue(QStringLiteral("Opening clip"), CueType::instart, QStringLiteral("AMB"),
                          VideoEndAction::stop);
    instart.duration = 90.7;
    instart.targetDeviceID = server.id;
    instart.autoAdvance = true;
    instart.scheduledStartTime = clock.wallNow().addSecs(725);
    Cue talk = makeCue(QStringLiteral("Welkom door de presentator"), CueType::talk);
    talk.duration = 300;
    Cue countdown = makeCue(QStringLiteral("Aftellen"), CueType::countdown);
    countdown.duration = 120;
    countdown.scheduledStartTime = clock.wallNow().addSecs(-60);
    Cue playlist = makeCue(QStringLiteral("Pauze loop"), CueType::playlist);
    playlist.duration = 7500;
    Cue fetch = makeCue(QStringLiteral("Nieuwe clip"), CueType::instart, QStringLiteral("OUTRO"));
    const QList<Cue> cues{instart, talk, countdown, playlist, fetch};
    model->setCues(cues);
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue &cue = cues.at(i);
        controller.show(cue, model.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        QTest::qWait(50);
        const QString name = QStringLiteral("editor-%1-%2.png").arg(toString(cue.cueType).toLower()).arg(i);
        EXPECT_TRUE(controller.window()->grab().save(QDir(dir).filePath(name)));
        // The whole form, also what lies below the window's fold.
        EXPECT_TRUE(controller.contentView()->form()->widget()->grab().save(
            QDir(dir).filePath(QStringLiteral("form-") + name)));
        controller.close();
    }
}

} // namespace
