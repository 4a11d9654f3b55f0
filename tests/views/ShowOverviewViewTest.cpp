// The overview list: group blocks, selection by cue, drops, the running-cue keys and rows kept across
// updates.
#include "OverviewFixture.h"
#include "model/TimerScale.h"
#include "views/cuelist/OverviewHeader.h"
#include "views/cuelist/OverviewRowDelegate.h"

#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>

// Uses the shared overview fixture unchanged.
class ShowOverviewViewTest : public OverviewFixture {};

namespace {
// Collects what a widget was asked to paint.
class PaintRecorder : public QObject {
public:
    // Union of every region the watched widget was asked to paint since the filter was installed.
    QRegion painted;
    int paints = 0;

protected:
    // Only watches paint events: they are recorded and then handed on to the base filter, which
    // does not stop them.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

TEST_F(ShowOverviewViewTest, GroupBlocksFollowRunsOfTheRunningOrder)
{
    struct Case {
        const char *name;
        QList<int> groupOf; // per cue: group number, 0 for none
        QList<bool> headers;
        // For "apart members" {1, 1, 0, 1}, a header starts each run of consecutive members, at
        // cues 0 and 3, and both headers count all 3 members of G1.
        QList<int> counts; // member count shown on each header row, -1 elsewhere
    };
    const QList<Case> cases = {
        {"apart members", {1, 1, 0, 1}, {true, false, false, true}, {3, -1, -1, 3}},
        {"grouped first cue", {1, 1, 0}, {true, false, false}, {2, -1, -1}},
        {"lone member", {0, 1, 0}, {false, true, false}, {-1, 1, -1}},
        {"two adjacent groups", {1, 1, 2, 2}, {true, false, true, false}, {2, -1, 2, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 0 is never used, since a zero group number leaves the cue without a group.
        const QUuid groups[3] = {{}, QUuid::createUuid(), QUuid::createUuid()};
        QList<Cue> cues = talkCues(int(c.groupOf.size()));
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (c.groupOf[i] != 0) {
                cues[i].groupID = groups[c.groupOf[i]];
                cues[i].groupName = QStringLiteral("G%1").arg(c.groupOf[i]);
            }
        }
        model->setCues(cues);
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const std::optional<QString> header = view->groupHeaderText(cues[i].id);
            EXPECT_EQ(header.has_value(), c.headers[i]) << i;
            // Every member counts as in its group, also the members below a header that carry no
            // header of their own.
            EXPECT_EQ(view->rowInGroup(cues[i].id), c.groupOf[i] != 0) << i;
            if (header) {
                EXPECT_EQ(*header,
                          QStringLiteral("G%1 \u2014 %2 cues tegelijk").arg(c.groupOf[i]).arg(c.counts[i]))
                    << i;
            }
        }
    }
}

TEST_F(ShowOverviewViewTest, SelectionFollowsCuesNotPositions)
{
    model->setCues(talkCues(5));
    const QList<Cue> cues = model->cues();
    for (int i : {1, 3})
        clickLine(cues[i].id, Qt::ControlModifier);
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{1, 3}));
    EXPECT_TRUE(view->rowIsSelected(cues[3].id));

    // Cue 3 moves to the top: order C3, C0, C1, C2, C4, so the selected cues 3 and 1 now stand at
    // 0 and 2.
    model->moveCues({3}, 0);
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{0, 2})) << "the moved cue stays selected";
    EXPECT_TRUE(view->rowIsSelected(cues[3].id));

    model->deleteCues({2}); // cue 1 now stands at 2
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{0}));
    EXPECT_FALSE(view->selectedCueIDs().contains(cues[1].id)) << "a deleted cue leaves the selection";

    // Cue 3 now stands at 0 and is still selected, so this Ctrl-click removes it and leaves
    // nothing selected.
    clickLine(cues[3].id, Qt::ControlModifier);
    EXPECT_TRUE(view->selectedIndices().isEmpty()) << "a second Ctrl-click toggles off";
}

TEST_F(ShowOverviewViewTest, PlainClickOpensTheEditorOnReleaseAndADragNever)
{
    model->setCues(talkCues(3));
    const QList<Cue> cues = model->cues();
    std::optional<QUuid> edited;
    view->onEditCue = [&](const Cue &cue) { edited = cue.id; };
    QStringList dragged;
    // Records the text each drag would carry, so the drag case below can check it.
    view->list()->runDrag = [&](const QString &text) { dragged.append(text); };
    // Cue 0 is selected first so the test can show that a plain click on another line leaves the
    // selection alone.
    view->toggleSelection(cues[0].id);

    const QPoint at = linePoint(cues[2].id);
    QTest::mousePress(listViewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(edited) << "nothing opens on the press";
    QTest::mouseRelease(listViewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(edited, cues[2].id);
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{0}));

    // A press that moves past the drag distance drags the cue's id and opens nothing, also on its release.
    edited.reset();
    const QPoint from = linePoint(cues[1].id);
    QTest::mousePress(listViewport(), Qt::LeftButton, {}, from);
    // Four pixels past the platform's drag distance, so the move surely counts as a drag.
    QTest::mouseMove(listViewport(), from + QPoint(0, QApplication::startDragDistance() + 4));
    QTest::mouseRelease(listViewport(), Qt::LeftButton, {},
                        from + QPoint(0, QApplication::startDragDistance() + 4));
    // The drag carries the cue's id without braces and in upper case, the same form the drop tests
    // below build.
    EXPECT_EQ(dragged, QStringList{cues[1].id.toString(QUuid::WithoutBraces).toUpper()});
    EXPECT_FALSE(edited);

    // The start button acts as a button: it starts the cue and opens no editor.
    QTest::mouseClick(listViewport(), Qt::LeftButton, {},
                      view->list()->rowGeometry(cues[1].id).button.center());
    EXPECT_EQ(model->currentCueIndex(), 1);
    EXPECT_FALSE(edited);
}

TEST_F(ShowOverviewViewTest, DropsMoveTheDraggedCueOntoTheTargetsPlace)
{
    struct Case {
        const char *name;
        int from; // -1: the text below
        QString text;
        int onto;
        QStringList expected;
    };
    const QStringList unchanged = {"C0", "C1", "C2", "C3", "C4"};
    // The dragged cue takes the target's place: "down 1 to 3" puts C1 at index 3 after C3, and "up
    // 3 to 1" puts C3 at index 1 before C1; text that is no id, or an id of no cue, changes
    // nothing.
    const QList<Case> cases = {
        {"down 1 to 3", 1, {}, 3, {"C0", "C2", "C3", "C1", "C4"}},
        {"up 3 to 1", 3, {}, 1, {"C0", "C3", "C1", "C2", "C4"}},
        {"self", 2, {}, 2, unchanged},
        {"not a uuid", -1, QStringLiteral("foo"), 2, unchanged},
        {"unknown uuid", -1, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), 2, unchanged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->setCues(talkCues(5));
        const QList<Cue> cues = model->cues();
        const QString text = c.from >= 0 ? cues[c.from].id.toString(QUuid::WithoutBraces).toUpper() : c.text;
        // A synthetic drop on the target row, as a drag from the list would deliver it.
        QWidget *content = listViewport();
        QMimeData mime;
        mime.setText(text);
        const QPointF at = view->rowRect(cues[c.onto].id).center();
        // The enter event goes first, as in a real drag, then the drop at the same point.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(content, &enter);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(content, &drop);
        EXPECT_EQ(titles(), c.expected);
        // Each row numbered by its new place, and found there by a click once the rows stand still.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSlidingRows(); }, 5000));
        for (qsizetype i = 0; i < model->cues().size(); ++i) {
            const QUuid id = model->cues()[i].id;
            // Numbers are the new place plus one, padded to two digits, e.g. index 0 shows "01".
            EXPECT_EQ(view->cueRow(id)->numberText(),
                      QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            // Hit-testing the row's centre must give back the same cue, so the layout matches the
            // new order.
            EXPECT_EQ(view->list()->cueAt(view->rowRect(id).center()), id) << i;
        }
    }
}

TEST_F(ShowOverviewViewTest, AltArrowsMoveTheRunningCueWithinTheList)
{
    model->setCues(talkCues(3));
    // No cue is playing yet, so neither call moves anything.
    view->moveRunningCueUp();
    view->moveRunningCueDown();
    EXPECT_EQ(titles(), (QStringList{"C0", "C1", "C2"})) << "no running cue";
    model->playCue(0);
    view->scrollArea()->setFocus();
    // The running cue is already first, so Alt+Up leaves the order alone.
    QTest::keyClick(view->scrollArea(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(titles(), (QStringList{"C0", "C1", "C2"}));
    QTest::keyClick(view->scrollArea(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(titles(), (QStringList{"C1", "C0", "C2"}));
    // The current index follows the moved cue to its new place.
    EXPECT_EQ(model->currentCueIndex(), 1);
    QTest::keyClick(view->scrollArea(), Qt::Key_Down, Qt::AltModifier);
    // The first press moves C0 to the end; the second, already at the end, changes nothing.
    QTest::keyClick(view->scrollArea(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(titles(), (QStringList{"C1", "C2", "C0"}));
    QTest::keyClick(view->scrollArea(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(titles(), (QStringList{"C1", "C0", "C2"}));
    // The keys act wherever the focus is in the window, as long as the list shows.
    QLineEdit *name = view->header()->nameField();
    name->setFocus();
    // Alt+Up with the header's name field focused still moves the running cue, from index 1 back
    // to the top.
    QTest::keyClick(name, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(titles(), (QStringList{"C0", "C1", "C2"}));
}

TEST_F(ShowOverviewViewTest, RowsAndAFocusedRenameEditorOutliveTicksAndEdits)
{
    QList<Cue> cues = talkCues(4);
    const QUuid group = QUuid::createUuid();
    // Grouping cues 0 and 1 gives cue 0 a header that can be double-clicked for a rename.
    cues[0].groupID = group;
    cues[1].groupID = group;
    model->setCues(cues);
    model->playCue(2);
    // Kept to check below that later updates reuse this row object rather than building a new one.
    const OverviewCueRow *live = view->cueRow(cues[2].id);
    OverviewListView *list = view->list();
    QLineEdit *editor = list->renameEditor();
    ASSERT_TRUE(view->groupHeaderText(cues[0].id));
    QTest::mouseDClick(listViewport(), Qt::LeftButton, {}, headerPoint(cues[0].id));
    ASSERT_TRUE(list->isRenaming());
    QTest::keyClicks(editor, QStringLiteral("Opening"));
    // Twenty ticks of 0.1 s move the clock on by 2 s while the rename editor has focus.
    for (int i = 0; i < 20; ++i)
        advanceSeconds(0.1);
    Cue edited = model->cues()[3];
    edited.title = QStringLiteral("Changed");
    QList<Cue> now = model->cues();
    now[3] = edited;
    // The whole list is set again with only cue 3's title changed.
    model->setCues(now);
    EXPECT_EQ(view->cueRow(cues[2].id), live);
    EXPECT_TRUE(list->isRenaming());
    EXPECT_EQ(editor->text(), QStringLiteral("Opening"));
    EXPECT_EQ(live->timingText(), QStringLiteral("00:58"));
    // Return commits the typed name to the group, so member cue 1 carries it and the header on cue
    // 0 shows it.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(list->isRenaming());
    EXPECT_EQ(model->cues()[1].groupName, QStringLiteral("Opening"));
    EXPECT_EQ(view->groupHeaderText(cues[0].id), QStringLiteral("Opening \u2014 2 cues tegelijk"));

    QTest::mouseDClick(listViewport(), Qt::LeftButton, {}, headerPoint(cues[0].id));
    QTest::keyClicks(editor, QStringLiteral("X"));
    // Escape closes the editor and drops the typed "X".
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(list->isRenaming());
    EXPECT_EQ(model->cues()[0].groupName, QStringLiteral("Opening")) << "Escape renames nothing";
}

TEST_F(ShowOverviewViewTest, AnEmptyShowShowsTheEmptyState)
{
    // The fixture starts with no cues, so the empty state shows before any are set.
    EXPECT_TRUE(view->isShowingEmptyState());
    model->setCues(talkCues(1));
    EXPECT_FALSE(view->isShowingEmptyState());
    model->setCues({});
    EXPECT_TRUE(view->isShowingEmptyState());
}

TEST_F(ShowOverviewViewTest, AnEditTouchesOneRowAndTheRunningCueIsCentred)
{
    model->setCues(talkCues(30));
    const QList<Cue> cues = model->cues();
    QList<int> before;
    for (const Cue &cue : cues)
        before.append(view->cueRow(cue.id)->updateCount());
    QList<Cue> edited = cues;
    edited[7].title = QStringLiteral("Seven");
    model->setCues(edited);
    for (qsizetype i = 0; i < cues.size(); ++i)
        EXPECT_EQ(view->cueRow(cues[i].id)->updateCount(), before[i] + (i == 7 ? 1 : 0)) << i;

    model->playCue(20);
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // The scroll value that puts the centre of cue 20's row in the middle of the viewport: its
    // position in the content, the row's place on screen plus the current value, minus half the
    // viewport height.
    const int middle =
        view->rowRect(cues[20].id).center().y() + bar->value() - view->scrollArea()->viewport()->height() / 2;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar->value() == std::clamp(middle, bar->minimum(), bar->maximum()); }, 5000));
    EXPECT_GT(bar->value(), 0);
}

// A long show costs only the rows on screen: opening it, GO and the tick paint a screenful at most, and the
// tick paints nothing but the live row's time and fill.
TEST_F(ShowOverviewViewTest, ATenThousandCueShowPaintsOnlyTheRowsOnScreen)
{
    model->setCues(talkCues(10000));
    OverviewListView *list = view->list();
    QWidget *viewport = listViewport();
    const OverviewRowDelegate *delegate = list->rowDelegate();
    // No row is lower than a standby row without a header: that many fit on the screen at most.
    const OverviewCueRow *second = view->cueRow(model->cues()[1].id);
    // Whole rows that fit in the viewport, plus two for partly shown rows at the top and bottom;
    // e.g. a 600 px viewport with 50 px rows gives 14.
    const int onScreen = viewport->height() / delegate->rowHeight(*second, 0) + 2;
    // Counts the rows the delegate paints during a step, with a repaint that paints at once so the
    // count is complete when read.
    const auto paintedBy = [&](const std::function<void()> &step) {
        const int before = delegate->paintedRows();
        step();
        viewport->repaint();
        return delegate->paintedRows() - before;
    };
    EXPECT_LE(paintedBy([] {}), onScreen);

    const QList<Cue> cues = model->cues();
    // Playing a far cue allows two screenfuls, room for the rows shown before and after the list
    // scrolls there.
    EXPECT_LE(paintedBy([&] { model->playCue(5000); }), 2 * onScreen);
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return viewport->rect().contains(view->rowRect(cues[5000].id)); }, 5000));
    EXPECT_LE(paintedBy([] {}), onScreen);
    EXPECT_GT(bar->value(), 0);

    // Waits for the scroll animation to end so its paints do not reach the recorder.
    QTest::qWait(scaledMs(400)); // the centring ends
    PaintRecorder recorder;
    viewport->installEventFilter(&recorder);
    // The live row's geometry is taken before the tick, while the list stands still.
    const OverviewRowGeometry live = list->rowGeometry(cues[5000].id);
    advanceSeconds(0.1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.paints > 0; }, 5000));
    // Everything the tick painted must lie within the live row's title line and fill bar.
    EXPECT_TRUE(QRegion(live.titleLine.united(live.bar)).contains(recorder.painted.boundingRect()))
        << "the tick painted outside the live row's time and fill";
    viewport->removeEventFilter(&recorder);
}

// Every way the running order is changed from the list lets the rows slide, and every slide ends with each
// row standing exactly where the layout puts it, also when a second change or a resize comes mid-way.
TEST_F(ShowOverviewViewTest, RowsSlideToTheirNewPlacesAndEndInTheLayout)
{
    // Triggers every action in the cue's single-cue menu whose text equals the label.
    const auto menuItem = [this](const QUuid &cueID, const QString &label) {
        std::unique_ptr<QMenu> menu(view->buildSingleCueMenu(cueID));
        for (QAction *action : menu->actions())
            if (action->text() == label)
                action->trigger();
    };
    struct Case {
        const char *name;
        std::function<void(const QList<Cue> &)> change;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"drop",
         [this](const QList<Cue> &cues) {
             // Drops C1 onto C4, so C1 takes C4's place at index 4: C0, C2, C3, C4, C1, C5.
             view->handleDrop({cues[1].id.toString(QUuid::WithoutBraces).toUpper()}, cues[4].id);
         },
         {"C0", "C2", "C3", "C4", "C1", "C5"}},
        {"Alt+Down key",
         [this](const QList<Cue> &) { QTest::keyClick(view->scrollArea(), Qt::Key_Down, Qt::AltModifier); },
         {"C0", "C1", "C3", "C2", "C4", "C5"}},
        {"menu move up",
         [&](const QList<Cue> &cues) { menuItem(cues[5].id, QStringLiteral("Omhoog")); },
         {"C0", "C1", "C2", "C3", "C5", "C4"}},
        {"menu group with next: a header pushes the rows below down",
         [&](const QList<Cue> &cues) { menuItem(cues[0].id, QStringLiteral("Groepeer met volgende cue")); },
         {"C0", "C1", "C2", "C3", "C4", "C5"}},
        {"a second move mid-slide",
         [this](const QList<Cue> &) {
             view->moveRunningCueUp();
             // The second move starts while the first slide is running, taking C2 from index 2 to
             // index 0.
             view->moveRunningCueUp();
         },
         {"C2", "C0", "C1", "C3", "C4", "C5"}},
        {"a resize mid-slide",
         [this](const QList<Cue> &) {
             view->moveRunningCueDown();
             EXPECT_TRUE(view->isSlidingRows());
             view->resize(700, 500);
             // Lets the resize be handled before the test goes on.
             QTest::qWait(1);
         },
         {"C0", "C1", "C3", "C2", "C4", "C5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for every case, since the resize case leaves the view 700 wide.
        view->resize(900, 600);
        model->setCues(talkCues(6));
        // Cue 2 runs, so the key and the running-cue moves act on it.
        model->playCue(2);
        const QList<Cue> cues = model->cues();
        view->scrollArea()->setFocus();

        c.change(cues);
        // The resize case may already have ended its slide, so a width of 700 is accepted in its
        // place.
        EXPECT_TRUE(view->isSlidingRows() || view->width() == 700);
        EXPECT_EQ(titles(), c.expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isSlidingRows(); }, 5000));

        // Each row right under the one before it, 2 apart, in running order: none left where a slide was.
        const QList<Cue> now = model->cues();
        for (qsizetype i = 1; i < now.size(); ++i) {
            const QRect above = view->rowRect(now[i - 1].id);
            // QRect::bottom() is the last pixel of the row, so the next row's top lies one past it
            // plus the 2 px gap.
            EXPECT_EQ(view->rowRect(now[i].id).top(), above.bottom() + 1 + 2)
                << "row " << i << " left offset";
        }
    }
}
