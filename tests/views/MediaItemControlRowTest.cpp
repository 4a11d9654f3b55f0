// A media-item line of the running cue plays and stops its item over the hub, and shows playing only when
// sent.
#include "OverviewFixture.h"

#include <QToolButton>

// startCueWithItem loads one talk cue holding the item, plays it and drains sentLines so that only
// lines from the test's own clicks are counted. It expects the running cue to show its item lines
// and returns the first one, or null.
class MediaItemControlRowTest : public OverviewFixture {
protected:
    MediaItemControlRow *startCueWithItem(const MediaItem &item)
    {
        Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
        cue.mediaItems = {item};
        model->setCues({cue});
        model->playCue(0);
        sentLines();
        EXPECT_TRUE(view->cueRow(cue.id)->mediaItemsVisible());
        return view->list()->mediaItemLines(cue.id).value(0);
    }
};

TEST_F(MediaItemControlRowTest, PlayAndStopReachThePlayoutServer)
{
    MediaItem item = makeItem(QStringLiteral("Naam"), QStringLiteral("LT_ENKEL"), 0, true);
    MediaItemControlRow *line = startCueWithItem(item);
    ASSERT_TRUE(line);
    // The first click plays: exactly one CG ADD line naming the item; only its start is checked.
    QTest::mouseClick(line->playStopButton(), Qt::LeftButton);
    EXPECT_TRUE(line->isPlaying());
    const QStringList played = sentLines();
    ASSERT_EQ(played.size(), 1);
    EXPECT_TRUE(played[0].startsWith(QStringLiteral(R"(CG 1-20 ADD 1 "LT_ENKEL" 1 )")))
        << played[0].toStdString();
    // The second click stops; sentLines gives only the line sent since the previous call.
    QTest::mouseClick(line->playStopButton(), Qt::LeftButton);
    EXPECT_FALSE(line->isPlaying());
    EXPECT_EQ(sentLines(), (QStringList{"CG 1-20 STOP 1"}));
}

TEST_F(MediaItemControlRowTest, ALocalOutputItemSendsNothingOverAmcp)
{
    // The item targets the local output, so neither play nor stop sends an AMCP line.
    MediaItem item = makeItem(QStringLiteral("Clip"), QStringLiteral("CLIP"));
    item.targetDeviceID = localOutput.id;
    MediaItemControlRow *line = startCueWithItem(item);
    ASSERT_TRUE(line);
    QTest::mouseClick(line->playStopButton(), Qt::LeftButton);
    QTest::mouseClick(line->playStopButton(), Qt::LeftButton);
    EXPECT_TRUE(sentLines().isEmpty());
}

TEST_F(MediaItemControlRowTest, WithoutALinkTheLineStaysStopped)
{
    // With every link down, a click cannot leave the line showing playing.
    hub().disconnectAll();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !hub().connectionStates().value(server.id); }, 5000));
    MediaItem item = makeItem(QStringLiteral("Naam"), QStringLiteral("LT_ENKEL"), 0, true);
    Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
    cue.mediaItems = {item};
    model->setCues({cue});
    model->playCue(0);
    MediaItemControlRow *line = view->list()->mediaItemLines(cue.id).value(0);
    ASSERT_TRUE(line);
    QTest::mouseClick(line->playStopButton(), Qt::LeftButton);
    EXPECT_FALSE(line->isPlaying());
}

TEST_F(MediaItemControlRowTest, LeavingTheRunningCueStopsTheLine)
{
    MediaItemControlRow *line =
        startCueWithItem(makeItem(QStringLiteral("Naam"), QStringLiteral("LT"), 0, true));
    QTest::mouseClick(line->playStopButton(), Qt::LeftButton);
    ASSERT_TRUE(line->isPlaying());
    // Stopping the model ends the running cue, and the line is stopped with it.
    model->stop();
    EXPECT_FALSE(line->isPlaying());
}
