// The Stream Deck card of the settings sheet over fake decks: what it shows in each state of the manager, the
// key grid of a connected model, the key menus over the show, Reset, the permission notice and the language.
#include "remote/StreamDeckSettingsView.h"
#include "StreamDeckFixture.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "model/AppLanguage.h"
#include "remote/StreamDeckKeyMappingView.h"
#include "views/style/ToggleSwitch.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace {

// Receives the file-manager requests the card makes, instead of the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order the card asked to open them.
    QList<QUrl> opened;
public slots:
    // Called by name through QDesktopServices, so it must stay a slot; Q_OBJECT and the moc
    // include at the end make that work.
    void open(const QUrl &url) { opened.append(url); }
};

// Separators appear as "--", so a menu's layout can be compared as one list. A submenu entry shows
// its title.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

} // namespace

class StreamDeckSettingsViewTest : public StreamDeckFixture {
protected:
    void SetUp() override
    {
        StreamDeckFixture::SetUp();
        // Dutch is set before the card is built, so its first texts are the Dutch ones.
        AppLanguage::shared().setCurrent(AppLang::nl);
        model = std::make_unique<CueListViewModel>(settings.settings(), &clock);
        manager->setViewModel(model.get());
        // The model is handed to the manager before the mappings load and before the card reads
        // both.
        manager->loadMappings();
        card = std::make_unique<StreamDeckSettingsView>(manager.get(), model.get());
        card->resize(560, 400);
        // The card is shown so that isVisible reflects each part's own state; widgets of a hidden
        // card would all report false.
        card->show();
    }

    void TearDown() override
    {
        // The card holds pointers to the manager and the model, and the manager holds the model,
        // so they are destroyed in that order.
        card.reset();
        manager.reset();
        model.reset();
        // The language is process-wide, so a test's switch to English must not carry over into the
        // next test.
        AppLanguage::shared().setCurrent(AppLang::nl);
    }

    // The model keeps the clock's address, so the clock is declared first and outlives it.
    SystemEngineClock clock;
    std::unique_ptr<CueListViewModel> model;
    std::unique_ptr<StreamDeckSettingsView> card;
};

// What shows below the header follows the manager's state, and the header's status with it.
TEST_F(StreamDeckSettingsViewTest, ShowsWhatTheManagersStateCallsFor)
{
    struct Shown {
        bool status, disabledHint, notice, disconnectedHint, keys;
        QString statusText;
    };
    const auto expectShown = [&](const Shown &shown) {
        EXPECT_EQ(card->statusRow()->isVisible(), shown.status);
        EXPECT_EQ(card->disabledHint()->isVisible(), shown.disabledHint);
        EXPECT_EQ(card->permissionNotice()->isVisible(), shown.notice);
        EXPECT_EQ(card->disconnectedHint()->isVisible(), shown.disconnectedHint);
        // The key grid exists only while a deck is connected, and is null otherwise.
        EXPECT_EQ(card->keyMapping() != nullptr, shown.keys);
        if (shown.status)
            EXPECT_EQ(card->statusText()->text(), shown.statusText);
    };

    {
        SCOPED_TRACE("off");
        // Off: only the hint to turn the switch on is shown.
        expectShown({false, true, false, false, false, {}});
    }
    {
        SCOPED_TRACE("on, no deck");
        // The switch writes the setting at once, so a fresh settings object already reads it as
        // on.
        card->enabledSwitch()->click();
        EXPECT_TRUE(manager->isEnabled());
        EXPECT_TRUE(settings.reopen()->value(QStringLiteral("streamDeckEnabled")).toBool());
        expectShown({true, false, false, true, false, QStringLiteral("Niet verbonden")});
    }
    {
        SCOPED_TRACE("a deck the user may not open");
        QSignalSpy alerts(manager.get(), &StreamDeckManager::inputMonitoringAlertRequested);
        auto refused = transport->plugIn(modelInfo(StreamDeckModel::mk2).productID);
        // Refused in both modes, with a denied permission, so the manager asks for access.
        refused->exclusiveOpenError = 13;
        refused->sharedOpenError = 13;
        refused->permissionDenied = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return manager->needsInputMonitoring(); }, 5000));
        // The permission notice shows alongside the disconnected hint.
        expectShown({true, false, true, true, false, QStringLiteral("Niet verbonden")});
        EXPECT_EQ(alerts.count(), 1);
        EXPECT_TRUE(card->permissionText()->text().contains(QStringLiteral("udev")));

        // Open Settings shows the folder of the udev rule; Retry tries again and is refused again.
        UrlRecorder recorder;
        // File URLs go to the recorder instead of the desktop until the handler is unset on the
        // next line.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        card->openSettingsButton()->click();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ASSERT_EQ(recorder.opened.size(), 1);
        // The folder that is opened must hold the udev rule file.
        EXPECT_TRUE(QFileInfo(recorder.opened.first().toLocalFile() + QStringLiteral("/") +
                              StreamDeckManager::udevRuleFileName)
                        .isFile());
        // Retrying while the deck still refuses raises a second alert.
        card->retryButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.count() == 2; }, 5000));
        EXPECT_TRUE(card->permissionNotice()->isVisible());
        transport->unplug(refused);
        card->retryButton()->click();
        // Retry clears the flag straight away, and with the deck gone nothing sets it again, so no
        // wait is needed.
        EXPECT_FALSE(card->permissionNotice()->isVisible());
    }
    {
        SCOPED_TRACE("connected");
        connectDeck(StreamDeckModel::original, QStringLiteral("AL12"));
        expectShown({true, false, false, false, true, QStringLiteral("Original")});
        EXPECT_TRUE(card->serialText()->isVisible());
        EXPECT_EQ(card->serialText()->text(), QStringLiteral("Serial: AL12"));
        // One cell for each of the Original's 15 keys.
        EXPECT_EQ(card->keyMapping()->cells().size(), 15);
        EXPECT_TRUE(card->keyMapping()->isVisible());
    }
    {
        SCOPED_TRACE("language");
        // Switching the language updates texts the card has already built.
        AppLanguage::shared().setCurrent(AppLang::en);
        EXPECT_EQ(card->keyMapping()->resetButton()->text(), QStringLiteral("Reset"));
        EXPECT_EQ(card->permissionText()->text(),
                  AppLanguage::englishTable().value(QStringLiteral("sd.permission_desc")));
        EXPECT_EQ(card->statusText()->text(), QStringLiteral("Original"));
        card->enabledSwitch()->click();
        expectShown({false, true, false, false, false, {}});
        // Switched off in English: the hint's last label carries the instruction.
        EXPECT_EQ(card->disabledHint()->findChildren<QLabel *>().last()->text(),
                  QStringLiteral("Turn on the switch to activate the Stream Deck"));
    }
}

// The grid has the deck's layout; each key's menu is built from the show and binds through the manager.
TEST_F(StreamDeckSettingsViewTest, KeyGridAndMenusBindThroughTheManager)
{
    connectDeck(StreamDeckModel::xl);
    StreamDeckKeyMappingView *mapping = card->keyMapping();
    ASSERT_NE(mapping, nullptr);
    // XL has 32 keys in 8 columns, so 4 rows.
    ASSERT_EQ(mapping->cells().size(), 32);
    EXPECT_EQ(mapping->columnCount(), 8);
    card->resize(600, 600);
    // The resize is laid out before positions are read.
    QCoreApplication::processEvents();
    const auto &cells = mapping->cells();
    // Cell 8 starts the second row under cell 0, and cell 7 ends the first row.
    EXPECT_EQ(cells.at(8)->x(), cells.at(0)->x());
    EXPECT_GT(cells.at(8)->y(), cells.at(0)->y());
    EXPECT_EQ(cells.at(7)->y(), cells.at(0)->y());
    EXPECT_GT(cells.at(7)->x(), cells.at(6)->x());

    // An empty show: four entries and two separators.
    std::unique_ptr<QMenu> menu(mapping->buildMenu(3, nullptr));
    // None, GO, STOP and Reset Playback, with no cue submenus.
    EXPECT_EQ(
        entryTexts(menu.get()),
        QStringList({QStringLiteral("Geen actie"), QStringLiteral("--"), QStringLiteral("GO (Volgende Cue)"),
                     QStringLiteral("STOP"), QStringLiteral("Reset Playback"), QStringLiteral("--")}));

    // One cue with an item and an ampersand in its name, one cue with no items, and an untitled
    // cue with two items.
    Cue opening;
    opening.title = QStringLiteral("Rock & Roll");
    MediaItem item;
    item.name = QStringLiteral("Naam & functie");
    opening.mediaItems = {item};
    Cue plain;
    plain.title = QStringLiteral("Pauze");
    Cue closing;
    closing.title = QString();
    closing.mediaItems = {item, item};
    model->setCues({opening, plain, closing});
    menu.reset(mapping->buildMenu(3, nullptr));
    const QList<QAction *> top = menu->actions();
    // The six entries above plus Select, Play and Stop submenus at 6, 7 and 8.
    ASSERT_EQ(top.size(), 9);
    QMenu *select = top.at(6)->menu();
    QMenu *play = top.at(7)->menu();
    QMenu *stop = top.at(8)->menu();
    ASSERT_TRUE(select && play && stop);
    // An ampersand is doubled so the menu does not take it as a shortcut mark. An empty title
    // leaves "Cue 3: ", and Play lists only cues that have media items.
    EXPECT_EQ(entryTexts(select), QStringList({QStringLiteral("Cue 1: Rock && Roll"),
                                               QStringLiteral("Cue 2: Pauze"), QStringLiteral("Cue 3: ")}));
    EXPECT_EQ(entryTexts(play),
              QStringList({QStringLiteral("Cue 1: Rock && Roll"), QStringLiteral("Cue 3: ")}));
    ASSERT_EQ(play->actions().at(1)->menu()->actions().size(), 2);
    QAction *playSecond = play->actions().at(1)->menu()->actions().at(1);
    // ▶ marks a play entry and ■ a stop entry.
    EXPECT_EQ(playSecond->text(), QStringLiteral("\u25B6 Naam && functie"));
    EXPECT_EQ(stop->actions().at(0)->menu()->actions().at(0)->text(),
              QStringLiteral("\u25A0 Naam && functie"));

    playSecond->trigger();
    const auto boundToKey3 = [&] {
        for (const StreamDeckButtonMapping &mapping : manager->buttonMappings()) {
            if (mapping.id == 3)
                return mapping.action;
        }
        return StreamDeckAction::none();
    };
    // The binding is zero-based (cue 2, item 1), while the key shows 3.2, one-based.
    EXPECT_EQ(boundToKey3(), StreamDeckAction::playMediaItem(2, 1));
    EXPECT_EQ(cells.at(3)->keyText(), QStringLiteral("\u25B6 3.2"));
    select->actions().at(1)->trigger();
    EXPECT_EQ(cells.at(3)->keyText(), QStringLiteral("CUE 2"));

    // With LUMASTAGE_SCREENSHOT_DIR set the card is written there for a person to look at.
    const QString directory = qEnvironmentVariable("LUMASTAGE_SCREENSHOT_DIR");
    // The screenshot is written only when the directory variable is set.
    if (!directory.isEmpty())
        EXPECT_TRUE(card->grab().save(directory + QStringLiteral("/streamdeck-xl.png")));

    // Reset leaves every key without an action.
    mapping->resetButton()->click();
    // After Reset, every cell shows "---".
    for (const StreamDeckKeyCell *cell : cells)
        EXPECT_EQ(cell->keyText(), QStringLiteral("---"));
}

#include "StreamDeckSettingsViewTest.moc"
