/*
 * Tests the sheet that puts another cue's content in place of one target cue: which cues it
 * offers, how it writes durations, and what Return, Escape, clicks and arrow keys do. The picker
 * is tied to its target's id, and the tests change the show under an open sheet (inserts, GO,
 * play, delete) to show that it follows ids rather than positions. Candidate numbers are 1-based
 * show positions: with five cues, C as target and A on air, the offer is {2, 4, 5}. Most tests
 * open the picker through the main window, as the row menu does; the first builds one straight on
 * the model.
 */
#include "ShellFixture.h"

#include "app/ReplaceCuePickerView.h"
#include "engine/CueListViewModel.h"
#include "views/cuelist/ShowOverviewView.h"
#include "views/style/ShownLine.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <limits>

// Each test builds its show with fiveCueShow before it reads the cues or opens a picker.
class ReplaceCuePickerViewTest : public ShellFixture {
protected:
    // Five cues "A" to "E", the show past the start screen.
    CueListViewModel &fiveCueShow()
    {
        ContentView &view = mainWindow();
        QList<Cue> cues;
        for (const char *title : {"A", "B", "C", "D", "E"}) {
            Cue cue;
            cue.title = QString::fromLatin1(title);
            // Every cue lasts 60 s, so only the titles tell the rows apart.
            cue.duration = 60;
            cues.append(cue);
        }
        view.viewModel()->setCues(cues);
        return *view.viewModel();
    }

    // The show's order as one string, for example "A,B,C,D,E", so an exchange is checked in one
    // comparison.
    QString titles() const
    {
        QStringList all;
        for (const Cue &cue : window->viewModel()->cues())
            all.append(cue.title);
        return all.join(QLatin1Char(','));
    }

    // Takes a 0-based position but hands the window the cue's id, so the sheet keeps its target
    // after later moves; it can return null, which is why each caller asserts on it.
    ReplaceCuePickerView *openFor(qsizetype position)
    {
        window->showReplacePicker(window->viewModel()->cues().at(position).id);
        return window->replacePicker();
    }
};

// Target 2 with cue 0 on air among five gives {2, 4, 5}; with nothing on air, 1 is offered too; a
// one-cue show and a two-cue show with the other cue on air offer nothing.
TEST_F(ReplaceCuePickerViewTest, OffersEveryCueButTheTargetAndTheOneOnAir)
{
    struct Case {
        qsizetype cueCount;
        qsizetype target;
        std::optional<qsizetype> running;
        QList<qsizetype> numbers;
    };
    CueListViewModel &model = fiveCueShow();
    for (const Case &c :
         {Case{5, 2, 0, {2, 4, 5}}, Case{5, 2, std::nullopt, {1, 2, 4, 5}}, Case{3, 1, std::nullopt, {1, 3}},
          Case{1, 0, std::nullopt, {}}, Case{2, 1, 0, {}}}) {
        QList<Cue> cues = model.cues().mid(0, c.cueCount);
        while (cues.size() < c.cueCount)
            cues.append(Cue());
        // The running cue is cleared before the list changes, so the previous case's running index
        // is not carried into the new list.
        model.setCurrentCueIndex(std::nullopt);
        model.setCues(cues);
        model.setCurrentCueIndex(c.running);
        ReplaceCuePickerView picker(&model, model.cues().at(c.target).id);
        EXPECT_EQ(picker.candidateNumbers(), c.numbers) << "target " << c.target;
        // No candidate is chosen yet, so Replace starts disabled in every case.
        EXPECT_FALSE(picker.replaceButton()->isEnabled());
        // Five blank cues again, so the next case's mid() finds enough cues to cut.
        model.setCues(QList<Cue>{Cue(), Cue(), Cue(), Cue(), Cue()});
    }
}

// Below a minute whole seconds are kept and the fraction dropped (59.9 gives "59s"); from 60 s it
// is m:ss with minutes not capped (3725 gives "62:05"); negatives stay in seconds, and NaN,
// infinity and 1e300 all give "0s".
TEST_F(ReplaceCuePickerViewTest, FormatsDurationsAsSecondsOrMinutes)
{
    struct Case {
        double seconds;
        const char *text;
    };
    for (const Case &c :
         {Case{0, "0s"}, Case{59.9, "59s"}, Case{60, "1:00"}, Case{125, "2:05"}, Case{3600, "60:00"},
          Case{3725, "62:05"}, Case{-45.5, "-45s"}, Case{std::nan(""), "0s"},
          Case{std::numeric_limits<double>::infinity(), "0s"}, Case{1e300, "0s"}})
        EXPECT_EQ(ReplaceCuePickerView::formatTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST_F(ReplaceCuePickerViewTest, ReplaceExchangesTheChosenCueWhateverMovedMeanwhile)
{
    CueListViewModel &model = fiveCueShow();
    const QUuid targetID = model.cues().at(2).id;
    ReplaceCuePickerView *picker = openFor(2);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(window->showingReplacePicker());
    EXPECT_EQ(picker->targetTitleText(), QStringLiteral("C"));

    // Nothing is chosen yet, so Return must leave the show untouched.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_EQ(titles(), QStringLiteral("A,B,C,D,E")) << "Return without a choice does nothing";

    picker->selectCandidate(4);
    ASSERT_TRUE(picker->replaceButton()->isEnabled());
    // A GO and an insert shift every position while the sheet is open.
    model.insertCue(0);
    model.go();
    ASSERT_EQ(model.currentCueIndex(), 0);
    EXPECT_EQ(picker->candidateNumbers(), (QList<qsizetype>{2, 3, 5, 6}));

    // The sheet closes itself with deleteLater, so a QPointer shows when it is actually gone.
    const QPointer<ReplaceCuePickerView> guard(picker);
    QTest::keyClick(picker, Qt::Key_Return);
    // E's content lands where C was while E itself stays, which shows the choice followed the cue
    // and not its old position.
    EXPECT_EQ(titles(), QStringLiteral("New Cue,A,B,E,D,E"));
    EXPECT_EQ(model.cues().at(3).id, targetID) << "the replaced cue keeps its own id";
    EXPECT_FALSE(window->showingReplacePicker());
    // Runs the pending deleteLater, so the guard must now be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

TEST_F(ReplaceCuePickerViewTest, RefusedOrImpossibleExchangesKeepTheSheetAndTheShow)
{
    CueListViewModel &model = fiveCueShow();
    ReplaceCuePickerView *picker = openFor(1);
    ASSERT_TRUE(picker);
    bool called = false;
    // Wraps the sheet's own callback so the test sees whether it was called and the real exchange
    // still runs.
    const auto replace = picker->onReplace;
    picker->onReplace = [&](qsizetype target, qsizetype choice) {
        called = true;
        return replace(target, choice);
    };
    picker->selectCandidate(3);

    // The target went on air meanwhile: the show refuses and the sheet says so.
    model.playCue(1);
    picker->replaceButton()->click();
    EXPECT_TRUE(called);
    EXPECT_EQ(titles(), QStringLiteral("A,B,C,D,E"));
    EXPECT_TRUE(window->showingReplacePicker());
    EXPECT_FALSE(picker->failureText().isEmpty());

    // The target deleted: it shows as gone and nothing can be replaced.
    model.stop();
    model.deleteCues({1});
    EXPECT_EQ(picker->targetTitleText(), QStringLiteral("This cue is no longer in the show"));
    EXPECT_FALSE(picker->replaceButton()->isEnabled());

    called = false;
    // Escape closes the sheet without going through onReplace.
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(called);
    EXPECT_FALSE(window->showingReplacePicker());
}

TEST_F(ReplaceCuePickerViewTest, RowMenuOffersTheReplacementOnEveryCueButTheOneOnAir)
{
    CueListViewModel &model = fiveCueShow();
    auto *overview = qobject_cast<ShowOverviewView *>(window->tabContent());
    ASSERT_TRUE(overview);
    // With cue 0 on air, its row menu must lack the entry while the other rows have it.
    model.playCue(0);
    const auto replaceAction = [&](qsizetype position) -> QAction * {
        // Each call builds a fresh menu for the cue at that position; the entry is found by its
        // visible text.
        QMenu *menu = overview->buildCueContextMenu(model.cues().at(position).id, overview);
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("Replace Cue On-The-Fly..."))
                return action;
        return nullptr;
    };
    EXPECT_FALSE(replaceAction(0));
    QAction *action = replaceAction(3);
    ASSERT_TRUE(action);
    action->trigger();
    ASSERT_TRUE(window->replacePicker());
    EXPECT_EQ(window->replacePicker()->targetTitleText(), QStringLiteral("D"));
}

// A click moves the tick to that row and an arrow key moves it one row from where it is: from D,
// Down gives E and Up twice gives A; a Down before any click is overridden by the click that
// follows.
TEST_F(ReplaceCuePickerViewTest, ClicksAndKeysMoveTheOneTickThatReturnExchanges)
{
    // Candidates for position 3 ("C") are A, B, D and E; a step names a row to click or an arrow key.
    struct Step {
        const char *click = nullptr;
        Qt::Key key = Qt::Key_unknown;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        const char *ticked;
        const char *show;
    };
    CueListViewModel &model = fiveCueShow();
    const QList<Cue> original = model.cues();
    for (const Case &c : {
             Case{"click D, down", {{"D"}, {nullptr, Qt::Key_Down}}, "E", "A,B,E,D,E"},
             Case{"click D, up", {{"D"}, {nullptr, Qt::Key_Up}}, "B", "A,B,B,D,E"},
             Case{"click D, up, up", {{"D"}, {nullptr, Qt::Key_Up}, {nullptr, Qt::Key_Up}}, "A", "A,B,A,D,E"},
             Case{"click A, click E, up", {{"A"}, {"E"}, {nullptr, Qt::Key_Up}}, "D", "A,B,D,D,E"},
             Case{"down, click B", {{nullptr, Qt::Key_Down}, {"B"}}, "B", "A,B,B,D,E"},
         }) {
        SCOPED_TRACE(c.name);
        // The previous case's Return changed the show, so each case starts from the original five
        // cues.
        model.setCues(original);
        ReplaceCuePickerView *picker = openFor(2);
        ASSERT_TRUE(picker);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        auto *list = picker->findChild<QListWidget *>(QStringLiteral("candidates"));
        ASSERT_TRUE(list);
        // Arrow keys only reach the list while it holds focus.
        list->setFocus(Qt::OtherFocusReason);
        for (const Step &step : c.steps) {
            if (step.click) {
                const QList<QListWidgetItem *> found =
                    list->findItems(QString::fromLatin1(step.click), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                // The row is scrolled into view first, so its rectangle lies inside the viewport
                // the click is sent to.
                list->scrollToItem(found.first());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(found.first()).center());
            } else {
                QTest::keyClick(list, step.key);
            }
        }
        // Exactly one row may be ticked after any mix of clicks and keys.
        const QList<QListWidgetItem *> ticked = list->selectedItems();
        ASSERT_EQ(ticked.size(), 1);
        EXPECT_EQ(ticked.first()->text(), QString::fromLatin1(c.ticked));
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(titles(), QString::fromLatin1(c.show)) << "Return exchanges the cue shown ticked";
        EXPECT_FALSE(window->showingReplacePicker());
    }
}

TEST_F(ReplaceCuePickerViewTest, AMegabyteTitleReachesTheTargetLabelAsALinesWorth)
{
    // A title from a show file has no length bound; the sheet's label is given what one line can show.
    CueListViewModel &model = fiveCueShow();
    QList<Cue> cues = model.cues();
    // One million characters after "C ", so the label text must be cut down.
    cues[2].title = QStringLiteral("C ") + QString(1'000'000, QLatin1Char('w'));
    model.setCues(cues);
    const QString shown = openFor(2)->targetTitleText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("C www")));
    // The sheet's label gets at most one line's worth of characters, yet still starts with the
    // title.
    EXPECT_LE(shown.size(), shownLineMaxChars);
}
