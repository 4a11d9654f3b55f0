/*
 * Checks the menu commands built over a host main window: each keyboard chord runs only the action
 * stored in the shared AppActions, and each menu item takes its enabled state, wording and
 * language from that shared state and the shared language. SetUp builds the host, a
 * HelpWindowController and the AppCommands on the host's menu bar, then shows and activates the
 * host so QTest key clicks reach its shortcuts. installAll stores a recorder in every bridged slot
 * and in quickSave, and each recorder appends its own name to ran, so a test compares ran against
 * the single name it expects.
 */
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/HelpWindowController.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>

namespace {
// One shortcut as QTest::keyClick presses it: a key with its modifiers.
struct Chord {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Each pair names a bridged slot by its AppActions member pointer, so one loop can fill or clear
// any slot by name; quickSave is stored separately in installAll because its recorder must return
// true.
const std::vector<std::pair<const char *, AppActions::Action AppActions::*>> bridgedActions = {
    {"exportShow", &AppActions::exportShow},
    {"importShow", &AppActions::importShow},
    {"exportCallsheet", &AppActions::exportCallsheet},
    {"exportDraaiboek", &AppActions::exportDraaiboek},
    {"importDraaiboek", &AppActions::importDraaiboek},
    {"importDraaiboekFromServer", &AppActions::importDraaiboekFromServer},
    {"pushDraaiboekToServer", &AppActions::pushDraaiboekToServer},
    {"timerWindow", &AppActions::timerWindow},
    {"webDashboard", &AppActions::webDashboard},
    {"scheduledStart", &AppActions::scheduledStart},
    {"serverSettings", &AppActions::serverSettings},
    {"addCue", &AppActions::addCue},
    {"verifyAllMedia", &AppActions::verifyAllMedia},
    {"showOnboarding", &AppActions::showOnboarding},
    {"checkForUpdates", &AppActions::checkForUpdates},
};
} // namespace

class AppCommandsTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        host = std::make_unique<QMainWindow>();
        help = new HelpWindowController(host.get());
        // The quit callback only records "quit", so pressing the quit chord ends nothing in the
        // test process.
        commands = new AppCommands(
            host->menuBar(), AppActions::shared(), AppLanguage::shared(), help,
            [this] { ran.push_back("quit"); }, host.get());
        host->resize(400, 300);
        host->show();
        host->activateWindow();
        // Qt shortcuts fire only for an active window, so setup stops here rather than letting
        // every key test see an empty ran.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    void TearDown() override
    {
        // The host is the Qt parent of both the help controller and the commands, so resetting it
        // deletes them before the fixture's own teardown.
        host.reset();
        ShellFixture::TearDown();
    }

    void installAll()
    {
        // name = name copies the structured binding into the lambda, since a structured binding
        // could not be captured directly before C++20.
        for (const auto &[name, member] : bridgedActions)
            AppActions::shared().store(member, [this, name = name] { ran.push_back(name); });
        AppActions::shared().store(&AppActions::quickSave, [this] {
            ran.push_back("quickSave");
            return true;
        });
    }

    std::unique_ptr<QMainWindow> host;
    HelpWindowController *help = nullptr;
    AppCommands *commands = nullptr;
    std::vector<std::string> ran;
};

TEST_F(AppCommandsTest, EachShortcutRunsExactlyItsActionAndNothingWhileItIsMissing)
{
    struct Case {
        Chord chord;
        const char *action;
        const char *item;
    };
    const auto ctrl = Qt::ControlModifier;
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Two chords may share an action, as timerWindow and webDashboard each have a Ctrl+Shift and a
    // Ctrl+Alt chord; the item key is a translation key, or a fixed title as for Server Settings
    // and Quit.
    const Case cases[] = {
        {{Qt::Key_S, ctrl}, "quickSave", "menu.save"},
        {{Qt::Key_E, ctrlShift}, "exportShow", "menu.export_show"},
        {{Qt::Key_I, ctrlShift}, "importShow", "menu.import_show"},
        {{Qt::Key_P, ctrlShift}, "exportCallsheet", "menu.export_callsheet"},
        {{Qt::Key_R, ctrlAlt}, "importDraaiboekFromServer", "menu.import_draaiboek_server"},
        {{Qt::Key_T, ctrlShift}, "timerWindow", "menu.timer_window"},
        {{Qt::Key_T, ctrlAlt}, "timerWindow", "menu.timer_window"},
        {{Qt::Key_D, ctrlShift}, "webDashboard", "menu.start_web"},
        {{Qt::Key_D, ctrlAlt}, "webDashboard", "menu.start_web"},
        {{Qt::Key_S, ctrlAlt}, "scheduledStart", "menu.scheduled_start"},
        {{Qt::Key_N, ctrlShift}, "addCue", "menu.add_cue"},
        {{Qt::Key_K, ctrlShift}, "verifyAllMedia", "menu.verify_media"},
        {{Qt::Key_Comma, ctrl}, "serverSettings", "Server Settings..."},
        {{Qt::Key_Q, ctrl}, "quit", "Quit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // Every slot is refilled each round because the previous round cleared one, and ran is
        // emptied so only this chord's run is compared.
        installAll();
        ran.clear();
        QTest::keyClick(host.get(), c.chord.key, c.chord.modifiers);
        // Exactly one entry: a chord that also ran another action, or ran one twice, fails here.
        EXPECT_EQ(ran, std::vector<std::string>{c.action});

        // Quit has no slot in AppActions; its callback was given to the constructor, so there is
        // nothing to clear.
        if (std::string(c.action) == "quit")
            continue;
        // Clearing the slot with nullptr must disable the item at once, with no events processed
        // in between, since isEnabled is read right after.
        if (std::string(c.action) == "quickSave")
            AppActions::shared().store(&AppActions::quickSave, nullptr);
        else
            for (const auto &[name, member] : bridgedActions)
                if (std::string(name) == c.action)
                    AppActions::shared().store(member, nullptr);
        EXPECT_FALSE(commands->item(QString::fromLatin1(c.item))->isEnabled());
        ran.clear();
        QTest::keyClick(host.get(), c.chord.key, c.chord.modifiers);
        // A disabled item's shortcut does nothing, so ran stays empty.
        EXPECT_TRUE(ran.empty());
    }
}

TEST_F(AppCommandsTest, EveryBridgedItemIsDisabledUntilItsActionIsInstalled)
{
    // Before any install only help and Quit are enabled; after installAll every item is enabled
    // except the update check, which waits for setCanCheckForUpdates.
    for (QAction *item : commands->items()) {
        const bool alwaysOn = item == commands->item(QStringLiteral("menu.help")) ||
                              item == commands->item(QStringLiteral("Quit"));
        EXPECT_EQ(item->isEnabled(), alwaysOn) << item->text().toStdString();
    }
    installAll();
    for (QAction *item : commands->items()) {
        const bool followsFlag = item == commands->item(QStringLiteral("menu.check_updates"));
        EXPECT_EQ(item->isEnabled(), !followsFlag) << item->text().toStdString();
    }
}

TEST_F(AppCommandsTest, UpdateItemFollowsTheFlagNotTheAction)
{
    QAction *update = commands->item(QStringLiteral("menu.check_updates"));
    AppActions::shared().store(&AppActions::checkForUpdates, [this] { ran.push_back("checkForUpdates"); });
    EXPECT_FALSE(update->isEnabled());
    // Storing the action alone left the item disabled; the flag is what turns it on.
    AppActions::shared().setCanCheckForUpdates(true);
    EXPECT_TRUE(update->isEnabled());
    update->trigger();
    EXPECT_EQ(ran, std::vector<std::string>{"checkForUpdates"});
    // Clearing the action leaves the item enabled, yet triggering it runs nothing, so ran keeps
    // its single entry.
    AppActions::shared().store(&AppActions::checkForUpdates, nullptr);
    EXPECT_TRUE(update->isEnabled());
    update->trigger();
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(AppCommandsTest, WebDashboardItemIsWordedByTheRunningFlag)
{
    QAction *web = commands->item(QStringLiteral("menu.start_web"));
    EXPECT_EQ(web->text(), QStringLiteral("Start Web Dashboard"));
    // The text changes as soon as the flag does, while the item is still found by its key
    // menu.start_web.
    AppActions::shared().setWebDashboardIsRunning(true);
    EXPECT_EQ(web->text(), QStringLiteral("Stop Web Dashboard"));
    AppActions::shared().setWebDashboardIsRunning(false);
    EXPECT_EQ(web->text(), QStringLiteral("Start Web Dashboard"));
}

TEST_F(AppCommandsTest, TitlesFollowTheLanguageExceptTheFixedOnes)
{
    AppLanguage::shared().setCurrent(AppLang::en);
    EXPECT_EQ(commands->item(QStringLiteral("menu.verify_media"))->text(),
              QStringLiteral("Verify All Media"));
    // menu.tour is translated, while the Server Settings item keeps its fixed title in both
    // languages.
    EXPECT_EQ(commands->item(QStringLiteral("menu.tour"))->text(), QStringLiteral("Tour..."));
    EXPECT_EQ(commands->item(QStringLiteral("Server Settings..."))->text(),
              QStringLiteral("Server Settings..."));
    AppLanguage::shared().setCurrent(AppLang::nl);
    EXPECT_EQ(commands->item(QStringLiteral("menu.verify_media"))->text(),
              QStringLiteral("Controleer Alle Media"));
    EXPECT_EQ(commands->item(QStringLiteral("menu.tour"))->text(), QStringLiteral("Rondleiding..."));
    EXPECT_EQ(commands->item(QStringLiteral("Server Settings..."))->text(),
              QStringLiteral("Server Settings..."));
    // The menu bar titles are read after switching to nl and stay in English.
    QStringList menus;
    for (QAction *menu : host->menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus, (QStringList{QStringLiteral("File"), QStringLiteral("View"), QStringLiteral("Cue"),
                                  QStringLiteral("Help")}));
}

TEST_F(AppCommandsTest, HelpOpensTheOneHelpWindow)
{
    // F1 reaches the help command through its shortcut, and the controller then reports the window
    // it opened.
    QTest::keyClick(host.get(), Qt::Key_F1);
    // QPointer turns null if the window is deleted, so it shows whether closing destroyed it.
    QPointer<QWidget> first = help->window();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Lumastage \u2014 Help"));
    first->close();
    // After closing, the help item must show the same window again rather than build a second one,
    // as the pointer comparison below checks.
    commands->item(QStringLiteral("menu.help"))->trigger();
    EXPECT_EQ(help->window(), first.data());
    EXPECT_TRUE(first->isVisible());
}
