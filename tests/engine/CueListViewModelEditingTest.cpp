// Editing the running order and its groups; the cue on air stays the same cue through every edit.
#include "engine/CueListViewModel.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>
#include <memory>

class CueListViewModelEditingTest : public ::testing::Test {
protected:
    // A fresh model is built for each test. settings and clock are declared before model, so they
    // are built before it and destroyed after it, which outlives the &clock that the model is
    // given.
    void SetUp() override { model = std::make_unique<CueListViewModel>(settings.settings(), &clock); }

    // Cues titled "0", "1", ... in order.
    void setCues(int count)
    {
        QList<Cue> cues;
        for (int i = 0; i < count; ++i) {
            Cue cue;
            cue.title = QString::number(i);
            cues.append(cue);
        }
        model->setCues(cues);
    }

    QString titles() const
    {
        QStringList list;
        for (const Cue &cue : model->cues())
            list.append(cue.title);
        return list.join(QLatin1Char(' '));
    }

    QString liveTitle() const
    {
        // "-" stands for an idle show, so titles of real cues never collide with it.
        return model->currentCue() ? model->currentCue()->title : QStringLiteral("-");
    }

    StdoutCapture capture;
    TempSettings settings;
    TestClock clock;
    std::unique_ptr<CueListViewModel> model;
};

// Three calls on three cues leave five cues, so one of the out-of-range indices (99 or -1) adds
// nothing. The two new rows are only checked for the defaults below and for distinct ids, so which
// call made which row does not matter here.
TEST_F(CueListViewModelEditingTest, NewCuesHaveTheirDefaultsAndFreshIds)
{
    setCues(3);
    model->insertCue(99);
    model->addCue();
    model->insertCue(-1);
    ASSERT_EQ(model->cues().size(), 5);
    const Cue &inserted = model->cues().at(3);
    const Cue &added = model->cues().at(4);
    EXPECT_EQ(inserted.title, QStringLiteral("New Cue"));
    EXPECT_EQ(inserted.cueType, CueType::talk);
    EXPECT_EQ(inserted.videoEndAction, VideoEndAction::freeze);
    EXPECT_EQ(inserted.duration, 0);
    EXPECT_EQ(inserted.channel, 1);
    EXPECT_EQ(inserted.layer, 10);
    EXPECT_EQ(inserted.countdownBgColor, QStringLiteral("#1a1a2e"));
    EXPECT_EQ(inserted.countdownAccentColor, QStringLiteral("#E91E63"));
    EXPECT_EQ(inserted.countdownOverlay, 0.45);
    EXPECT_FALSE(inserted.groupID);
    EXPECT_EQ(added.title, inserted.title);
    EXPECT_NE(added.id, inserted.id);
}

// Cue 2 is given content of every kind: title, media, items, commands, group, preload, end action,
// prompter script and scheduled start. This shows which parts a copy keeps.
TEST_F(CueListViewModelEditingTest, DuplicateAndReplaceCopyOnlyTheContent)
{
    setCues(4);
    QList<Cue> cues = model->cues();
    Cue &source = cues[2];
    source.title = QStringLiteral("Opening");
    source.duration = 42;
    source.cueType = CueType::instart;
    source.mediaName = QStringLiteral("OPEN");
    source.mediaItems = {MediaItem{}};
    source.deviceCommands = {DeviceCommand{}};
    source.groupID = QUuid::createUuid();
    source.groupName = QStringLiteral("Band");
    source.preloadNext = true;
    source.videoEndAction = VideoEndAction::stop;
    source.prompterScript = QStringLiteral("Welcome");
    source.scheduledStartTime = clock.wallNow().addSecs(600);
    model->setCues(cues);

    // The copy goes straight after its source, at index 3. It keeps title plus " (Copy)",
    // duration, media name and the item ids themselves. Commands, group, preload and prompter
    // script are cleared, the scheduled start is dropped, and the end action returns to freeze.
    model->duplicateCue(2);
    const Cue &copy = model->cues().at(3);
    EXPECT_EQ(copy.title, QStringLiteral("Opening (Copy)"));
    EXPECT_NE(copy.id, model->cues().at(2).id);
    EXPECT_EQ(copy.duration, 42);
    EXPECT_EQ(copy.mediaName, QStringLiteral("OPEN"));
    ASSERT_EQ(copy.mediaItems.size(), 1);
    EXPECT_EQ(copy.mediaItems.first().id, model->cues().at(2).mediaItems.first().id);
    EXPECT_TRUE(copy.deviceCommands.isEmpty());
    EXPECT_FALSE(copy.groupID);
    EXPECT_TRUE(copy.groupName.isEmpty());
    EXPECT_FALSE(copy.preloadNext);
    EXPECT_EQ(copy.videoEndAction, VideoEndAction::freeze);
    EXPECT_TRUE(copy.prompterScript.isEmpty());
    EXPECT_FALSE(copy.scheduledStartTime);

    // Replacing keeps the target's id and title rule (no suffix), never touches the cue on air.
    const QUuid targetID = model->cues().at(0).id;
    // Replacing writes cue 2's content into cue 0 under cue 0's own id, with no suffix on the
    // title. As with duplication, the commands are not carried over.
    EXPECT_TRUE(model->replaceCue(0, 2));
    EXPECT_EQ(model->cues().at(0).id, targetID);
    EXPECT_EQ(model->cues().at(0).title, QStringLiteral("Opening"));
    EXPECT_TRUE(model->cues().at(0).deviceCommands.isEmpty());
    model->setCurrentCueIndex(1);
    const QString before = titles();
    // Each call is refused and returns false: target 1 is now the current cue, source and target
    // are the same, target 7 is past the end, and source -1 is negative. The order string shows
    // that none of them changed anything.
    EXPECT_FALSE(model->replaceCue(1, 2));
    EXPECT_FALSE(model->replaceCue(3, 3));
    EXPECT_FALSE(model->replaceCue(7, 2));
    EXPECT_FALSE(model->replaceCue(1, -1));
    EXPECT_EQ(titles(), before);
}

TEST_F(CueListViewModelEditingTest, TheLiveCueStaysLiveThroughEveryEdit)
{
    // Each case plays liveIndex on the five cues "0".."4", then applies edit. It checks the new
    // order, where the live cue now sits and that its title is the same. The live cue is tracked
    // by title because indices shift with every edit.
    struct Case {
        const char *name;
        int liveIndex;
        std::function<void(CueListViewModel &)> edit;
        QString order;
        std::optional<qsizetype> liveAfter;
    };
    const QList<Case> cases{
        {"insert above", 2, [](CueListViewModel &m) { m.insertCue(0); }, "New Cue 0 1 2 3 4", 3},
        {"duplicate above", 2, [](CueListViewModel &m) { m.duplicateCue(1); }, "0 1 1 (Copy) 2 3 4", 3},
        {"delete {0, 1} while 4 is live", 4,
         [](CueListViewModel &m) {
             // Both deleted cues lie before the live one, so the live index drops by two: 4
             // becomes 2.
             m.deleteCues({0, 1});
         },
         "2 3 4", 2},
        {"move {1} to 4 while 3 is live", 3, [](CueListViewModel &m) { m.moveCues({1}, 4); }, "0 2 3 1 4", 2},
        {"move the live 3 to 0", 3, [](CueListViewModel &m) { m.moveCues({3}, 0); }, "3 0 1 2 4", 0},
        {"move {4} to 1 while 2 is live", 2, [](CueListViewModel &m) { m.moveCues({4}, 1); }, "0 4 1 2 3", 3},
        {"move {0, 4} to 2 while 4 is live", 4,
         [](CueListViewModel &m) {
             // The destination counts in the original order: 0 and 4 are put before the old cue 2
             // and keep their order, giving "1 0 4 2 3". The live cue 4 lands at 2.
             m.moveCues({0, 4}, 2);
         },
         "1 0 4 2 3", 2},
        {"move down one", 1, [](CueListViewModel &m) { m.moveCue(1); }, "0 2 1 3 4", 2},
        {"move the last down: nothing", 4, [](CueListViewModel &m) { m.moveCue(4); }, "0 1 2 3 4", 4},
        {"delete with an invalid index: nothing", 2,
         [](CueListViewModel &m) {
             // An index set with any invalid entry is dropped whole: cue 1 is not deleted although
             // it is valid.
             m.deleteCues({1, 5});
         },
         "0 1 2 3 4", 2},
        {"move with an invalid index: nothing", 2,
         [](CueListViewModel &m) {
             m.moveCues({-1, 3}, 0);
         },
         "0 1 2 3 4", 2},
        {"move past the end: nothing", 2, [](CueListViewModel &m) { m.moveCues({1}, 6); }, "0 1 2 3 4", 2},
        {"empty index set: nothing", 2, [](CueListViewModel &m) { m.deleteCues({}); }, "0 1 2 3 4", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setCues(5);
        model->playCue(c.liveIndex);
        const QString live = liveTitle();
        c.edit(*model);
        EXPECT_EQ(titles(), c.order);
        EXPECT_EQ(model->currentCueIndex(), c.liveAfter);
        EXPECT_EQ(liveTitle(), live);
        // No case stops the show, because the live cue survives every edit in this table.
        EXPECT_TRUE(model->isRunning());
    }
}

TEST_F(CueListViewModelEditingTest, DeletingTheLiveCueMakesTheShowIdle)
{
    setCues(5);
    model->playCue(3);
    // The index set may be unordered. Removing the live cue clears the current index, stops the
    // clock and resets the elapsed time, while cue 0 still goes.
    model->deleteCues({3, 0});
    EXPECT_EQ(titles(), QStringLiteral("1 2 4"));
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(model->elapsedTime(), 0);
}

TEST_F(CueListViewModelEditingTest, GroupsFormJoinRenameAndDissolve)
{
    setCues(6);
    const auto groupOf = [this](qsizetype i) { return model->cues().at(i).groupID; };

    // A one-cue selection creates no group and returns without a change.
    model->createGroup({2}, QStringLiteral("Alone"));
    EXPECT_FALSE(groupOf(2)) << "one cue is no group";

    model->createGroup({0, 1}, QStringLiteral("A"));
    model->createGroup({3, 4}, QStringLiteral("B"));
    // A selection touching two groups joins the first group found; the other group keeps its other member.
    model->createGroup({1, 4, 9}, QString());
    EXPECT_EQ(groupOf(4), groupOf(0));
    EXPECT_EQ(groupOf(1), groupOf(0));
    EXPECT_TRUE(groupOf(3));
    EXPECT_NE(groupOf(3), groupOf(0));
    EXPECT_EQ(model->cues().at(4).groupName, QStringLiteral("A")) << "the name of the first given cue";
    EXPECT_EQ(model->groupMemberIndices(0), (QList<qsizetype>{0, 1, 4}));
    // An ungrouped index, and even an out-of-range one, returns a list holding only itself.
    EXPECT_EQ(model->groupMemberIndices(5), QList<qsizetype>{5});
    EXPECT_EQ(model->groupMemberIndices(42), QList<qsizetype>{42});

    // The last member of a group of two is freed too; a group of three keeps two.
    model->removeFromGroup(3);
    EXPECT_FALSE(groupOf(3));
    model->removeFromGroup(4);
    EXPECT_FALSE(groupOf(4));
    EXPECT_EQ(model->groupMemberIndices(0), (QList<qsizetype>{0, 1}));

    // A cue taken out of group X and grouped with the next cue brings the name X along.
    model->groupWithNextCue(4);
    EXPECT_EQ(groupOf(4), groupOf(5));
    EXPECT_TRUE(groupOf(4));
    EXPECT_EQ(model->cues().at(5).groupName, QStringLiteral("A"));
    // Cue 5 is the last cue, so with no next cue the group stays {4, 5}.
    model->groupWithNextCue(5);
    EXPECT_EQ(model->groupMemberIndices(4), (QList<qsizetype>{4, 5}));

    // A rename marks the show even while marking is off.
    model->setHasUnsavedChanges(false);
    model->setDirtyEnabled(false);
    // Index 1 names group A's members (0 and 1). The {4, 5} group, still called "A", is a
    // different id and keeps its name.
    model->renameGroup(1, QStringLiteral("Band"));
    EXPECT_EQ(model->cues().at(0).groupName, QStringLiteral("Band"));
    EXPECT_EQ(model->cues().at(1).groupName, QStringLiteral("Band"));
    EXPECT_EQ(model->cues().at(4).groupName, QStringLiteral("A"));
    EXPECT_TRUE(model->hasUnsavedChanges());
}
