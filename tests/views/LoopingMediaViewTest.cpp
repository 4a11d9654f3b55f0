// The looping panel over the real hub and a loopback playout server: adding, starting and stopping entries,
// the running mark only for a PLAY that went out, rows that keep the operator's typing, and the clip menu.
#include "views/cuelist/LoopingMediaView.h"
#include "PlayoutPanelFixture.h"
#include "views/cuelist/LoopItemRow.h"
#include "views/cuelist/MediaBrowserView.h"
#include "views/cuelist/PaintedButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

class LoopingMediaViewTest : public PlayoutPanelFixture {
protected:
    void SetUp() override
    {
        PlayoutPanelFixture::SetUp();
        view = std::make_unique<LoopingMediaView>(model.get());
        view->resize(1100, 500);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void TearDown() override { view.reset(); }

    LoopItem entry(const QString &name, const QString &clip, std::optional<QUuid> device, qint64 layer,
                   bool playing = false)
    {
        LoopItem item;
        item.name = name;
        item.mediaName = clip;
        item.targetDeviceID = device;
        item.layer = layer;
        item.isPlaying = playing;
        return item;
    }

    QList<bool> runningFlags() const
    {
        QList<bool> flags;
        for (const LoopItem &item : model->loopItems())
            flags.append(item.isPlaying);
        return flags;
    }

    // The server's lines since the last call, without thumbnail and list traffic.
    QStringList playbackLines()
    {
        QStringList lines = sentLines();
        lines.removeIf([](const QString &line) { return line == QLatin1String("CLS"); });
        return lines;
    }

    std::unique_ptr<LoopingMediaView> view;
};

TEST_F(LoopingMediaViewTest, AddTakesTheLayerAboveTheHighestAndTheFirstServer)
{
    struct Case {
        QList<qint64> layers;
        qint64 expected;
    };
    const QList<Case> cases = {{{}, 50}, {{50, 51, 60}, 61}, {{60, 50, 51}, 61}, {{10}, 11}, {{-5}, -4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.layers));
        QList<LoopItem> items;
        for (qint64 layer : c.layers)
            items.append(entry(QStringLiteral("E"), QString(), server.id, layer));
        model->setLoopItems(items);
        EXPECT_EQ(view->isShowingEmptyState(), c.layers.isEmpty());
        EXPECT_EQ(view->startAllButton()->isVisible(), !c.layers.isEmpty());
        EXPECT_EQ(view->stopAllButton()->isVisible(), !c.layers.isEmpty());
        EXPECT_TRUE(view->addButton()->isVisible());
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        ASSERT_EQ(model->loopItems().size(), c.layers.size() + 1);
        const LoopItem added = model->loopItems().last();
        EXPECT_EQ(added.layer, c.expected);
        EXPECT_EQ(added.name, QStringLiteral("Loop"));
        EXPECT_EQ(added.channel, 1);
        EXPECT_EQ(added.targetDeviceID, std::optional<QUuid>(server.id));
        EXPECT_FALSE(added.isPlaying);
        EXPECT_FALSE(added.targetServer.has_value());
        EXPECT_FALSE(view->isShowingEmptyState());
        LoopItemRow *row = view->row(added.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->nameField()->text(), QStringLiteral("Loop"));
        EXPECT_EQ(row->devicePicker()->currentText(), QStringLiteral("Server"));
        EXPECT_EQ(row->layerField()->text(), QLocale().toString(c.expected));
    }
    EXPECT_EQ(LoopingMediaView::nextLayer({entry({}, {}, {}, std::numeric_limits<qint64>::max())}),
              std::numeric_limits<qint64>::max());
}

TEST_F(LoopingMediaViewTest, WithoutAServerANewEntryHasNoDeviceAndCannotStart)
{
    hub().setDevices({localOutput});
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    const LoopItem added = model->loopItems().value(0);
    EXPECT_FALSE(added.targetDeviceID.has_value());
    LoopItemRow *row = view->row(added.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->devicePicker()->currentText(), QStringLiteral("\u2013"));
    EXPECT_EQ(row->devicePicker()->count(), 2) << "the dash and the local output";
    EXPECT_FALSE(row->browseButton()->isEnabled());
    EXPECT_FALSE(row->startStopButton()->isEnabled());
    row->clipField()->setFocus();
    QTest::keyClicks(row->clipField(), QStringLiteral("AMB"));
    EXPECT_EQ(model->loopItems().value(0).mediaName, QStringLiteral("AMB"));
    EXPECT_TRUE(row->startStopButton()->isEnabled());
    QTest::mouseClick(row->startStopButton(), Qt::LeftButton);
    EXPECT_EQ(runningFlags(), QList<bool>({false}));
}

TEST_F(LoopingMediaViewTest, StartAllAndStopAllSendOneCommandPerEligibleEntry)
{
    model->setLoopItems({entry(QStringLiteral("Leeg"), QString(), server.id, 50),
                         entry(QStringLiteral("Zonder"), QStringLiteral("AMB"), std::nullopt, 51),
                         entry(QStringLiteral("Geldig"), QStringLiteral("AMB"), server.id, 52)});
    playbackLines();
    QTest::mouseClick(view->startAllButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningFlags() == QList<bool>({false, false, true}); }, 15000));
    EXPECT_EQ(playbackLines(), QStringList({QStringLiteral("PLAY 1-52 \"AMB\" LOOP")}));
    const QList<LoopItemRow *> rows = view->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(2)->startStopButton()->toolTip(), QStringLiteral("Stop loop"));
    EXPECT_EQ(rows.at(0)->startStopButton()->toolTip(), QStringLiteral("Start loop"));
    EXPECT_FALSE(rows.at(0)->startStopButton()->isEnabled()) << "no clip name";

    QTest::mouseClick(view->stopAllButton(), Qt::LeftButton);
    // Stopped once the STOP has gone out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runningFlags() == QList<bool>({false, false, false}); }, 15000));
    EXPECT_EQ(playbackLines(), QStringList({QStringLiteral("STOP 1-50"), QStringLiteral("STOP 1-52")}));
    EXPECT_TRUE(capture.contains(QStringLiteral("Looping AMB on 1-52")));
}

TEST_F(LoopingMediaViewTest, DeleteStopsARunningEntryFirst)
{
    struct Case {
        bool running;
        QStringList lines;
    };
    const QList<Case> cases = {{true, {QStringLiteral("STOP 1-60")}}, {false, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.running);
        const LoopItem keep = entry(QStringLiteral("Blijft"), QStringLiteral("TONE"), server.id, 61);
        model->setLoopItems({entry(QStringLiteral("Weg"), QStringLiteral("AMB"), server.id, 60), keep});
        if (c.running) {
            QTest::mouseClick(view->rows().at(0)->startStopButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return runningFlags().value(0); }, 15000));
        }
        playbackLines();
        QTest::mouseClick(view->rows().at(0)->deleteButton(), Qt::LeftButton);
        EXPECT_EQ(playbackLines(), c.lines);
        ASSERT_EQ(model->loopItems().size(), 1);
        EXPECT_EQ(model->loopItems().at(0).id, keep.id);
        QApplication::processEvents();
        EXPECT_EQ(view->rows().size(), 1);
    }
}

// A row's mark follows what went out: a PLAY that was not sent leaves the loop stopped, a STOP that was not
// sent leaves it on air (so it keeps showing running); the log says what was not sent.
TEST_F(LoopingMediaViewTest, ARowKeepsItsMarkWhenTheCommandWasNotSent)
{
    const Device offline =
        loopbackDevice(QStringLiteral("Offline"), DeviceType::casparCG, unusedLoopbackPort());
    hub().setDevices({server, localOutput, offline});
    hub().connect(offline);
    struct Case {
        QString name;
        QUuid device;
        bool running;
        QString log;
    };
    const QList<Case> cases = {
        {QStringLiteral("start, local output has no AMCP link"), localOutput.id, false,
         QStringLiteral("No connection for LOOP")},
        {QStringLiteral("start, server link down"), offline.id, false,
         QStringLiteral("Loop play error: Not connected")},
        {QStringLiteral("stop, local output has no AMCP link"), localOutput.id, true,
         QStringLiteral("Not sent (no connection for device Screen): STOP 1-50")},
        {QStringLiteral("stop, server link down"), offline.id, true,
         QStringLiteral("Stop layer error: Not connected")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        model->setLoopItems({entry(QStringLiteral("Loop"), QStringLiteral("AMB"), c.device, 50, c.running)});
        playbackLines();
        QTest::mouseClick(view->rows().at(0)->startStopButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains(c.log); }, 15000));
        QApplication::processEvents();
        EXPECT_EQ(runningFlags(), QList<bool>({c.running}));
        EXPECT_EQ(view->rows().at(0)->startStopButton()->toolTip(),
                  c.running ? QStringLiteral("Stop loop") : QStringLiteral("Start loop"));
        EXPECT_EQ(playbackLines(), QStringList());
    }
    // Stop All follows the same rule, row by row.
    model->setLoopItems({entry(QStringLiteral("Los"), QStringLiteral("AMB"), offline.id, 50, true),
                         entry(QStringLiteral("Aan"), QStringLiteral("TONE"), server.id, 51, true)});
    playbackLines();
    QTest::mouseClick(view->stopAllButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runningFlags() == QList<bool>({true, false}); }, 15000));
    EXPECT_EQ(playbackLines(), QStringList({QStringLiteral("STOP 1-51")}));
}

TEST_F(LoopingMediaViewTest, TypingKeepsWritingToItsOwnEntryWhileOthersComeAndGo)
{
    model->setLoopItems({entry(QStringLiteral("A"), QString(), server.id, 50),
                         entry(QStringLiteral("B"), QString(), server.id, 51),
                         entry(QStringLiteral("C"), QString(), server.id, 52)});
    const QUuid b = model->loopItems().at(1).id;
    QLineEdit *name = view->row(b)->nameField();
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral("xy"));
    // Elsewhere (another row, a show file) the first entry goes and a new one comes.
    QList<LoopItem> items = model->loopItems();
    items.removeFirst();
    items.append(entry(QStringLiteral("D"), QString(), server.id, 53));
    model->setLoopItems(items);
    QTest::keyClicks(name, QStringLiteral("z"));
    QTest::keyClick(name, Qt::Key_Left);
    QTest::keyClicks(name, QStringLiteral("-"));
    QLineEdit *channel = view->row(b)->channelField();
    channel->setFocus();
    channel->selectAll();
    QTest::keyClicks(channel, QStringLiteral("7x"));

    ASSERT_EQ(model->loopItems().size(), 3);
    EXPECT_EQ(model->loopItems().at(0).id, b);
    EXPECT_EQ(model->loopItems().at(0).name, QStringLiteral("Bxy-z"));
    EXPECT_EQ(model->loopItems().at(0).channel, 7) << "text that is no number leaves the value";
    EXPECT_EQ(model->loopItems().at(1).name, QStringLiteral("C"));
    EXPECT_EQ(view->row(b), view->rows().at(0));
    EXPECT_EQ(name->text(), QStringLiteral("Bxy-z"));
    EXPECT_EQ(channel->text(), QStringLiteral("7x"));
    EXPECT_TRUE(channel->hasFocus());
}

TEST_F(LoopingMediaViewTest, ANewModelOverTheSameSettingsRestoresTheRows)
{
    model->setLoopItems({entry(QStringLiteral("Achtergrond"), QStringLiteral("AMB"), server.id, 50),
                         entry(QStringLiteral("Toon"), QStringLiteral("TONE"), std::nullopt, 51)});
    std::unique_ptr<QSettings> reopened = settings.reopen();
    TestClock otherClock;
    CueListViewModel restored(reopened.get(), &otherClock);
    LoopingMediaView again(&restored);
    const QList<LoopItemRow *> rows = again.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->nameField()->text(), QStringLiteral("Achtergrond"));
    EXPECT_EQ(rows.at(0)->clipField()->text(), QStringLiteral("AMB"));
    EXPECT_EQ(rows.at(0)->devicePicker()->currentText(), QStringLiteral("Server"));
    EXPECT_EQ(rows.at(1)->nameField()->text(), QStringLiteral("Toon"));
    EXPECT_EQ(rows.at(1)->layerField()->text(), QStringLiteral("51"));
    EXPECT_EQ(rows.at(1)->devicePicker()->currentText(), QStringLiteral("\u2013"));
}

TEST_F(LoopingMediaViewTest, TheClipMenuAndTheBrowserWriteTheChosenClip)
{
    clips.append(QStringLiteral("R&D"));
    model->setLoopItems({entry(QStringLiteral("Loop"), QString(), server.id, 50)});
    const QUuid id = model->loopItems().at(0).id;
    LoopItemRow *row = view->row(id);
    EXPECT_FALSE(row->clipMenuButton()->isVisible()) << "no list yet";
    QTest::mouseClick(row->loadButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->clipMenuButton()->isVisible(); }, 15000));
    EXPECT_EQ(receivedStartingWith(QStringLiteral("CLS")).size(), 1);

    std::unique_ptr<QMenu> menu(row->buildClipMenu());
    QStringList texts;
    for (QAction *action : menu->actions())
        texts.append(action->text());
    EXPECT_EQ(texts, QStringList({"AMB", "INTRO_V2", "OUTRO", "R&&D", "SUB/CLIP_720P50", "TONE"}));
    menu->actions().at(3)->trigger();
    EXPECT_EQ(model->loopItems().at(0).mediaName, QStringLiteral("R&D"));
    EXPECT_EQ(row->clipField()->text(), QStringLiteral("R&D"));

    QTest::mouseClick(row->browseButton(), Qt::LeftButton);
    MediaBrowserView *browser = view->mediaBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isModal() || browser->windowModality() == Qt::WindowModal);
    // Another entry comes first while the sheet is open: the pick still goes to its own entry.
    QList<LoopItem> items = model->loopItems();
    items.prepend(entry(QStringLiteral("Nieuw"), QString(), server.id, 40));
    model->setLoopItems(items);
    browser->pickMedia(QStringLiteral("OUTRO"));
    EXPECT_EQ(model->loopItems().at(1).mediaName, QStringLiteral("OUTRO"));
    EXPECT_EQ(model->loopItems().at(0).mediaName, QString());
}
