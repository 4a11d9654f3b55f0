// The playlist block of the editor: clips added and dropped, their cards, the total line, the durations
// fetched one by one or all at once, and the clip rows and media fields acting on their own clip by id.
#include "PlaylistFixture.h"
#include "support/TypeInto.h"
#include "support/WheelTurn.h"
#include "views/editor/EditorControls.h"
#include "views/editor/EditorFileChooser.h"
#include "views/editor/PlaylistDefaultDeviceSection.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/SymbolIcons.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>

namespace {

// Adds helpers to the playlist fixture for typing, listing clip names and adding servers whose
// answers the test holds back.
class PlaylistSectionTest : public PlaylistFixture {
protected:
    // Types text into a field as the operator would, replacing what it held; then Return when asked.
    static void type(QLineEdit *field, const QString &text, bool pressReturn = false)
    {
        typeInto(field, text);
        if (pressReturn)
            QTest::keyClick(field, Qt::Key_Return);
    }

    // Clip names in their stored order, read anew from the show.
    QStringList clipNames() const
    {
        QStringList names;
        for (const MediaItem &each : clips())
            names.append(each.name);
        return names;
    }

    // A server of its own that answers each CINF only when the test says so.
    struct HeldServer {
        // The peer listens on a port of its own; its responder returns nothing, so a query stays
        // open until the test answers with sendToAll.
        LoopbackTcpPeer peer;
        Device device;
    };
    // Appends the held server to the hub's current devices rather than replacing them, so the
    // fixture's server and local output stay known.
    std::unique_ptr<HeldServer> heldServer(const QString &name)
    {
        auto held = std::make_unique<HeldServer>();
        held->peer.setResponder([](const QString &) { return QList<QByteArray>(); });
        held->device = loopbackDevice(name, DeviceType::casparCG, held->peer.port());
        QList<Device> devices = hub().devices();
        devices.append(held->device);
        hub().setDevices(devices);
        return held;
    }
};

// Adding clips follows this rule: each new clip takes the cue's device, channel 1 and layer 10,
// and is named "Clip " with the count of clips after adding. With three clips, deleting the first
// leaves "Clip 2" and "Clip 3". The next two additions then count to 3 and 4, giving "Clip 3"
// again and "Clip 4".
TEST_F(PlaylistSectionTest, ClipsAreAddedWithTheCuesDeviceAndNamedAfterTheirPlace)
{
    openPlaylist(server.id);
    PlaylistSection &block = section();
    EXPECT_FALSE(block.isHidden());
    // With no clips there is nothing to fetch, so the fetch-all button and the total line are
    // hidden and the empty hint is shown.
    EXPECT_TRUE(block.fetchAllButton()->isHidden());
    EXPECT_FALSE(block.addButton()->isHidden());
    EXPECT_FALSE(block.emptyHint()->isHidden());
    EXPECT_TRUE(block.totalLine()->isHidden());

    block.addButton()->click();
    // The count text has no singular form: one clip shows "(1 clips)".
    EXPECT_EQ(block.countText()->text(), QStringLiteral("(1 clips)"));
    block.addButton()->click();
    block.addButton()->click();
    EXPECT_EQ(clipNames(), QStringList({"Clip 1", "Clip 2", "Clip 3"}));
    for (const MediaItem &each : clips()) {
        EXPECT_EQ(each.targetDeviceID, server.id);
        EXPECT_EQ(each.channel, 1);
        EXPECT_EQ(each.layer, 10);
        EXPECT_EQ(each.duration, 0);
        EXPECT_TRUE(each.mediaName.isEmpty());
        EXPECT_TRUE(each.localMediaPath.isEmpty());
    }
    EXPECT_FALSE(block.fetchAllButton()->isHidden());
    EXPECT_TRUE(block.emptyHint()->isHidden());
    EXPECT_FALSE(block.totalLine()->isHidden());
    EXPECT_EQ(block.totalText()->text(), QStringLiteral("Totale duur: 00:00"));
    EXPECT_EQ(block.countText()->text(), QStringLiteral("(3 clips)"));

    // Cards are kept by clip id and told their place: deleting the first renumbers the others in place.
    const QUuid second = clips().at(1).id;
    PlaylistClipCard *secondCard = block.card(second);
    card(clips().at(0).id).clipRow()->deleteButton()->click();
    EXPECT_EQ(block.card(second), secondCard);
    EXPECT_EQ(secondCard->clipRow()->badge()->text(), QStringLiteral("1"));
    // Names are neither unique nor renumbered.
    block.addButton()->click();
    block.addButton()->click();
    EXPECT_EQ(clipNames(), QStringList({"Clip 2", "Clip 3", "Clip 3", "Clip 4"}));

    // The default block's values are copied when a clip is made, not linked.
    auto *defaults = form->section<PlaylistDefaultDeviceSection>();
    ASSERT_FALSE(defaults->isHidden());
    type(defaults->channelField(), QStringLiteral("5"));
    EXPECT_EQ(showCue(cueID).channel, 5);
    block.addButton()->click();
    EXPECT_EQ(clips().at(3).channel, 1);
    EXPECT_EQ(clips().at(4).channel, 5);
    EXPECT_EQ(clips().at(4).name, QStringLiteral("Clip 5"));
}

// Only video files become clips: a lone .txt drop returns false and adds nothing. A mixed drop
// takes a.MOV and c.mp4 in order, whatever the case of the extension. Each is named after its base
// name, takes the upper-cased base name as media name, and keeps its path.
TEST_F(PlaylistSectionTest, DroppedVideoFilesOnALocalOutputBecomeClipsThatFetchAllMeasures)
{
    const QString a = movie(QStringLiteral("a.MOV"), 12.6);
    const QString c = movie(QStringLiteral("c.mp4"), 29.6);
    const QString b = files.filePath(QStringLiteral("b.txt"));
    openPlaylist(localOutput.id);
    PlaylistSection &block = section();

    EXPECT_FALSE(block.handlePlaylistDrop({QUrl::fromLocalFile(b)}));
    EXPECT_TRUE(clips().isEmpty());
    EXPECT_TRUE(
        block.handlePlaylistDrop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)}));
    ASSERT_EQ(clips().size(), 2);
    EXPECT_EQ(clipNames(), QStringList({"a", "c"}));
    EXPECT_EQ(clips().at(0).mediaName, QStringLiteral("A"));
    EXPECT_EQ(clips().at(1).mediaName, QStringLiteral("C"));
    EXPECT_EQ(clips().at(0).localMediaPath, a);
    EXPECT_EQ(clips().at(1).localMediaPath, c);
    EXPECT_EQ(clips().at(0).targetDeviceID, localOutput.id);
    EXPECT_EQ(clips().at(0).duration, 0);
    EXPECT_TRUE(card(clips().at(0).id).mediaField()->showsLocalForm());

    // The button stays disabled while the fetch runs. The two files measure 12.6 s and 29.6 s,
    // which are stored as 13 and 30, so the cue totals 43. Local files send no AMCP line.
    block.fetchAllButton()->click();
    EXPECT_FALSE(block.fetchAllButton()->isEnabled());
    ASSERT_TRUE(waitUntilFetchAllEnds());
    EXPECT_EQ(clips().at(0).duration, 13);
    EXPECT_EQ(clips().at(1).duration, 30);
    EXPECT_EQ(showCue(cueID).duration, 43);
    EXPECT_EQ(block.totalText()->text(), QStringLiteral("Totale duur: 00:43"));
    EXPECT_TRUE(block.fetchAllButton()->isEnabled());
    EXPECT_TRUE(sentLines().isEmpty());

    // A file dragged onto a clip's field reaches the block too and becomes a clip.
    const QString d = files.filePath(QStringLiteral("d.m4v"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(d)});
    mime.setText(QUrl::fromLocalFile(d).toString());
    // The name field refuses drops, so the events sent to the block stand for a drag over the
    // field. Clip a's name stays "a" and does not take the path.
    QLineEdit *nameField = card(clips().at(0).id).clipRow()->nameField();
    EXPECT_FALSE(nameField->acceptDrops());
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&block, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&block, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(clips().size(), 3);
    EXPECT_EQ(clips().at(2).localMediaPath, d);
    EXPECT_EQ(nameField->text(), QStringLiteral("a"));

    // On a server cue a dropped file keeps no path: the server plays it by name.
    form->cue().update([&](Cue &cue) { cue.targetDeviceID = server.id; });
    EXPECT_TRUE(
        block.handlePlaylistDrop({QUrl::fromLocalFile(files.filePath(QStringLiteral("intro.final.mxf")))}));
    EXPECT_EQ(clips().last().name, QStringLiteral("intro.final"));
    EXPECT_EQ(clips().last().mediaName, QStringLiteral("INTRO.FINAL"));
    EXPECT_TRUE(clips().last().localMediaPath.isEmpty());
}

// The expected durations trace clip by clip. A is asked as "amb" and the server answers 625 frames
// at 1/50, 12.5 s, stored as 13. B's 501 answer leaves 0. C (20) and H (-4) already have a
// non-zero duration and are not asked. D has no device on a cue without one, E's connection is
// closed, F has no file and G's device is unknown, so all stay 0. The total is 13 + 20 - 4 = 29,
// replacing the 99 set before.
TEST_F(PlaylistSectionTest, FetchAllAsksTheServersOfClipsWithoutDurationAndRecomputesTheTotalOnce)
{
    // A server that closes the connection on a duration query.
    LoopbackTcpPeer closing;
    // Answers nothing and closes every connection on the next turn of the event loop, so the query
    // fails by disconnection rather than by a reply.
    closing.setResponder([&closing](const QString &) {
        QTimer::singleShot(0, &closing, [&closing]() { closing.closeConnections(); });
        return QList<QByteArray>();
    });
    const Device closingServer =
        loopbackDevice(QStringLiteral("Closing"), DeviceType::casparCG, closing.port());
    hub().setDevices({server, localOutput, closingServer});

    MediaItem localWithoutFile = serverClip(QStringLiteral("F"), QStringLiteral("LOCAL"), localOutput.id);
    const QList<MediaItem> list{
        serverClip(QStringLiteral("A"), QStringLiteral("amb.mov"), server.id),
        serverClip(QStringLiteral("B"), QStringLiteral("MISSING"), server.id),
        serverClip(QStringLiteral("C"), QStringLiteral("SET"), server.id, 20),
        serverClip(QStringLiteral("D"), QStringLiteral("NODEVICE"), std::nullopt),
        serverClip(QStringLiteral("E"), QStringLiteral("GONE"), closingServer.id),
        localWithoutFile,
        serverClip(QStringLiteral("G"), QStringLiteral("GHOST"), QUuid::createUuid()),
        serverClip(QStringLiteral("H"), QStringLiteral("NEGATIVE"), server.id, -4),
    };
    openPlaylist(std::nullopt, list);
    // The cue duration is set to 99 so that the check can see it recomputed from the clips.
    form->cue().update([](Cue &cue) { cue.duration = 99; });

    section().fetchAllButton()->click();
    EXPECT_TRUE(form->state().isFetchingAllPlaylistDurations);
    ASSERT_TRUE(waitUntilFetchAllEnds());
    const QList<double> expected{13, 0, 20, 0, 0, 0, 0, -4};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(clips().at(i).duration, expected.at(i)) << clips().at(i).name.toStdString();
    EXPECT_EQ(showCue(cueID).duration, 29);

    // Queries to different clips can go out in any order, so the sent lines are sorted before
    // comparing.
    QStringList asked = sentLines();
    asked.sort();
    EXPECT_EQ(asked, QStringList({"CINF \"MISSING\"", "CINF \"amb\""}));
    EXPECT_EQ(closing.lines(), QStringList({"CINF \"GONE\""}));
}

// Both clips already have durations, so nothing is asked, yet the total is still recomputed to 5 +
// 7 = 12, replacing 99.
TEST_F(PlaylistSectionTest, FetchAllWithNothingToAskEndsAfterThePress)
{
    openPlaylist(server.id, {serverClip(QStringLiteral("A"), QStringLiteral("AMB"), server.id, 5),
                             serverClip(QStringLiteral("B"), QStringLiteral("INTRO"), server.id, 7)});
    form->cue().update([](Cue &cue) { cue.duration = 99; });
    section().fetchAllButton()->click();
    // The final step runs after the press has returned, not inside it.
    EXPECT_TRUE(form->state().isFetchingAllPlaylistDurations);
    EXPECT_FALSE(section().fetchAllButton()->isEnabled());
    ASSERT_TRUE(waitUntilFetchAllEnds());
    EXPECT_EQ(showCue(cueID).duration, 12);
    EXPECT_TRUE(section().fetchAllButton()->isEnabled());
    EXPECT_TRUE(sentLines().isEmpty());
}

// X and Y wait on held servers while Z is answered at once: 625 frames at 1/50 gives 13. Y's later
// answer of 500 frames at 1/25 lands nowhere, because Y has been deleted. X's 250 frames at 1/25
// give 10 on X, which is now first. The total is 10 + 13 = 23.
TEST_F(PlaylistSectionTest, AnswersLandOnTheClipTheyWereAskedForWhereverItMovedAndNowhereOnceItIsGone)
{
    // Raises the timer scale above the fixture's 1.0 so that the held queries are not cut off
    // while the test keeps their answers back.
    setTimerScaleForTesting(2.0);
    std::unique_ptr<HeldServer> first = heldServer(QStringLiteral("First"));
    std::unique_ptr<HeldServer> second = heldServer(QStringLiteral("Second"));
    const MediaItem x = serverClip(QStringLiteral("X"), QStringLiteral("X"), first->device.id);
    const MediaItem y = serverClip(QStringLiteral("Y"), QStringLiteral("Y"), second->device.id);
    const MediaItem z = serverClip(QStringLiteral("Z"), QStringLiteral("Z"), server.id);
    openPlaylist(server.id, {x, y, z});

    section().fetchAllButton()->click();
    // Both queries must be in flight before the reorder and the delete, so each server's first
    // line is awaited first.
    ASSERT_TRUE(first->peer.waitForLines(1, 10000));
    ASSERT_TRUE(second->peer.waitForLines(1, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip(z.id).duration == 13; }, 10000));
    // X moves down to Y's old place, then Y is deleted while both queries run.
    card(x.id).clipRow()->downButton()->click();
    card(y.id).clipRow()->deleteButton()->click();
    ASSERT_EQ(clips().size(), 2);
    EXPECT_TRUE(form->state().isFetchingAllPlaylistDurations);

    second->peer.sendToAll("201 CINF OK\r\n" + cinfLine(QStringLiteral("Y"), 500, QStringLiteral("1/25")));
    first->peer.sendToAll("201 CINF OK\r\n" + cinfLine(QStringLiteral("X"), 250, QStringLiteral("1/25")));
    ASSERT_TRUE(waitUntilFetchAllEnds());
    ASSERT_EQ(clips().size(), 2);
    EXPECT_EQ(clips().at(0).id, x.id);
    EXPECT_EQ(clips().at(0).duration, 10);
    EXPECT_EQ(clips().at(1).duration, 13);
    EXPECT_EQ(showCue(cueID).duration, 23);
}

// The loading mark belongs to the clip id, not its place. After X moves down, its spinner stays
// shown and Y, now first, shows its fetch button. X's answer of 625 frames at 1/50 gives 13, and
// with Y's 4 the cue totals 17.
TEST_F(PlaylistSectionTest, FetchingOneClipMarksThatClipWhereverItMoves)
{
    setTimerScaleForTesting(2.0);
    std::unique_ptr<HeldServer> held = heldServer(QStringLiteral("Held"));
    const MediaItem x = serverClip(QStringLiteral("X"), QStringLiteral("X"), held->device.id);
    const MediaItem y = serverClip(QStringLiteral("Y"), QStringLiteral("Y"), server.id, 4);
    openPlaylist(server.id, {x, y});
    PlaylistClipRow *rowX = card(x.id).clipRow();
    PlaylistClipRow *rowY = card(y.id).clipRow();

    rowX->fetchButton()->click();
    EXPECT_TRUE(rowX->fetchButton()->isHidden());
    EXPECT_FALSE(rowX->spinner()->isHidden());
    ASSERT_TRUE(held->peer.waitForLines(1, 10000));
    rowX->downButton()->click();
    EXPECT_EQ(clips().at(1).id, x.id);
    // The spinner stays with X at its new place; Y, now first, shows its button.
    EXPECT_FALSE(rowX->spinner()->isHidden());
    EXPECT_TRUE(rowY->spinner()->isHidden());
    EXPECT_FALSE(rowY->fetchButton()->isHidden());

    held->peer.sendToAll("201 CINF OK\r\n" + cinfLine(QStringLiteral("X"), 625, QStringLiteral("1/50")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().playlistItemLoading; }, 10000));
    EXPECT_EQ(clip(x.id).duration, 13);
    EXPECT_EQ(clip(y.id).duration, 4);
    EXPECT_EQ(showCue(cueID).duration, 17);
    EXPECT_TRUE(rowX->spinner()->isHidden());
    EXPECT_FALSE(rowX->fetchButton()->isHidden());
}

// The fetch button starts work only when something can be asked. A clip on the local-output cue
// without a file, and a server clip without a media name, never set the loading mark. The 7.5 s
// WAV is measured as 8. The ghost keeps its 3 and the broken file leaves 0, so the cue totals 8 +
// 3 = 11.
TEST_F(PlaylistSectionTest, FetchingOneClipStartsOnlyWhenThereIsSomethingToAsk)
{
    const QString sound = wav(QStringLiteral("voice.wav"), 7.5);
    MediaItem local = serverClip(QStringLiteral("Local"), QString(), std::nullopt);
    local.localMediaPath = sound;
    const MediaItem localWithoutFile =
        serverClip(QStringLiteral("No file"), QStringLiteral("NAME"), std::nullopt);
    const MediaItem serverWithoutName = serverClip(QStringLiteral("No name"), QString(), server.id);
    const MediaItem ghost =
        serverClip(QStringLiteral("Ghost"), QStringLiteral("GHOST"), QUuid::createUuid(), 3);
    openPlaylist(localOutput.id, {local, localWithoutFile, serverWithoutName, ghost});

    for (const MediaItem &idle : {localWithoutFile, serverWithoutName}) {
        card(idle.id).clipRow()->fetchButton()->click();
        EXPECT_FALSE(form->state().playlistItemLoading) << idle.name.toStdString();
    }
    // A device the hub does not know is asked through the hub, which answers nothing: the mark comes and
    // goes, the duration stays.
    card(ghost.id).clipRow()->fetchButton()->click();
    EXPECT_EQ(form->state().playlistItemLoading, ghost.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().playlistItemLoading; }, 10000));
    EXPECT_EQ(clip(ghost.id).duration, 3);

    // A file that cannot be measured only ends the mark, silently.
    const QString broken = files.filePath(QStringLiteral("broken.mov"));
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write(QByteArray(4096, 'x'));
    brokenFile.close();
    // The broken file is put on the clip at index 1, the clip with no file, straight through the
    // cue update, without the file panel.
    form->cue().update([&](Cue &cue) { cue.mediaItems[1].localMediaPath = broken; });
    card(localWithoutFile.id).clipRow()->fetchButton()->click();
    EXPECT_EQ(form->state().playlistItemLoading, localWithoutFile.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().playlistItemLoading; }, 30000));
    EXPECT_EQ(clip(localWithoutFile.id).duration, 0);
    EXPECT_TRUE(logsStartingWith(QStringLiteral("[PLAYLIST]")).isEmpty());

    // A clip without a device of its own on a local-output cue is measured from its file.
    card(local.id).clipRow()->fetchButton()->click();
    EXPECT_EQ(form->state().playlistItemLoading, local.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().playlistItemLoading; }, 30000));
    EXPECT_EQ(clip(local.id).duration, 8);
    EXPECT_EQ(showCue(cueID).duration, 11);
    // Each symbol named here must resolve to an icon, not appear among the missing ones.
    for (const char *symbol :
         {"film", "film.stack", "play.tv", "clock", "arrow.down.circle", "chevron.up", "chevron.down",
          "trash", "info.circle", "plus.circle.fill", "photo.on.rectangle.angled", "arrow.right.circle"})
        EXPECT_FALSE(SymbolIcons::missingSymbols().contains(QString::fromLatin1(symbol))) << symbol;
    EXPECT_TRUE(sentLines().isEmpty());
}

// The clip with 125.7 s shows 2 minutes and 5 seconds, dropping the fraction. Clip A is first, so
// it cannot move up, and clip B is last, so it cannot move down.
TEST_F(PlaylistSectionTest, RowFieldsAndButtonsEditTheirOwnClip)
{
    const MediaItem a = serverClip(QStringLiteral("A"), QStringLiteral("AMB"), server.id, 125.7);
    const MediaItem b = serverClip(QStringLiteral("B"), QStringLiteral("INTRO"), server.id, 0);
    openPlaylist(server.id, {a, b});
    PlaylistClipRow *rowA = card(a.id).clipRow();
    PlaylistClipRow *rowB = card(b.id).clipRow();
    EXPECT_EQ(rowA->badge()->text(), QStringLiteral("1"));
    EXPECT_EQ(rowA->minutesField()->text(), QStringLiteral("2"));
    EXPECT_EQ(rowA->secondsField()->text(), QStringLiteral("5"));
    EXPECT_EQ(rowB->minutesField()->text(), QStringLiteral("0"));
    EXPECT_EQ(rowB->secondsField()->text(), QStringLiteral("0"));
    EXPECT_FALSE(rowA->upButton()->isEnabled());
    EXPECT_TRUE(rowA->downButton()->isEnabled());
    EXPECT_TRUE(rowB->upButton()->isEnabled());
    EXPECT_FALSE(rowB->downButton()->isEnabled());

    type(rowA->nameField(), QStringLiteral("Opening"));
    EXPECT_EQ(clip(a.id).name, QStringLiteral("Opening"));

    // The minutes are written when the field is left or Return is pressed; the fraction goes.
    type(rowA->minutesField(), QStringLiteral("3"));
    EXPECT_EQ(clip(a.id).duration, 125.7);
    QTest::keyClick(rowA->minutesField(), Qt::Key_Return);
    EXPECT_EQ(clip(a.id).duration, 185);
    EXPECT_EQ(showCue(cueID).duration, 185);
    // Seconds of 60 or more carry into the minutes on the next read.
    type(rowA->secondsField(), QStringLiteral("75"), true);
    EXPECT_EQ(clip(a.id).duration, 255);
    EXPECT_EQ(rowA->minutesField()->text(), QStringLiteral("4"));
    EXPECT_EQ(rowA->secondsField()->text(), QStringLiteral("15"));
    type(rowB->secondsField(), QStringLiteral("-5"), true);
    EXPECT_EQ(clip(b.id).duration, -5);
    EXPECT_EQ(showCue(cueID).duration, 250);
    // Text that is no number changes nothing and shows the stored value again.
    type(rowB->minutesField(), QStringLiteral("abc"), true);
    EXPECT_EQ(clip(b.id).duration, -5);
    EXPECT_EQ(rowB->minutesField()->text(), QStringLiteral("0"));

    // Channel, layer and device edits in B's row change only clip B; A keeps channel 1 and the
    // server.
    type(rowB->channelField(), QStringLiteral("3"));
    type(rowB->layerField(), QStringLiteral("30"));
    EXPECT_EQ(clip(b.id).channel, 3);
    EXPECT_EQ(clip(b.id).layer, 30);
    EXPECT_EQ(clip(a.id).channel, 1);
    rowB->devicePicker()->activated(0);
    EXPECT_FALSE(clip(b.id).targetDeviceID);
    EXPECT_EQ(clip(a.id).targetDeviceID, server.id);

    // Moving a clip renumbers the badges and the arrow states but leaves the total at 250.
    rowB->upButton()->click();
    EXPECT_EQ(clips().at(0).id, b.id);
    EXPECT_EQ(rowB->badge()->text(), QStringLiteral("1"));
    EXPECT_EQ(rowA->badge()->text(), QStringLiteral("2"));
    EXPECT_FALSE(rowB->upButton()->isEnabled());
    EXPECT_FALSE(rowA->downButton()->isEnabled());
    EXPECT_EQ(showCue(cueID).duration, 250);

    rowB->deleteButton()->click();
    EXPECT_EQ(showCue(cueID).duration, 255);
    EXPECT_FALSE(rowA->upButton()->isEnabled());
    EXPECT_FALSE(rowA->downButton()->isEnabled());
    rowA->deleteButton()->click();
    EXPECT_TRUE(clips().isEmpty());
    EXPECT_EQ(showCue(cueID).duration, 0);
    EXPECT_FALSE(section().emptyHint()->isHidden());
    // cardIDs is checked only after posted deferred deletions have run, since the deleted cards
    // are still listed until then.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(section().cardIDs().isEmpty());
}

// A wheel turn over the device picker picks nothing, whether or not the picker has focus. The
// picker is scrolled into view first, so that the wheel event lands on it.
TEST_F(PlaylistSectionTest, TurningTheWheelOverAPickerFocusedOrNotPicksNothing)
{
    openPlaylist(server.id, {serverClip(QStringLiteral("A"), QStringLiteral("AMB"), server.id)});
    const QUuid clipID = clips().first().id;
    DevicePicker *picker = card(clipID).clipRow()->devicePicker();
    QSignalSpy picks(picker, &DevicePicker::picked);
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->ensureWidgetVisible(picker);
    turnWheel(picker);
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_EQ(clip(clipID).targetDeviceID, server.id);
    // Nor once the operator has focused it (as after a pick): values change by click and keys only.
    form->ensureWidgetVisible(picker);
    picker->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->hasFocus(); }, 5000));
    turnWheel(picker);
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_EQ(clip(clipID).targetDeviceID, server.id);
}

// The media field's form follows the clip's device, falling back to the cue's only when the clip
// has none. A local output gives the local form. No device at all, a server, or a device id the
// hub does not know give the server form, so an unknown clip device does not fall back to the
// cue's local output.
TEST_F(PlaylistSectionTest, MediaFieldTakesTheFormOfTheClipsDevice)
{
    const QUuid unknown = QUuid::createUuid();
    const struct {
        std::optional<QUuid> cueDevice;
        std::optional<QUuid> clipDevice;
        bool local;
    } table[] = {
        {std::nullopt, std::nullopt, false},  {localOutput.id, server.id, false},
        {localOutput.id, std::nullopt, true}, {server.id, localOutput.id, true},
        {localOutput.id, unknown, false},
    };
    openPlaylist(std::nullopt, {serverClip(QStringLiteral("A"), QString(), std::nullopt)});
    const QUuid clipID = clips().first().id;
    for (const auto &row : table) {
        form->cue().update([&](Cue &cue) {
            cue.targetDeviceID = row.cueDevice;
            cue.mediaItems.first().targetDeviceID = row.clipDevice;
        });
        EXPECT_EQ(card(clipID).mediaField()->showsLocalForm(), row.local);
    }
}

// The clip has no device of its own, so the field uses the cue's server. After the fetch, CLS
// lists AMB and INTRO, and the picker holds 3 entries: index 2 picks INTRO, and index 0 clears the
// media name. A pick from the browser goes to the clip, not to the cue.
TEST_F(PlaylistSectionTest, ServerMediaFieldOffersTheServersListAndTheBrowserOnTheClipsDevice)
{
    openPlaylist(server.id, {serverClip(QStringLiteral("A"), QString(), std::nullopt)});
    const QUuid clipID = clips().first().id;
    ClipMediaField *field = card(clipID).mediaField();
    EXPECT_FALSE(field->showsLocalForm());
    EXPECT_TRUE(field->mediaPicker()->isHidden());

    type(field->mediaNameField(), QStringLiteral("video_clip"));
    EXPECT_EQ(clip(clipID).mediaName, QStringLiteral("video_clip"));

    // The picker appears once the hub holds a list for the cue's device, which the clip falls back to.
    hub().fetchMediaList(server.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->mediaPicker()->isHidden(); }, 10000));
    EXPECT_EQ(field->mediaPicker()->count(), 3);
    field->mediaPicker()->activated(2);
    EXPECT_EQ(clip(clipID).mediaName, QStringLiteral("INTRO"));
    field->mediaPicker()->activated(0);
    EXPECT_TRUE(clip(clipID).mediaName.isEmpty());

    // The browser shows the cue's device for a clip without one, and its pick goes to the clip.
    field->browseButton()->click();
    EXPECT_EQ(form->state().mediaBrowserForItem, clipID);
    EXPECT_EQ(form->mediaBrowserDeviceID(), server.id);
    form->onMediaBrowserSelect(QStringLiteral("AMB"));
    EXPECT_EQ(clip(clipID).mediaName, QStringLiteral("AMB"));
    EXPECT_TRUE(showCue(cueID).mediaName.isEmpty());
    // A clip on a device of its own browses that device.
    form->cue().update([&](Cue &cue) { cue.mediaItems.first().targetDeviceID = localOutput.id; });
    EXPECT_EQ(form->mediaBrowserDeviceID(), localOutput.id);
    if (form->mediaBrowser())
        form->mediaBrowser()->close();
}

// A chosen file renames only "Clip 2" and the empty name. "Clip" without a number, "clip 2" in
// lower case and "Intro" are kept. Every clip takes the media name INTRO.FINAL and the path, and
// the 12.6 s movie is measured as 13 for each of the five clips, 65 in all.
TEST_F(PlaylistSectionTest, ChosenFileNamesTheClipUnlessTheOperatorNamedItAndMeasuresIt)
{
    const QString intro = movie(QStringLiteral("intro.final.mov"), 12.6);
    const struct {
        const char *before;
        const char *after;
    } names[] = {{"Clip 2", "intro.final"},
                 {"Clip", "Clip"},
                 {"clip 2", "clip 2"},
                 {"Intro", "Intro"},
                 {"", "intro.final"}};
    QList<MediaItem> list;
    for (const auto &row : names)
        list.append(serverClip(QString::fromUtf8(row.before), QString(), localOutput.id, 4));
    openPlaylist(localOutput.id, list);

    // "Kies..." asks for a video file; a cancelled panel changes nothing.
    QStringList titles;
    std::optional<QString> answer;
    QStringList offered;
    // Stands in for the file panel: it records each title and pattern list, and gives the current
    // value of answer, which starts empty as a cancel.
    const EditorFileChooser::ScriptedAnswers panel(
        [&](const QString &title, const QStringList &patterns) -> EditorFileChooser::Answer {
            titles.append(title);
            offered = patterns;
            return answer;
        });
    ClipMediaField *first = card(list.first().id).mediaField();
    ASSERT_TRUE(first->showsLocalForm());
    first->chooseButton()->click();
    EXPECT_EQ(clip(list.first().id).name, QStringLiteral("Clip 2"));
    EXPECT_TRUE(clip(list.first().id).localMediaPath.isEmpty());
    EXPECT_EQ(titles, QStringList{QStringLiteral("Selecteer video")});
    EXPECT_TRUE(offered.contains(QStringLiteral("*.mov")) && offered.contains(QStringLiteral("*.MOV")));
    answer = intro;
    for (const MediaItem &each : list)
        card(each.id).mediaField()->chooseButton()->click();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const MediaItem now = clip(list.at(i).id);
        EXPECT_EQ(now.name, QString::fromUtf8(names[i].after)) << names[i].before;
        EXPECT_EQ(now.mediaName, QStringLiteral("INTRO.FINAL"));
        EXPECT_EQ(now.localMediaPath, intro);
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(list.begin(), list.end(),
                               [&](const MediaItem &each) { return clip(each.id).duration == 13; });
        },
        30000));
    EXPECT_EQ(showCue(cueID).duration, 65);

    // A file that cannot be measured keeps what was chosen and leaves the duration; the line names the
    // clip's place.
    const QString broken = files.filePath(QStringLiteral("broken.mov"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The broken file still sets the path and the media name BROKEN, and the clip keeps its
    // measured 13. The clip at index 1 appears in the log line as "clip 1", so the number there is
    // its zero-based place.
    ClipMediaField::applyChosenFile(form.get(), list.at(1).id, broken);
    EXPECT_EQ(clip(list.at(1).id).localMediaPath, broken);
    EXPECT_EQ(clip(list.at(1).id).mediaName, QStringLiteral("BROKEN"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !logsStartingWith(QStringLiteral("[PLAYLIST] Failed to detect duration for clip 1: "))
                        .isEmpty();
        },
        30000));
    EXPECT_EQ(clip(list.at(1).id).duration, 13);
}

} // namespace
