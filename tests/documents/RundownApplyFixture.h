// A running show whose cues a rundown is about to replace: its first cue on air, the second one's preload
// pending, a planned start and a project path set.
#pragma once

#include "engine/EngineFixture.h"

class RundownApplyFixture : public EngineFixture {
protected:
    const QDateTime oldPlannedStart = QDateTime(QDate(2026, 6, 1), QTime(20, 0), Qt::UTC);
    const QUrl oldProjectPath = QUrl::fromLocalFile(QStringLiteral("/shows/old.brevantor"));

    void startRunningShow()
    {
        Cue first = makeCue(QStringLiteral("First"), CueType::instart, QStringLiteral("FIRST"));
        first.duration = 10;
        first.preloadNext = true;
        Cue second = makeCue(QStringLiteral("Second"), CueType::instart, QStringLiteral("SECOND"));
        model->setCues({first, second});
        model->setPlannedShowStartTime(oldPlannedStart);
        model->setCurrentProjectPath(oldProjectPath);
        model->go();
        advanceSeconds(1);
        ASSERT_TRUE(model->isRunning());
        ASSERT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"FIRST\"")});
        model->setHasUnsavedChanges(false);
    }

    void expectStillRunningUnchanged()
    {
        EXPECT_EQ(model->showName(), QStringLiteral("Untitled Show"));
        EXPECT_EQ(model->cues().size(), 2);
        EXPECT_EQ(model->currentCueIndex(), 0);
        EXPECT_TRUE(model->isRunning());
        EXPECT_FALSE(model->hasUnsavedChanges());
    }

    // Nothing of the old running order goes on: no cue, no time, and the old show's preload, due by now,
    // never reaches the server. Media on the devices were not stopped (nothing else was sent).
    void expectOldShowStopped()
    {
        EXPECT_FALSE(model->isRunning());
        EXPECT_EQ(model->elapsedTime(), 0);
        EXPECT_EQ(model->currentCueIndex(), std::nullopt);
        advanceSeconds(9);
        // Several rounds of the scaled preload timer (8 s at the fixture's scale), so a preload left
        // pending would have been sent.
        QTest::qWait(300);
        EXPECT_EQ(sentLines(), QStringList());
    }
};
