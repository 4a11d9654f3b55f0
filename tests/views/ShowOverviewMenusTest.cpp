// The overview's context menus, read without opening them, and the group-name alert.
#include "OverviewFixture.h"
#include "model/AppLanguage.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

// Fixture for reading the overview's context menus as plain lists, so each test compares the
// labels a user would see without ever opening a menu.
class ShowOverviewMenusTest : public OverviewFixture {
protected:
    // The visible items as "label" ("-" a divider, "(label)" disabled).
    static QStringList shape(QMenu *menu)
    {
        QStringList items;
        for (QAction *action : menu->actions()) {
            // Hidden actions are left out, so an expected list names only what the menu would
            // actually show.
            if (!action->isVisible())
                continue;
            // Each separator stays its own "-" entry, even next to another, so an empty section
            // shows up in the expected list as two dividers in a row.
            if (action->isSeparator())
                items.append(QStringLiteral("-"));
            else
                items.append(action->isEnabled() ? action->text()
                                                 : QStringLiteral("(%1)").arg(action->text()));
        }
        return items;
    }

    // Returns the first action whose text matches exactly, hidden or disabled ones included, or
    // nullptr when no action has that label.
    static QAction *item(QMenu *menu, const QString &label)
    {
        for (QAction *action : menu->actions())
            if (action->text() == label)
                return action;
        return nullptr;
    }
};

TEST_F(ShowOverviewMenusTest, SingleCueMenuShapes)
{
    // One menu situation per row: which of four cues are grouped, which cue the menu opens on,
    // whether that cue has media, and how the group section and the two move items should look.
    struct Case {
        const char *name;
        int row;
        // Every nonzero entry puts that cue in the same single group, so a case covers at most one
        // group, e.g. {1, 0, 1, 1} groups cues 0, 2 and 3.
        QList<int> groupOf; // per cue of four
        bool media;
        QStringList groupItems;
        bool upEnabled;
        bool downEnabled;
    };
    // In "grouped apart members" the menu on cue 3 counts 3 cues because cue 0 is in the group
    // though not next to it; in "middle, group above" cue 1 is grouped, so cue 2 is offered both
    // grouping with the next cue and joining the group above.
    const QList<Case> cases = {
        {"first ungrouped", 0, {0, 0, 0, 0}, false, {"Groepeer met volgende cue"}, false, true},
        {"middle ungrouped, media", 1, {0, 0, 0, 0}, true, {"Groepeer met volgende cue"}, true, true},
        {"last ungrouped", 3, {0, 0, 0, 0}, false, {}, true, false},
        {"middle, group above",
         2,
         {0, 1, 0, 0},
         false,
         {"Groepeer met volgende cue", "Voeg toe aan groep hierboven"},
         true,
         true},
        {"last, group above", 3, {0, 0, 1, 0}, true, {"Voeg toe aan groep hierboven"}, true, false},
        {"grouped apart members", 3, {1, 0, 1, 1}, false, {"Verwijder uit groep (3 cues)"}, true, false},
        {"first grouped", 0, {1, 1, 0, 0}, true, {"Verwijder uit groep (2 cues)"}, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Cue> cues = talkCues(4);
        // A fresh id for each case keeps one case's group from carrying over into the next.
        const QUuid group = QUuid::createUuid();
        for (int k = 0; k < 4; ++k)
            if (c.groupOf[k])
                cues[k].groupID = group;
        // A media name together with a target device adds a section with "Controleer Media"
        // between the trigger item and the insert items.
        if (c.media) {
            cues[c.row].mediaName = QStringLiteral("CLIP");
            cues[c.row].targetDeviceID = server.id;
        }
        model->setCues(cues);
        // The test owns the returned menu, and the unique_ptr deletes it at the end of each pass.
        std::unique_ptr<QMenu> menu(view->buildCueContextMenu(cues[c.row].id));
        QStringList expected = {"Edit", "Trigger This Cue"};
        if (c.media)
            expected << "-"
                     << "Controleer Media";
        // The group section sits between two dividers, so the "last ungrouped" case with no group
        // items expects "-", "-" there.
        expected << "-"
                 << "Nieuwe Cue Hierboven"
                 << "Nieuwe Cue Hieronder"
                 << "-" << (c.upEnabled ? "Omhoog" : "(Omhoog)") << (c.downEnabled ? "Omlaag" : "(Omlaag)")
                 << "-" << c.groupItems << "-"
                 << "Duplicate"
                 << "-"
                 << "Delete";
        EXPECT_EQ(shape(menu.get()), expected);
    }
}

TEST_F(ShowOverviewMenusTest, MenusInEnglish)
{
    AppLanguage::shared().setCurrent(AppLang::en);
    model->setCues(talkCues(3));
    const QList<Cue> cues = model->cues();
    // The middle cue of three can move both ways and has a next cue to group with, so every
    // single-cue item is enabled.
    std::unique_ptr<QMenu> single(view->buildCueContextMenu(cues[1].id));
    EXPECT_EQ(shape(single.get()),
              (QStringList{"Edit", "Trigger This Cue", "-", "New Cue Above", "New Cue Below", "-", "Move Up",
                           "Move Down", "-", "Group with next cue", "-", "Duplicate", "-", "Delete"}));
    view->toggleSelection(cues[0].id);
    view->toggleSelection(cues[2].id);
    // The menu opens on a cue that is itself selected while two are selected, so it shows the
    // multi-selection menu, whose labels carry the count.
    std::unique_ptr<QMenu> multi(view->buildCueContextMenu(cues[2].id));
    EXPECT_EQ(shape(multi.get()), (QStringList{"Group 2 cues", "-", "Deselect all", "-", "Delete 2 cues"}));
    // The menu for the list outside any cue holds a single item.
    std::unique_ptr<QMenu> whole(view->buildViewMenu());
    EXPECT_EQ(shape(whole.get()), (QStringList{"New Cue"}));
    AppLanguage::shared().setCurrent(AppLang::nl);
}

TEST_F(ShowOverviewMenusTest, WhichMenuOpens)
{
    model->setCues(talkCues(4));
    const QList<Cue> cues = model->cues();
    // A single selected cue still gets the single-cue menu.
    view->toggleSelection(cues[1].id);
    std::unique_ptr<QMenu> onlySelected(view->buildCueContextMenu(cues[1].id));
    EXPECT_EQ(onlySelected->actions().first()->text(), QStringLiteral("Edit"));
    view->toggleSelection(cues[2].id);
    // With cues 1 and 2 selected, a menu on the unselected cue 3 is the single-cue menu, and
    // building it leaves the selection as it was.
    std::unique_ptr<QMenu> unselected(view->buildCueContextMenu(cues[3].id));
    EXPECT_EQ(unselected->actions().first()->text(), QStringLiteral("Edit"));
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{1, 2}));
    std::unique_ptr<QMenu> multi(view->buildCueContextMenu(cues[2].id));
    EXPECT_EQ(multi->actions().first()->text(), QStringLiteral("Maak Groep van 2 cues"));
}

TEST_F(ShowOverviewMenusTest, GroupFlowFromCtrlClicksToTwoHeaders)
{
    model->setCues(talkCues(4));
    const QList<Cue> cues = model->cues();
    // Cues 1 and 3 are picked by Ctrl-clicks and are not next to each other, so the group formed
    // below has a gap.
    for (int i : {1, 3})
        clickLine(cues[i].id, Qt::ControlModifier);
    std::unique_ptr<QMenu> menu(view->buildCueContextMenu(cues[1].id));
    QAction *make = item(menu.get(), QStringLiteral("Maak Groep van 2 cues"));
    ASSERT_TRUE(make);
    // Triggering the item only opens the naming alert; nothing is grouped until its "make" button
    // is clicked.
    make->trigger();
    QDialog *alert = view->groupNameAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("Geef de groep een naam. De 2 geselecteerde cues worden tegelijk gestart."));
    // The typed text goes into the alert's line edit and becomes the group name.
    QTest::keyClicks(alert->findChild<QLineEdit *>(), QStringLiteral("Opening"));
    alert->findChild<QPushButton *>(QStringLiteral("make"))->click();
    EXPECT_TRUE(view->selectedIndices().isEmpty()) << "confirming clears the selection";
    EXPECT_EQ(model->cues()[1].groupID, model->cues()[3].groupID);
    for (int i : {1, 3})
        EXPECT_EQ(view->groupHeaderText(cues[i].id), QStringLiteral("Opening \u2014 2 cues tegelijk")) << i;
    // Cue 2, between the two members, stays outside the group and has no header.
    EXPECT_FALSE(view->groupHeaderText(cues[2].id));
}

TEST_F(ShowOverviewMenusTest, CancelKeepsTheSelectionAndActionsFollowTheirCue)
{
    model->setCues(talkCues(5));
    const QList<Cue> cues = model->cues();
    // Selected in the order 4 then 1, yet the indices come back in running order.
    view->toggleSelection(cues[4].id);
    view->toggleSelection(cues[1].id);
    std::unique_ptr<QMenu> multi(view->buildCueContextMenu(cues[1].id));
    item(multi.get(), QStringLiteral("Maak Groep van 2 cues"))->trigger();
    view->groupNameAlert()->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{1, 4}));
    EXPECT_FALSE(model->cues()[1].groupID);

    // A menu opened on cue 3, then the list changes under it: delete still removes cue 3 and only it.
    std::unique_ptr<QMenu> single(view->buildCueContextMenu(cues[3].id));
    // Cue 3 moves to the top, giving C3, C0, C1, C2, C4, while the menu built on it stays open.
    model->moveCues({3}, 0);
    item(single.get(), QStringLiteral("Delete"))->trigger();
    // Delete acts on the cue's id rather than its old place: C3 goes, and the selected C1 and C4
    // now stand at 1 and 3.
    EXPECT_EQ(titles(), (QStringList{"C0", "C1", "C2", "C4"}));
    EXPECT_EQ(view->selectedIndices(), (QList<qsizetype>{1, 3})) << "a single delete keeps the selection";

    // The multi-selection delete takes the selected cues where they stand when it runs.
    model->deleteCues({0});
    // The label was fixed when the menu was built; after C0 is deleted the list is C1, C2, C4, and
    // the delete removes the selected C1 and C4, leaving only C2.
    item(multi.get(), QStringLiteral("Verwijder 2 cues"))->trigger();
    EXPECT_EQ(titles(), (QStringList{"C2"}));
    EXPECT_TRUE(view->selectedIndices().isEmpty());
}
