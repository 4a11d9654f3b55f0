// The looping panel, the media browser with its thumbnails and channel control as the operator sees them, in
// the program's own look. Written to PNG files when LUMASTAGE_SCREENSHOT_DIR names a folder; the checks on
// the drawn pixels run always.
#include "PlayoutPanelFixture.h"
#include "views/cuelist/ChannelControlView.h"
#include "views/cuelist/LoopItemRow.h"
#include "views/cuelist/LoopingMediaView.h"
#include "views/cuelist/MediaBrowserView.h"
#include "views/cuelist/PaintedButton.h"
#include "views/style/ApplicationLook.h"
#include "views/style/SymbolIcons.h"

#include <QDir>
#include <QListView>

namespace {
// Writes the image into the folder named by LUMASTAGE_SCREENSHOT_DIR. With the variable unset or
// empty it does nothing, and the pixel checks still run.
void save(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name));
}
} // namespace

class PanelScreenshotTest : public PlayoutPanelFixture {
protected:
    void SetUp() override
    {
        // The program's look is applied only when shots are written, and it is applied before the
        // base SetUp builds the engine.
        if (!qEnvironmentVariableIsEmpty("LUMASTAGE_SCREENSHOT_DIR"))
            applyApplicationLook();
        PlayoutPanelFixture::SetUp();
        // These ten names, folders and a long name among them, replace the fixture's clip list.
        // The fixture's responder reads this member, so the CLS reply lists them.
        clips = {"AMB",
                 "BG_LOOP_BLUE",
                 "INTRO_V2",
                 "JINGLE.WAV",
                 "LOWER/SPEAKER_1",
                 "LT_NAAM",
                 "OUTRO",
                 "SUB/CLIP_720P50",
                 "TONE_AUDIO",
                 "WEATHER/MAP_NORTH_SEA_WITH_A_LONG_NAME"};
    }
};

TEST_F(PanelScreenshotTest, LoopingPanelBrowserAndChannelControlDrawEverySymbol)
{
    LoopingMediaView panel(model.get());
    panel.resize(1200, 420);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (int i = 0; i < 3; ++i)
        panel.addLoopItem();
    // The three new loop items are edited as a copy and written back through setLoopItems. The
    // third item is left with no target device.
    QList<LoopItem> items = model->loopItems();
    items[0].name = QStringLiteral("Achtergrond");
    items[0].mediaName = QStringLiteral("BG_LOOP_BLUE");
    items[1].name = QStringLiteral("Logo & bug");
    items[1].mediaName = QStringLiteral("LOGO");
    items[2].targetDeviceID = std::nullopt;
    model->setLoopItems(items);
    hub().fetchMediaList(server.id);
    // Waits until the hub holds the server's whole list, matched by count against clips, before
    // any loop is started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().mediaList(server.id).size() == clips.size(); }, 15000));
    panel.startLoop(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loopItems().at(0).isPlaying; }, 15000));
    const QImage loops = panel.grab().toImage();
    save(loops, QStringLiteral("looping-panel.png"));
    const LoopItemRow *running = panel.rows().at(0);
    const QPoint stop =
        running->startStopButton()->mapTo(&panel, running->startStopButton()->rect().center());
    // The pixel is sampled 12 px left of the start/stop button's centre, in panel coordinates.
    EXPECT_GT(QColor(loops.pixel(stop + QPoint(-12, 0))).red(), 150) << "a running row offers the red stop";

    QWidget host;
    host.resize(800, 600);
    host.show();
    // The browser opens over a host window, and its callback ignores the picked name.
    MediaBrowserView *browser = MediaBrowserView::open(&host, &hub(), server.id, [](const QString &) {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    // Thumbnail replies arrive in several writes, so the test waits until at least 8 have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub().thumbnails().value(server.id).size() >= 8; }, 15000));
    browser->selectMedia(QStringLiteral("INTRO_V2"));
    QCoreApplication::processEvents();
    const QImage grid = browser->grab().toImage();
    save(grid, QStringLiteral("media-browser.png"));
    // Row 2 of the grid is taken to be INTRO_V2, the third name in clips. Its frame is sampled 7
    // px below the cell's top.
    const QRect intro = browser->grid()->visualRect(browser->grid()->model()->index(2, 0));
    const QPoint frame =
        browser->grid()->viewport()->mapTo(browser, QPoint(intro.center().x(), intro.top() + 7));
    EXPECT_GT(QColor(grid.pixel(frame)).blue(), 150) << "the selected cell has its blue frame";
    // A search that matches no clip leaves the grid empty for the last browser shot.
    browser->setSearchText(QStringLiteral("zzz"));
    save(browser->grab().toImage(), QStringLiteral("media-browser-empty.png"));
    browser->reject();

    ChannelControlView channels(model.get());
    channels.resize(900, 560);
    channels.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&channels));
    save(channels.grab().toImage(), QStringLiteral("channel-control.png"));

    // Any symbol the panels asked for and could not draw is listed on failure.
    EXPECT_TRUE(SymbolIcons::missingSymbols().isEmpty())
        << SymbolIcons::missingSymbols().values().join(QStringLiteral(", ")).toStdString();
}
