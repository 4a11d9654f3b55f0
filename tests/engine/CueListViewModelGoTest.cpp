// GO, stop and play at index, end to end: the lines a loopback playout server receives, in order.
#include "EngineFixture.h"

// Each test drives the fixture's model and reads sentLines(). Judging by how the tests use it,
// this returns the lines received since the previous call, so a call whose result is thrown away
// clears the earlier traffic.
class CueListViewModelGoTest : public EngineFixture {};

TEST_F(CueListViewModelGoTest, GoGoStopOnAThreeCueShow)
{
    model->setCues({makeCue(QStringLiteral("A"), CueType::instart, QStringLiteral("A"), VideoEndAction::stop),
                    makeCue(QStringLiteral("B"), CueType::instart, QStringLiteral("B")),
                    makeCue(QStringLiteral("C"), CueType::instart, QStringLiteral("C"))});
    model->go();
    model->go();
    model->stop();
    // A's stop end action makes the second GO clear 1-10 before B plays. The final STOP comes from
    // stop() taking B off. Default cues use channel 1, layer 10.
    EXPECT_EQ(sentLines(), (QStringList{R"(PLAY 1-10 "A")", "STOP 1-10", R"(PLAY 1-10 "B")", "STOP 1-10"}));
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_FALSE(model->isRunning());

    // Stop made the show idle: the next GO starts at the first cue again.
    model->go();
    EXPECT_EQ(sentLines(), QStringList{R"(PLAY 1-10 "A")"});
    EXPECT_EQ(model->currentCueIndex(), 0);
}

// What leaves the air for each kind of cue when GO moves on from it or stop takes it off. The subject cue
// carries a graphic and a clip item; the cue after it plays NEXT on 2-10.
TEST_F(CueListViewModelGoTest, StopRulesByCueTypeEndActionAndPath)
{
    // Across all cases, item stops (itemStops) appear only on the stop path: GO never clears the
    // subject's items. Talk cues never send a clear on GO even with the stop end action.
    // Countdowns always send the same three lines on both paths.
    enum class Path { go, stop };
    struct Case {
        const char *name;
        CueType type;
        VideoEndAction endAction;
        Path path;
        QStringList lines;
        bool onLocalOutput = false;
    };
    const QString next = QStringLiteral(R"(PLAY 2-10 "NEXT")");
    const QStringList itemStops{"CG 1-20 STOP 1", "STOP 3-30"};
    const QStringList countdownStop{"CG 1-10 STOP 1", "STOP 1-10", "STOP 1-9"};
    const QList<Case> cases{
        {"instart freeze, GO", CueType::instart, VideoEndAction::freeze, Path::go, {next}},
        {"instart clear, GO", CueType::instart, VideoEndAction::stop, Path::go, {"STOP 1-10", next}},
        {"instart freeze, stop", CueType::instart, VideoEndAction::freeze, Path::stop,
         QStringList{"STOP 1-10"} + itemStops},
        {"spreektijd clear, GO", CueType::talk, VideoEndAction::stop, Path::go, {next}},
        {"spreektijd freeze, stop", CueType::talk, VideoEndAction::freeze, Path::stop,
         QStringList{"STOP 1-10"} + itemStops},
        {"countdown freeze, GO", CueType::countdown, VideoEndAction::freeze, Path::go,
         countdownStop + QStringList{next}},
        {"countdown clear, stop", CueType::countdown, VideoEndAction::stop, Path::stop,
         countdownStop + itemStops},
        {"playlist freeze, GO", CueType::playlist, VideoEndAction::freeze, Path::go, {next}},
        {"playlist clear, GO: the clip on air",
         CueType::playlist,
         VideoEndAction::stop,
         Path::go,
         {"STOP 1-10", next}},
        {"playlist freeze, stop: the clip on air, not the items",
         CueType::playlist,
         VideoEndAction::freeze,
         Path::stop,
         {"STOP 1-10"}},
        {"local output clear, GO: nothing on the server",
         CueType::instart,
         VideoEndAction::stop,
         Path::go,
         {next},
         true},
        {"local output, stop: only its items", CueType::instart, VideoEndAction::freeze, Path::stop,
         itemStops, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Countdown cases get a background video, so the countdownStop lines have something to
        // clear.
        Cue subject = makeCue(QStringLiteral("Subject"), c.type, QStringLiteral("SUBJECT"), c.endAction);
        subject.duration = 60;
        if (c.onLocalOutput)
            subject.targetDeviceID = localOutput.id;
        if (c.type == CueType::countdown)
            subject.countdownBgVideo = QStringLiteral("BG");
        MediaItem graphic = makeItem(QStringLiteral("Lower third"), QStringLiteral("LT"), 5, true);
        graphic.targetDeviceID = server.id;
        MediaItem clip = makeItem(QStringLiteral("Clip"), QStringLiteral("CLIP"), 5);
        clip.channel = 3;
        clip.layer = 30;
        if (c.type == CueType::playlist) {
            // Playlist clips without a device play on the cue's channel and layer.
            graphic = makeItem(QStringLiteral("One"), QStringLiteral("ONE"), 30);
            clip = makeItem(QStringLiteral("Two"), QStringLiteral("TWO"), 30);
        }
        subject.mediaItems = {graphic, clip};
        Cue after = makeCue(QStringLiteral("Next"), CueType::instart, QStringLiteral("NEXT"));
        after.channel = 2;
        model->setCues({subject, after});
        model->playCue(0);
        // The lines from playCue are drained, so only the path's own lines are compared.
        sentLines();

        if (c.path == Path::go)
            model->go();
        else
            model->stop();
        EXPECT_EQ(sentLines(), c.lines);
        // Each case is returned to idle. The reset sends nothing to the server, so it does not
        // leak lines into the next case.
        model->resetPlayback();
    }
}

TEST_F(CueListViewModelGoTest, FirstGoStartsTheShowWithMediaThenCommandsThenTheClock)
{
    EXPECT_FALSE(model->showStartTime());
    model->go();
    // GO on an empty list neither starts the show nor selects a cue.
    EXPECT_FALSE(model->showStartTime()) << "no cues, no start";
    EXPECT_FALSE(model->currentCueIndex());

    Cue opening = makeCue(QStringLiteral("Opening"), CueType::instart, QStringLiteral("OPEN"));
    for (const QString &raw :
         {QStringLiteral("MIXER 1-10 OPACITY 1"), QStringLiteral("MIXER 1-20 OPACITY 0")}) {
        DeviceCommand command;
        command.targetDeviceID = server.id;
        command.action = DeviceCommandAction::rawCommand;
        command.rawCommand = raw;
        opening.deviceCommands.append(command);
    }
    model->setCues({opening, makeCue(QStringLiteral("Next"), CueType::talk)});
    // The clock is advanced before GO, so matching wallNow() proves that the start time was taken
    // at the GO itself.
    clock.advanceSeconds(3);
    model->go();
    // The cue's media plays first, then its raw commands in list order.
    EXPECT_EQ(sentLines(),
              (QStringList{R"(PLAY 1-10 "OPEN")", "MIXER 1-10 OPACITY 1", "MIXER 1-20 OPACITY 0"}));
    EXPECT_EQ(model->showStartTime(), clock.wallNow());
    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_TRUE(model->isRunning());
    EXPECT_EQ(model->elapsedTime(), 0);
}

TEST_F(CueListViewModelGoTest, GoAtTheLastCueOnlyStopsTheClockAndTheGroup)
{
    const QUuid group = QUuid::createUuid();
    Cue member = makeCue(QStringLiteral("Member"), CueType::instart, QStringLiteral("MEMBER"));
    member.layer = 20;
    member.groupID = group;
    Cue last =
        makeCue(QStringLiteral("Last"), CueType::instart, QStringLiteral("LAST"), VideoEndAction::stop);
    last.groupID = group;
    model->setCues({member, last});
    // Playing a grouped cue also starts the other members of its group, here MEMBER on 1-20 after
    // LAST.
    model->playCue(1);
    EXPECT_EQ(sentLines(), (QStringList{R"(PLAY 1-10 "LAST")", R"(PLAY 1-20 "MEMBER")"}));
    advanceSeconds(4);
    EXPECT_EQ(model->elapsedTime(), 4.0);

    // Both presses give the same result. With no next cue, GO sends STOP 1-20 for the group member
    // only, even though LAST has the stop end action. The index stays at 1, the clock stops and
    // resets, and no show end time is set.
    for (int press = 0; press < 2; ++press) {
        model->go();
        EXPECT_EQ(sentLines(), QStringList{"STOP 1-20"});
        EXPECT_EQ(model->currentCueIndex(), 1);
        EXPECT_FALSE(model->isRunning());
        EXPECT_EQ(model->elapsedTime(), 0);
        EXPECT_FALSE(model->showEndTime());
    }
}

TEST_F(CueListViewModelGoTest, PlayAtIndexLeavesTheCueOnAirRunning)
{
    model->setCues({makeCue(QStringLiteral("A"), CueType::instart, QStringLiteral("A"), VideoEndAction::stop),
                    makeCue(QStringLiteral("B"), CueType::instart, QStringLiteral("B")),
                    makeCue(QStringLiteral("C"), CueType::instart, QStringLiteral("C"))});
    model->go();
    advanceSeconds(2);
    model->playCue(2);
    // Jumping to C sends no STOP for A despite A's stop end action: play at index leaves A on air.
    // The elapsed time restarts at 0.
    EXPECT_EQ(sentLines(), (QStringList{R"(PLAY 1-10 "A")", R"(PLAY 1-10 "C")"}));
    EXPECT_EQ(model->currentCueIndex(), 2);
    EXPECT_EQ(model->elapsedTime(), 0);
    EXPECT_TRUE(model->isRunning());

    model->stop();
    model->stop();
    EXPECT_EQ(sentLines(), QStringList{"STOP 1-10"}) << "a second stop while idle sends nothing";
}

TEST_F(CueListViewModelGoTest, EndShowAndResetPlayback)
{
    model->setCues(
        {makeCue(QStringLiteral("A"), CueType::talk), makeCue(QStringLiteral("B"), CueType::talk)});
    // There is no start time yet, so endShow has nothing to close.
    model->endShow();
    EXPECT_FALSE(model->showEndTime()) << "nothing to end before the first start";

    model->go();
    const QDateTime started = *model->showStartTime();
    advanceSeconds(90);
    model->endShow();
    EXPECT_FALSE(model->currentCueIndex());
    EXPECT_FALSE(model->isRunning());
    ASSERT_TRUE(model->showDuration());
    EXPECT_EQ(*model->showDuration(), 90.0);

    clock.advanceSeconds(10);
    model->endShow();
    EXPECT_EQ(*model->showDuration(), 90.0) << "a second end changes nothing";
    // GO after an end starts at cue 0 again but keeps the original start time and the recorded 90
    // s duration. Only resetPlayback clears them.
    model->go();
    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_EQ(model->showStartTime(), started);
    EXPECT_EQ(*model->showDuration(), 90.0);

    model->resetPlayback();
    EXPECT_FALSE(model->showDuration());
    EXPECT_FALSE(model->showStartTime());
    EXPECT_FALSE(model->currentCueIndex());
    clock.advanceSeconds(5);
    model->go();
    EXPECT_EQ(model->showStartTime(), clock.wallNow());
    // Neither end nor reset touched the media: only the talk cues' empty plays were asked for.
    EXPECT_TRUE(sentLines().isEmpty());
}

TEST_F(CueListViewModelGoTest, GoFromACountdownKeepsTheBackgroundLayerTheNextCueWasPreloadedOnto)
{
    Cue countdown = makeCue(QStringLiteral("Break"), CueType::countdown, QStringLiteral("CD"));
    countdown.duration = 60;
    countdown.countdownBgVideo = QStringLiteral("LOOPBG");
    countdown.preloadNext = true;
    Cue next = makeCue(QStringLiteral("Show"), CueType::instart, QStringLiteral("SHOW"));
    next.layer = 9;
    model->setCues({countdown, next});
    model->go();
    sentLines();
    advanceSeconds(58);
    // On this 60 s countdown, 58 s in, the next cue (preloadNext) is loaded onto its own layer,
    // 1-9.
    EXPECT_EQ(sentLines(), QStringList{R"(LOADBG 1-9 "SHOW")"});

    model->go();
    // The countdown's own lines go out, then SHOW plays on 1-9. No STOP 1-9 is sent, unlike the
    // stop path below, so the preloaded layer is not cleared before it plays.
    EXPECT_EQ(sentLines(), (QStringList{"CG 1-10 STOP 1", "STOP 1-10", R"(PLAY 1-9 "SHOW")"}));

    // Stop takes the background with it.
    model->playCue(0);
    sentLines();
    model->stop();
    EXPECT_EQ(sentLines(), (QStringList{"CG 1-10 STOP 1", "STOP 1-10", "STOP 1-9"}));
}

// Commands that cannot reach their device (it has no link) are known, by cue and device, from the start that
// sent them until the next start; whatever can go out still goes.
TEST_F(CueListViewModelGoTest, CommandsThatReachNoDeviceAreKnownUntilTheNextStart)
{
    // The offline server, router and mixer are built with a false final argument. This is the case
    // the name and heading describe, where the device has no link.
    const Device offline = loopbackDevice(QStringLiteral("Offline server"), DeviceType::casparCG,
                                          unusedLoopbackPort(), ConnectionType::tcp, false);
    const Device router = loopbackDevice(QStringLiteral("Router"), DeviceType::kFrame, unusedLoopbackPort(),
                                         ConnectionType::tcp, false);
    const Device mixer =
        loopbackDevice(QStringLiteral("Mixer"), DeviceType::atem, 9910, ConnectionType::udp, false);
    hub().setDevices({server, localOutput, offline, router, mixer});
    const auto command = [](const Device &device, DeviceCommandAction action) {
        DeviceCommand made;
        made.targetDeviceID = device.id;
        made.action = action;
        made.inputIndex = 2;
        made.outputIndex = 1;
        return made;
    };
    const auto on = [](Cue cue, const Device &device) {
        cue.targetDeviceID = device.id;
        return cue;
    };
    const QUuid group = QUuid::createUuid();

    Cue switching = on(makeCue(QStringLiteral("Switch"), CueType::talk), server);
    // The router has two commands but is expected once in the missed names, with names in
    // first-seen order: Router, Mixer.
    switching.deviceCommands = {command(router, DeviceCommandAction::kFrameSetXPT),
                                command(mixer, DeviceCommandAction::cut),
                                command(router, DeviceCommandAction::kFrameSetXPT)};
    Cue lead = on(makeCue(QStringLiteral("Lead"), CueType::instart, QStringLiteral("LEAD")), server);
    lead.groupID = group;
    Cue member = on(makeCue(QStringLiteral("Member"), CueType::instart, QStringLiteral("MEMBER")), offline);
    member.groupID = group;
    model->setCues(
        {on(makeCue(QStringLiteral("Fine"), CueType::instart, QStringLiteral("FINE")), server),
         on(makeCue(QStringLiteral("Offline clip"), CueType::instart, QStringLiteral("CLIP")), offline),
         switching, on(makeCue(QStringLiteral("Countdown"), CueType::countdown), offline), lead,
         on(makeCue(QStringLiteral("Fine again"), CueType::instart, QStringLiteral("AGAIN")), server),
         member});

    struct Step {
        QStringList missed;
        QStringList sent;
    };
    // One step per GO, so step i is cue i. The Offline clip sends nothing. Switching, a talk cue
    // on the server, sends nothing itself. Lead plays while its group member's offline server is
    // missed. Fine again clears the record.
    const QList<Step> steps = {
        {{}, {R"(PLAY 1-10 "FINE")"}},
        {{QStringLiteral("Offline server")}, {}},
        {{QStringLiteral("Router"), QStringLiteral("Mixer")}, {}},
        {{QStringLiteral("Offline server")}, {}},
        {{QStringLiteral("Offline server")}, {R"(PLAY 1-10 "LEAD")"}},
        {{}, {R"(PLAY 1-10 "AGAIN")"}},
    };
    QSignalSpy changes(model.get(), &CueListViewModel::unsentCommandsChanged);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        model->go();
        const Cue &cue = model->cues().at(i);
        EXPECT_EQ(sentLines(), steps[i].sent);
        if (steps[i].missed.isEmpty()) {
            EXPECT_FALSE(model->unsentCommands());
            EXPECT_TRUE(model->unsentCommandsText(cue.id).isEmpty());
            continue;
        }
        ASSERT_TRUE(model->unsentCommands());
        EXPECT_EQ(model->unsentCommands()->cueID, cue.id);
        EXPECT_EQ(model->unsentCommands()->deviceNames, steps[i].missed);
        EXPECT_EQ(model->unsentCommandsText(cue.id),
                  QStringLiteral("Niet gestuurd naar ") + steps[i].missed.join(QStringLiteral(", ")));
        // The record is tied to one cue id: asking about cue 0 gives empty text.
        EXPECT_TRUE(model->unsentCommandsText(model->cues().at(0).id).isEmpty()) << "only the cue it was";
        // It stays while the cue runs.
        advanceSeconds(1);
        EXPECT_TRUE(model->unsentCommands());
    }
    // Step 0 sends no signal because nothing was recorded yet. Steps 3 and 4 signal even though
    // the missed name is unchanged, because the cue differs.
    EXPECT_EQ(changes.count(), 5) << "set four times, cleared once";
}
