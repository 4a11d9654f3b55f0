// Grouped cues go on and off air with the cue that GO, stop or play starts or leaves.
#include "EngineFixture.h"

class CueListViewModelGroupsTest : public EngineFixture {
protected:
    // Instart cues C0..C(n-1) on layers 10, 11, ...; the given indices share one group.
    QList<Cue> showWithGroup(int count, const QList<int> &grouped)
    {
        const QUuid group = QUuid::createUuid();
        QList<Cue> cues;
        for (int i = 0; i < count; ++i) {
            Cue cue = makeCue(QStringLiteral("C%1").arg(i), CueType::instart, QStringLiteral("C%1").arg(i));
            cue.layer = 10 + i;
            if (grouped.contains(i))
                cue.groupID = group;
            cues.append(cue);
        }
        return cues;
    }
};

TEST_F(CueListViewModelGroupsTest, MembersApartStartTogetherInRunningOrder)
{
    model->setCues(showWithGroup(9, {2, 5, 7}));
    model->playCue(5);
    EXPECT_EQ(sentLines(), (QStringList{R"(PLAY 1-15 "C5")", R"(PLAY 1-12 "C2")", R"(PLAY 1-17 "C7")"}));
    EXPECT_EQ(model->currentCueIndex(), 5) << "members never become current";

    model->stop();
    EXPECT_EQ(sentLines(), (QStringList{"STOP 1-15", "STOP 1-12", "STOP 1-17"}));
}

TEST_F(CueListViewModelGroupsTest, GoInsideAGroupStopsTheOthersThenStartsThemAgainAsMembers)
{
    QList<Cue> cues = showWithGroup(6, {3, 4, 5});
    cues[3].videoEndAction = VideoEndAction::stop;
    model->setCues(cues);
    model->playCue(3);
    sentLines();

    model->go();
    EXPECT_EQ(sentLines(), (QStringList{"STOP 1-14", "STOP 1-15", // the other members of cue 3
                                        "STOP 1-13",              // cue 3 leaves by its own GO rule
                                        R"(PLAY 1-14 "C4")",      // cue 4 is current now
                                        R"(PLAY 1-13 "C3")", R"(PLAY 1-15 "C5")"}));
}

TEST_F(CueListViewModelGroupsTest, UngroupedOrLoneCuesAndBadIndicesTouchNothing)
{
    model->setCues(showWithGroup(3, {1}));
    for (const qsizetype index : {qsizetype(-1), qsizetype(0), qsizetype(1), qsizetype(3)}) {
        model->startGroupedCues(index);
        model->stopGroupedCues(index);
    }
    EXPECT_TRUE(sentLines().isEmpty());
}

TEST_F(CueListViewModelGroupsTest, MembersStartAndStopByTheirType)
{
    const QUuid group = QUuid::createUuid();
    Cue leader = makeCue(QStringLiteral("Leader"), CueType::instart, QStringLiteral("LEAD"));
    leader.groupID = group;

    // A talk member: started bare, stopped with each of its graphics.
    Cue talk = makeCue(QStringLiteral("Talk"), CueType::talk, QStringLiteral("TALKBG"));
    talk.layer = 11;
    talk.groupID = group;
    MediaItem lowerThird = makeItem(QStringLiteral("Name"), QStringLiteral("LT"), 0, true);
    lowerThird.templateData = {{QStringLiteral("text"), QStringLiteral("Anna")}};
    talk.mediaItems = {lowerThird};

    // A countdown member with a background: stopped without a next cue, so its background always goes.
    Cue countdown = makeCue(QStringLiteral("Break"), CueType::countdown, QStringLiteral("CD"));
    countdown.channel = 2;
    countdown.layer = 20;
    countdown.duration = 90;
    countdown.countdownBgVideo = QStringLiteral("LOOPBG");
    countdown.preloadNext = true;
    countdown.groupID = group;

    // A playlist member plays as a plain cue, and is stopped as one plus its clips.
    Cue playlist = makeCue(QStringLiteral("Reel"), CueType::playlist, QStringLiteral("REEL"));
    playlist.layer = 12;
    playlist.groupID = group;
    playlist.mediaItems = {makeItem(QStringLiteral("One"), QStringLiteral("ONE"), 10)};

    // A member on a local output gets nothing on the playout server.
    Cue screen = makeCue(QStringLiteral("Screen"), CueType::instart, QStringLiteral("SCREEN"));
    screen.targetDeviceID = localOutput.id;
    screen.groupID = group;

    model->setCues({leader, talk, countdown, playlist, screen});
    model->playCue(0);
    const QStringList started = sentLines();
    ASSERT_EQ(started.size(), 5) << started.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(started.mid(0, 3),
              (QStringList{R"(PLAY 1-10 "LEAD")", R"(PLAY 1-11 "TALKBG")", R"(PLAY 2-19 "LOOPBG" LOOP)"}));
    EXPECT_TRUE(started.at(3).startsWith(QStringLiteral(R"(CG 2-20 ADD 1 "CD" 1 )")));
    EXPECT_EQ(started.mid(4), (QStringList{R"(PLAY 1-12 "REEL")"}));

    model->stop();
    EXPECT_EQ(sentLines(), (QStringList{"STOP 1-10", "STOP 1-11", "CG 1-20 STOP 1", "CG 2-20 STOP 1",
                                        "STOP 2-20", "STOP 2-19", "STOP 1-12", "STOP 1-20"}));
}
