/*
 * Builds the File, View, Cue and Help menus on the given menu bar. Each item is a QAction owned by
 * this object and filed under its text key. A bridged item's command and enabling are closures
 * that read the AppActions member again on every call, so the window can store or remove actions
 * later without rebuilding the menus. refresh() runs again on each bridge or language signal and
 * resets the text and enabled state of every item in place.
 */
#include "AppCommands.h"

#include "AppActions.h"
#include "HelpWindowController.h"
#include "model/AppLanguage.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {
// Reads the action again when chosen: it may have been replaced or removed since the menu was built.
template <typename Member> std::function<void()> runner(AppActions &actions, Member AppActions::*member)
{
    // The bridge is captured by reference, so it must stay valid while the items can fire. An
    // empty function is skipped, so a removed action makes the item do nothing rather than throw
    // bad_function_call.
    return [&actions, member] {
        if (const auto &action = actions.*member)
            action();
    };
}

template <typename Member> std::function<bool()> present(AppActions &actions, Member AppActions::*member)
{
    // The item is enabled exactly while the member holds a function. For quickSave this tests that
    // the function is there; its bool answer is never asked.
    return [&actions, member] { return bool(actions.*member); };
}

const QString serverSettingsText = QStringLiteral("Server Settings...");
const QString quitText = QStringLiteral("Quit");
} // namespace

AppCommands::AppCommands(QMenuBar *menuBar, AppActions &actions, AppLanguage &language,
                         HelpWindowController *help, std::function<void()> quitRequested, QObject *parent)
    : QObject(parent), m_actions(actions), m_language(language)
{
    using K = QKeySequence;
    QMenu *file = menuBar->addMenu(QStringLiteral("File"));
    addItem(file, QStringLiteral("menu.save"), {K(Qt::CTRL | Qt::Key_S)},
            runner(actions, &AppActions::quickSave));
    m_enabled[QStringLiteral("menu.save")] = present(actions, &AppActions::quickSave);
    file->addSeparator();
    // Files the runner and the enabling test under the same key, so refresh finds both with one
    // lookup.
    const auto bridged = [&](QMenu *menu, const QString &key, QList<QKeySequence> keys, auto member) {
        addItem(menu, key, keys, runner(actions, member));
        m_enabled[key] = present(actions, member);
    };
    bridged(file, QStringLiteral("menu.export_show"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
            &AppActions::exportShow);
    bridged(file, QStringLiteral("menu.import_show"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
            &AppActions::importShow);
    file->addSeparator();
    bridged(file, QStringLiteral("menu.export_callsheet"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
            &AppActions::exportCallsheet);
    file->addSeparator();
    bridged(file, QStringLiteral("menu.export_draaiboek"), {}, &AppActions::exportDraaiboek);
    bridged(file, QStringLiteral("menu.import_draaiboek"), {}, &AppActions::importDraaiboek);
    file->addSeparator();
    bridged(file, QStringLiteral("menu.import_draaiboek_server"), {K(Qt::CTRL | Qt::ALT | Qt::Key_R)},
            &AppActions::importDraaiboekFromServer);
    bridged(file, QStringLiteral("menu.push_draaiboek_server"), {}, &AppActions::pushDraaiboekToServer);
    // Linux has no application menu: the device settings and Quit live at the end of File.
    file->addSeparator();
    // Server Settings... and Quit are keyed by their fixed text. refresh compares keys against
    // these same constants to leave them untranslated.
    bridged(file, serverSettingsText, {K(Qt::CTRL | Qt::Key_Comma)}, &AppActions::serverSettings);
    file->addSeparator();
    // Quit has no enabling entry, so refresh always enables it. Its command is the caller's
    // function, not a bridge member.
    addItem(file, quitText, {K(Qt::CTRL | Qt::Key_Q)}, std::move(quitRequested))
        ->setMenuRole(QAction::QuitRole);

    QMenu *view = menuBar->addMenu(QStringLiteral("View"));
    // Ctrl+Alt+T opens a terminal and Ctrl+Alt+D shows the desktop on common desktops: Ctrl+Shift first.
    bridged(view, QStringLiteral("menu.timer_window"),
            {K(Qt::CTRL | Qt::SHIFT | Qt::Key_T), K(Qt::CTRL | Qt::ALT | Qt::Key_T)},
            &AppActions::timerWindow);
    // The item stays keyed as menu.start_web. While the dashboard runs, refresh shows the
    // menu.stop_web text but still looks up enabling under menu.start_web.
    bridged(view, QStringLiteral("menu.start_web"),
            {K(Qt::CTRL | Qt::SHIFT | Qt::Key_D), K(Qt::CTRL | Qt::ALT | Qt::Key_D)},
            &AppActions::webDashboard);
    bridged(view, QStringLiteral("menu.scheduled_start"), {K(Qt::CTRL | Qt::ALT | Qt::Key_S)},
            &AppActions::scheduledStart);

    QMenu *cue = menuBar->addMenu(QStringLiteral("Cue"));
    bridged(cue, QStringLiteral("menu.add_cue"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, &AppActions::addCue);
    cue->addSeparator();
    bridged(cue, QStringLiteral("menu.verify_media"), {K(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
            &AppActions::verifyAllMedia);

    QMenu *helpMenu = menuBar->addMenu(QStringLiteral("Help"));
    addItem(helpMenu, QStringLiteral("menu.check_updates"), {},
            runner(actions, &AppActions::checkForUpdates));
    // Check for Updates is enabled by the bridge flag, not by whether the action is stored. The
    // canCheckForUpdatesChanged connection below keeps it current.
    m_enabled[QStringLiteral("menu.check_updates")] = [&actions] { return actions.canCheckForUpdates(); };
    helpMenu->addSeparator();
    addItem(helpMenu, QStringLiteral("menu.help"), {K(Qt::CTRL | Qt::Key_Question), K(Qt::Key_F1)}, [help] {
        // help may be null; the item then does nothing.
        if (help)
            help->show();
    });
    bridged(helpMenu, QStringLiteral("menu.tour"), {}, &AppActions::showOnboarding);

    // All four signals rerun the full refresh; the bool arguments of the flag signals are dropped.
    connect(&actions, &AppActions::actionsChanged, this, &AppCommands::refresh);
    connect(&actions, &AppActions::webDashboardIsRunningChanged, this, &AppCommands::refresh);
    connect(&actions, &AppActions::canCheckForUpdatesChanged, this, &AppCommands::refresh);
    connect(&language, &AppLanguage::currentChanged, this, &AppCommands::refresh);
    // addItem sets no text, so this first pass gives every item its text and enabled state.
    refresh();
}

QAction *AppCommands::addItem(QWidget *menu, const QString &key, const QList<QKeySequence> &shortcuts,
                              std::function<void()> command)
{
    auto *action = new QAction(this);
    action->setShortcuts(shortcuts);
    // Menu shortcuts work from every window of the program, as the menu bar does on the desktop it came from.
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The command moves into the lambda, and triggered's checked argument is ignored.
    connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
    menu->addAction(action);
    m_items.insert(key, action);
    return action;
}

void AppCommands::refresh()
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        QString key = it.key();
        // A local copy is used because the displayed key may switch. Enabling below still uses
        // it.key().
        if (key == QLatin1String("menu.start_web") && m_actions.webDashboardIsRunning())
            key = QStringLiteral("menu.stop_web");
        // Example: the key "Quit" is shown as "Quit" in any language. Every other key goes through
        // localized().
        const bool fixed = key == serverSettingsText || key == quitText;
        it.value()->setText(fixed ? key : m_language.localized(key));
        const auto enabled = m_enabled.constFind(it.key());
        // Items without an enabling entry (Help, Quit) stay enabled.
        it.value()->setEnabled(enabled == m_enabled.constEnd() || (*enabled)());
    }
}
