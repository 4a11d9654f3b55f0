// Key presses on a fake deck run the real show engine, whose hub talks to a loopback playout server; the key
// faces follow the show.
#include "StreamDeckFixture.h"
#include "engine/SystemEngineClock.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"

namespace {

// A cue that plays one clip: type instart, with the clip as its media name.
Cue clipCue(const QString &title, const QString &clip)
{
    Cue cue;
    cue.title = title;
    cue.cueType = CueType::instart;
    cue.mediaName = clip;
    return cue;
}

} // namespace

class StreamDeckManagerActionsTest : public StreamDeckFixture {
protected:
    void SetUp() override
    {
        StreamDeckFixture::SetUp();
        // Every command line gets a 202 reply built from its first word, so a PLAY line is
        // answered "202 PLAY OK" and the engine sees each command accepted.
        peer.setResponder([](const QString &line) {
            return QList<QByteArray>{"202 " + line.section(QLatin1Char(' '), 0, 0).toUtf8() + " OK\r\n"};
        });
        server = loopbackDevice(QStringLiteral("Server"), DeviceType::casparCG, peer.port());
        model = std::make_unique<CueListViewModel>(settings.settings(), &clock);
        model->casparClient()->setDevices({server});
        model->casparClient()->connectAll();
        // Waits until the server connection is up before any cue is set, so the commands the keys
        // trigger have a live connection.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return model->casparClient()->connectionStates().value(server.id); }));

        Cue withItems = clipCue(QStringLiteral("Talk"), QStringLiteral("AMB"));
        withItems.cueType = CueType::talk;
        MediaItem lowerThird;
        lowerThird.mediaName = QStringLiteral("LOWER_THIRD");
        lowerThird.isTemplate = true;
        lowerThird.templateData = {{QStringLiteral("text"), QStringLiteral("Anna")}};
        withItems.mediaItems = {lowerThird};
        // Three cues: index 0 plays AMB, index 1 is a talk cue with one lower-third template item,
        // and index 2 plays STILL. The media-item keys below address item 0 of cue 1.
        model->setCues({clipCue(QStringLiteral("Open"), QStringLiteral("AMB")), withItems,
                        clipCue(QStringLiteral("Close"), QStringLiteral("STILL"))});

        manager->setViewModel(model.get());
        manager->loadMappings();
        // The tests rely on key 0 being GO, key 1 STOP and keys 3 to 5 the three cues.
        manager->observeViewModel();
    }

    void TearDown() override
    {
        // The manager goes first because SetUp handed it a raw pointer to the model.
        manager.reset();
        model.reset();
    }

    bool received(const QString &line)
    {
        // Matches one whole received line exactly, waiting up to five seconds.
        return QTest::qWaitFor([&] { return peer.lines().contains(line); }, 5000);
    }

    // Runs an action and waits until the deck's faces have been redrawn after it.
    template <typename Action> void redrawnAfter(FakeDeck &deck, StreamDeckModel model, Action action)
    {
        // Clearing first makes waitForAllKeys count only images sent after the action. The quiet
        // wait then lets trailing redraws finish, so keyColour reads the final faces.
        deck.clearSent();
        action();
        waitForAllKeys(deck, model);
        deck.waitUntilQuiet(30);
    }

    LoopbackTcpPeer peer;
    Device server;
    SystemEngineClock clock;
    std::unique_ptr<CueListViewModel> model;
};

TEST_F(StreamDeckManagerActionsTest, GoAndStopKeysRunTheShowAndTheFacesFollowIt)
{
    const StreamDeckModel mk2 = StreamDeckModel::mk2;
    auto deck = connectDeck(mk2);
    // The fills a key face takes: red for an active key, green for an idle GO, blue for an idle
    // cue key.
    const QColor red(230, 26, 26), green(0, 160, 0), blue(0, 90, 180);

    // Key states follow four header bytes, so byte 4 set to 1 presses key 0.
    redrawnAfter(*deck, mk2, [&] { press(*deck, reportBytes({0x01, 0x00, 0x0F, 0x00, 1})); }); // key 0: GO
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Button 0 \u2192 GO")));
    EXPECT_TRUE(received(QStringLiteral(R"(PLAY 1-10 "AMB")")));
    // GO with no current cue starts the first cue, index 0.
    EXPECT_EQ(model->currentCueIndex(), 0);
    // GO and the running cue's key turn red; the other cue keys stay blue.
    EXPECT_TRUE(near(keyColour(*deck, mk2, 0), red));
    EXPECT_TRUE(near(keyColour(*deck, mk2, 3), red)); // CUE 1
    EXPECT_TRUE(near(keyColour(*deck, mk2, 4), blue));

    // Key 5 (CUE 3) plays the third cue.
    redrawnAfter(*deck, mk2, [&] { press(*deck, reportBytes({0x01, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 1})); });
    // Byte 9 is key 5, the third cue's key, so the press jumps straight to index 2.
    EXPECT_TRUE(received(QStringLiteral(R"(PLAY 1-10 "STILL")")));
    EXPECT_EQ(model->currentCueIndex(), 2);
    EXPECT_TRUE(near(keyColour(*deck, mk2, 3), blue));
    EXPECT_TRUE(near(keyColour(*deck, mk2, 5), red));

    // Key 1: STOP clears the current cue; GO is green again and the cue keys blue.
    redrawnAfter(*deck, mk2, [&] { press(*deck, reportBytes({0x01, 0x00, 0x0F, 0x00, 0, 1})); });
    // STOP leaves no current cue.
    EXPECT_FALSE(model->currentCueIndex().has_value());
    EXPECT_TRUE(near(keyColour(*deck, mk2, 0), green));
    EXPECT_TRUE(near(keyColour(*deck, mk2, 5), blue));
}

TEST_F(StreamDeckManagerActionsTest, FacesFollowACueChangeMadeElsewhere)
{
    auto deck = connectDeck(StreamDeckModel::mini);
    redrawnAfter(*deck, StreamDeckModel::mini, [&] {
        // Two GOs made on the model, not the deck, step to index 1, and the deck must still
        // redraw.
        model->go();
        model->go();
    });
    // A tolerance of 0 demands the exact fill.
    EXPECT_TRUE(near(keyColour(*deck, StreamDeckModel::mini, 4), QColor(230, 26, 26), 0)); // CUE 2
    EXPECT_TRUE(near(keyColour(*deck, StreamDeckModel::mini, 3), QColor(0, 90, 180), 0));
}

TEST_F(StreamDeckManagerActionsTest, MediaItemKeysPlayAndStopThroughTheHubAndOutOfRangeDoesNothing)
{
    auto deck = connectDeck(StreamDeckModel::xl);
    manager->setMapping(8, StreamDeckAction::playMediaItem(1, 0));
    manager->setMapping(9, StreamDeckAction::stopMediaItem(1, 0));
    manager->setMapping(10, StreamDeckAction::playMediaItem(0, 0)); // cue 1 has no items
    manager->setMapping(11, StreamDeckAction::playMediaItem(7, 0)); // no such cue
    deck->waitUntilQuiet(30);

    // The XL has 32 keys, so the report is the four header bytes plus one state byte per key; byte
    // key + 4 holds that key.
    QByteArray keys(4 + 32, '\0');
    keys[0] = 0x01;
    keys[8 + 4] = 1;
    press(*deck, keys);
    // Cue 1's only item is a template, so playing it sends a CG ADD that carries its template
    // data.
    EXPECT_TRUE(received(QStringLiteral(R"(CG 1-20 ADD 1 "LOWER_THIRD" 1 "{\"text\": \"Anna\"}")")));
    // Each report carries every key's state, so key 8 is released in the same report that presses
    // key 9.
    keys[8 + 4] = 0;
    keys[9 + 4] = 1;
    press(*deck, keys);
    EXPECT_TRUE(received(QStringLiteral("CG 1-20 STOP 1")));

    // Out of range: logged as pressed, nothing sent, no redraw follows.
    deck->waitUntilQuiet(30);
    // Clearing after the quiet wait leaves only what the out-of-range presses might send.
    deck->clearSent();
    const qsizetype linesBefore = peer.lines().size();
    keys[9 + 4] = 0;
    keys[10 + 4] = 1;
    // Keys 10 and 11 are pressed in one report, and both are logged.
    keys[11 + 4] = 1;
    press(*deck, keys);
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Button 10 \u2192 \u25B6 1.1")));
    EXPECT_TRUE(output.contains(QStringLiteral("StreamDeck: Button 11 \u2192 \u25B6 8.1")));
    // A short wait gives any redraw or command time to appear before the checks that none did.
    QTest::qWait(50);
    EXPECT_TRUE(deck->sent().isEmpty());
    EXPECT_EQ(peer.lines().size(), linesBefore);
}

TEST_F(StreamDeckManagerActionsTest, AKeyBoundToNothingDoesNothing)
{
    auto deck = connectDeck(StreamDeckModel::mk2);
    manager->setMapping(0, StreamDeckAction::none());
    deck->waitUntilQuiet(30);
    deck->clearSent();
    press(*deck, reportBytes({0x01, 0x00, 0x0F, 0x00, 1}));
    QTest::qWait(50);
    // Unlike the out-of-range keys above, a key bound to none is not even logged.
    EXPECT_FALSE(output.text().contains(QStringLiteral("StreamDeck: Button")));
    EXPECT_TRUE(deck->sent().isEmpty());
    EXPECT_FALSE(model->currentCueIndex().has_value());
}

TEST_F(StreamDeckManagerActionsTest, BindingsSurviveARestartAndEditsKeepTheirPlace)
{
    manager->setButtonMappings({{0, StreamDeckAction::go()},
                                {1, StreamDeckAction::stop()},
                                {2, StreamDeckAction::resetPlayback()},
                                {3, StreamDeckAction::selectCue(0)},
                                {4, StreamDeckAction::selectCue(1)},
                                {5, StreamDeckAction::selectCue(2)}});
    // Key 7 had no binding, so it is added at the end; key 2 had one, which is replaced where it
    // stands.
    manager->setMapping(7, StreamDeckAction::stopMediaItem(1, 0)); // appended
    manager->setMapping(2, StreamDeckAction::playMediaItem(0, 3)); // replaced in place
    const QList<StreamDeckButtonMapping> expected{{0, StreamDeckAction::go()},
                                                  {1, StreamDeckAction::stop()},
                                                  {2, StreamDeckAction::playMediaItem(0, 3)},
                                                  {3, StreamDeckAction::selectCue(0)},
                                                  {4, StreamDeckAction::selectCue(1)},
                                                  {5, StreamDeckAction::selectCue(2)},
                                                  {7, StreamDeckAction::stopMediaItem(1, 0)}};
    EXPECT_EQ(manager->buttonMappings(), expected);

    // Without a deck, clearing changes and stores nothing.
    manager->clearAllMappings();
    EXPECT_EQ(manager->buttonMappings(), expected);

    // A later run reads the same bindings back.
    auto store = settings.reopen();
    // A second manager on the reopened store shares the transport but is never enabled;
    // loadMappings alone reads the store.
    StreamDeckManager later(store.get(), transport);
    later.loadMappings();
    EXPECT_EQ(later.buttonMappings(), expected);

    // Stored bindings that cannot be read leave the list as it was.
    store->setValue(QStringLiteral("streamDeckButtonMappings"), QByteArray(R"([{"id":0,"action":{}}])"));
    StreamDeckManager unreadable(store.get(), transport);
    unreadable.loadMappings();
    // The new manager started with no bindings, so the failed load leaves it empty.
    EXPECT_TRUE(unreadable.buttonMappings().isEmpty());
}

TEST_F(StreamDeckManagerActionsTest, BindingsMadeForAMiniLeaveTheRestOfAnXLDark)
{
    auto mini = connectDeck(StreamDeckModel::mini);
    transport->unplug(mini);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->isConnected(); }));

    // There is no setEnabled call here: the manager, enabled since connectDeck, picks up the newly
    // plugged XL by itself.
    auto xl = transport->plugIn(0x006C);
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->isConnected(); }));
    waitForAllKeys(*xl, StreamDeckModel::xl);
    // The six bindings held while the Mini was connected carry over unchanged.
    EXPECT_EQ(manager->buttonMappings().size(), 6);
    EXPECT_TRUE(near(keyColour(*xl, StreamDeckModel::xl, 5), QColor(0, 90, 180)));
    // Keys without a binding get the dark fill of none, up to the XL's last key, 31.
    EXPECT_TRUE(near(keyColour(*xl, StreamDeckModel::xl, 6), QColor(38, 38, 38)));
    EXPECT_TRUE(near(keyColour(*xl, StreamDeckModel::xl, 31), QColor(38, 38, 38)));

    // Clearing binds exactly the XL's keys to nothing.
    manager->clearAllMappings();
    // After clearing, the list holds one entry per XL key, 32 in all.
    EXPECT_EQ(manager->buttonMappings().size(), 32);
    for (const StreamDeckButtonMapping &mapping : manager->buttonMappings())
        EXPECT_EQ(mapping.action, StreamDeckAction::none());
}
