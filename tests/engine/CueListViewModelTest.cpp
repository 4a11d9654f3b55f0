// The show model's state: defaults, unsaved-change marking, the stored looping-media list, and the live
// cue kept by its id while the list changes around it.
#include "engine/CueListViewModel.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TestClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A loop item marked as playing, with its media name derived from the name: "A" gives "A_LOOP".
LoopItem playingLoop(const QString &name)
{
    LoopItem item;
    item.name = name;
    item.mediaName = name + QStringLiteral("_LOOP");
    item.isPlaying = true;
    return item;
}

} // namespace

class CueListViewModelTest : public ::testing::Test {
protected:
    // A new model on each call, so each table row starts from whatever the temporary settings hold
    // at that moment.
    std::unique_ptr<CueListViewModel> makeModel()
    {
        return std::make_unique<CueListViewModel>(settings.settings(), &clock);
    }

    StdoutCapture capture;
    TempSettings settings;
    TestClock clock;
};

TEST_F(CueListViewModelTest, StartsAsAnEmptyUnsavedShowWithItsHub)
{
    const auto model = makeModel();
    EXPECT_EQ(model->showName(), QStringLiteral("Untitled Show"));
    EXPECT_TRUE(model->cues().isEmpty());
    EXPECT_TRUE(model->loopItems().isEmpty());
    EXPECT_EQ(model->callsheetVersion(), 1);
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(model->elapsedTime(), 0);
    // A show that has never been saved counts as unsaved from the start.
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_TRUE(model->isDirtyEnabled());
    ASSERT_NE(model->casparClient(), nullptr);
    EXPECT_EQ(model->casparClient()->parent(), model.get());
    // When no loop items were stored, building the model writes no loopItems key.
    EXPECT_FALSE(settings.settings()->contains(QStringLiteral("loopItems")));
    // The hub loaded (here: migrated) its device list but opened no link.
    EXPECT_FALSE(model->casparClient()->devices().isEmpty());
    EXPECT_TRUE(model->casparClient()->connectionIDs().isEmpty());
}

TEST_F(CueListViewModelTest, RestoredLoopItemsAreNotPlayingAndAreStoredBackSo)
{
    // Both items are stored as playing. The model must load them as stopped and write that state
    // back, which the read of the reopened settings below checks.
    settings.settings()->setValue(
        QStringLiteral("loopItems"),
        loopItemsToJson({playingLoop(QStringLiteral("A")), playingLoop(QStringLiteral("B"))}));
    const auto model = makeModel();
    ASSERT_EQ(model->loopItems().size(), 2);
    EXPECT_FALSE(model->loopItems().at(0).isPlaying);
    EXPECT_FALSE(model->loopItems().at(1).isPlaying);

    const auto stored =
        loopItemsFromJson(settings.reopen()->value(QStringLiteral("loopItems")).toByteArray());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2);
    EXPECT_EQ(stored->at(0).name, QStringLiteral("A"));
    EXPECT_FALSE(stored->at(0).isPlaying);
    EXPECT_FALSE(stored->at(1).isPlaying);
}

TEST_F(CueListViewModelTest, UnreadableLoopItemsLeaveTheListEmptyAndTheStoredValueAlone)
{
    // Well-formed JSON that is not an array: the model starts with no loop items and does not
    // overwrite what it could not read.
    const QByteArray unreadable = R"({"not": "an array"})";
    settings.settings()->setValue(QStringLiteral("loopItems"), unreadable);
    const auto model = makeModel();
    EXPECT_TRUE(model->loopItems().isEmpty());
    EXPECT_EQ(settings.reopen()->value(QStringLiteral("loopItems")).toByteArray(), unreadable);
}

TEST_F(CueListViewModelTest, MarksUnsavedChangesByEachPropertysRule)
{
    const QDateTime planned(QDate(2026, 6, 1), QTime(20, 0), Qt::UTC);
    struct Case {
        const char *name;
        std::function<void(CueListViewModel &)> assign;
        bool marks;
    };
    // setShowName and setCallsheetVersion mark only on a change. setCues, setPlannedShowStartTime
    // and setLoopItems mark even when the value is equal.
    const QList<Case> cases{
        {"same show name", [](CueListViewModel &m) { m.setShowName(m.showName()); }, false},
        {"new show name", [](CueListViewModel &m) { m.setShowName(QStringLiteral("Gala")); }, true},
        {"equal cue list", [](CueListViewModel &m) { m.setCues(m.cues()); }, true},
        {"same callsheet version", [](CueListViewModel &m) { m.setCallsheetVersion(1); }, false},
        {"new callsheet version", [](CueListViewModel &m) { m.setCallsheetVersion(2); }, true},
        {"planned start, also an equal one",
         [planned](CueListViewModel &m) { m.setPlannedShowStartTime(planned); }, true},
        {"loop items", [](CueListViewModel &m) { m.setLoopItems({LoopItem{}}); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = makeModel();
        // The planned start is set before the flag is cleared, so the planned-start row assigns an
        // equal value and must still mark.
        model->setPlannedShowStartTime(planned);
        model->setHasUnsavedChanges(false);
        c.assign(*model);
        EXPECT_EQ(model->hasUnsavedChanges(), c.marks);
    }
}

TEST_F(CueListViewModelTest, LoopItemsAreStoredEvenWhileMarkingIsOff)
{
    const auto model = makeModel();
    model->setHasUnsavedChanges(false);
    // With marking off, neither loop items nor cues set the unsaved flag, yet the loop items still
    // reach the stored settings.
    model->setDirtyEnabled(false);
    model->setLoopItems({playingLoop(QStringLiteral("Bumper"))});
    model->setCues({Cue{}});
    EXPECT_FALSE(model->hasUnsavedChanges());
    const auto stored =
        loopItemsFromJson(settings.reopen()->value(QStringLiteral("loopItems")).toByteArray());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(stored->first().name, QStringLiteral("Bumper"));
}

TEST_F(CueListViewModelTest, TheLiveCueFollowsItsIdThroughListChanges)
{
    const auto model = makeModel();
    QList<Cue> cues(4);
    for (qsizetype i = 0; i < cues.size(); ++i)
        cues[i].title = QStringLiteral("Cue %1").arg(i);
    model->setCues(cues);
    // Cue 2 goes live, and its id is what the model must follow from here on.
    model->playCue(2);
    const QUuid live = model->cues().at(2).id;
    QSignalSpy indexChanges(model.get(), &CueListViewModel::currentCueIndexChanged);
    // An observer of the list already finds the live mark on the same cue.
    QList<std::optional<QUuid>> liveSeenByObserver;
    // The observer reads currentCue while cuesChanged is being emitted. The index must therefore
    // already point at the live cue by the time the list signal fires.
    QObject::connect(model.get(), &CueListViewModel::cuesChanged, model.get(), [&] {
        const std::optional<Cue> cue = model->currentCue();
        liveSeenByObserver.append(cue ? std::optional<QUuid>(cue->id) : std::nullopt);
    });

    QList<Cue> edited = model->cues();
    // Inserting a cue at 0 pushes the live cue from index 2 to 3, which gives exactly one index
    // change.
    edited.insert(0, Cue{});
    model->setCues(edited);
    ASSERT_TRUE(model->currentCueIndex());
    EXPECT_EQ(*model->currentCueIndex(), 3);
    EXPECT_EQ(model->currentCue()->id, live);
    EXPECT_EQ(indexChanges.count(), 1);

    // An edit of another cue moves nothing.
    edited = model->cues();
    // Renaming cue 0 leaves the live cue at 3 with no further index signal, and the observer saw
    // the live id after both edits.
    edited[0].title = QStringLiteral("Renamed");
    model->setCues(edited);
    EXPECT_EQ(*model->currentCueIndex(), 3);
    EXPECT_EQ(indexChanges.count(), 1);
    EXPECT_EQ(liveSeenByObserver, (QList<std::optional<QUuid>>{live, live}));

    // Without the live cue the show is idle and its time stops.
    edited = model->cues();
    // Removing index 3 drops the live cue itself.
    edited.removeAt(3);
    model->setCues(edited);
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_FALSE(model->isRunning());
}

TEST_F(CueListViewModelTest, IndicesFromOutsideAreChecked)
{
    const auto model = makeModel();
    model->setCues(QList<Cue>(3));
    model->setCurrentCueIndex(1);
    // -1, the size 3 and 99 are all out of range. setCurrentCueIndex and playCue both ignore them,
    // and cue 1 stays current.
    for (const qsizetype invalid : {qsizetype(-1), qsizetype(3), qsizetype(99)}) {
        model->setCurrentCueIndex(invalid);
        model->playCue(invalid);
        ASSERT_TRUE(model->currentCueIndex());
        EXPECT_EQ(*model->currentCueIndex(), 1);
    }
    // Setting the current index by hand did not start the show's clock.
    EXPECT_FALSE(model->isRunning());
}
