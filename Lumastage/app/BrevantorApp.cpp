/*
 * Wires the application together. The constructor opens the settings and clock, then builds the
 * delegate, the help window, the main window with its services, the update manager and the menu
 * bar. The menu bar comes from the window and the update entry needs the manager, hence that
 * order. Each way of quitting ends in confirmQuit: the window's close guard, the Quit item (which
 * closes the window) and commitData at session end. confirmQuit asks at most once and posts the
 * actual quit.
 */
#include "BrevantorApp.h"

#include "AppActions.h"
#include "AppCommands.h"
#include "AppDelegate.h"
#include "ContentView.h"
#include "HelpWindowController.h"
#include "ShellStyle.h"
#include "UpdateManager.h"
#include "engine/SystemEngineClock.h"
#include "model/AppLanguage.h"
#include "model/PrivateSettings.h"
#include "remote/HidapiTransport.h"
#include "views/style/ApplicationLook.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QSessionManager>
#include <QSettings>
#include <QTimer>

BrevantorApp::BrevantorApp()
    : m_settings(PrivateSettings::open()), m_clock(std::make_unique<SystemEngineClock>())
{
    // Only the confirmed quit ends the program: a timer or help window left open must not keep it alive,
    // and closing the main window must not end it before the operator has answered.
    QApplication::setQuitOnLastWindowClosed(false);
    applyApplicationLook();
    m_delegate = new AppDelegate(AppActions::shared(), AppLanguage::shared(), this);
    m_delegate->applicationDidFinishLaunching(*m_settings);
    m_help = new HelpWindowController(this);

    ContentView::Services services;
    services.settings = m_settings.get();
    services.clock = m_clock.get();
    services.hidTransport = std::make_shared<HidapiTransport>();
    m_contentView = std::make_unique<ContentView>(std::move(services));
    // Every close of the main window asks confirmQuit; a false answer keeps the window open.
    m_contentView->setCloseGuard([this] { return confirmQuit(); });

    m_updateManager = new UpdateManager(m_settings.get(), QCoreApplication::applicationVersion(), {}, this);
    m_commands = new AppCommands(
        m_contentView->menuBar(), AppActions::shared(), AppLanguage::shared(), m_help,
        [this] { m_contentView->close(); }, this);
    installUpdateEntries();
    connect(m_updateManager, &UpdateManager::canCheckForUpdatesChanged, this,
            [](bool canCheck) { AppActions::shared().setCanCheckForUpdates(canCheck); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &BrevantorApp::commitData);
}

BrevantorApp::~BrevantorApp()
{
    // The window's actions must not outlive what they reach.
    m_contentView.reset();
}

void BrevantorApp::installUpdateEntries()
{
    // A QPointer, so the stored action does not keep the manager alive; once the manager is gone
    // the action does nothing.
    const QPointer<UpdateManager> manager(m_updateManager);
    AppActions::shared().store(&AppActions::checkForUpdates, [manager] {
        if (manager)
            manager->checkForUpdates(UpdateManager::Trigger::user);
    });
    // Seeds the flag now, since the signal connected afterwards only reports later changes.
    AppActions::shared().setCanCheckForUpdates(m_updateManager->canCheckForUpdates());
}

bool BrevantorApp::confirmQuit()
{
    // A second close after confirming, such as the one the posted quit causes, passes without
    // asking again.
    if (m_quitConfirmed)
        return true;
    if (m_delegate->applicationShouldTerminate(m_contentView.get()) == AppDelegate::TerminateReply::cancel)
        return false;
    m_quitConfirmed = true;
    // The quit is posted, not called, so the close that asked finishes before the event loop ends.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    return true;
}

void BrevantorApp::commitData(QSessionManager &manager)
{
    // At logout the session manager lets us ask; a cancelled quit cancels the logout.
    if (!manager.allowsInteraction())
        return;
    const bool quit = confirmQuit();
    // Interaction is released whatever the answer; only a refusal also cancels the logout.
    manager.release();
    if (!quit)
        manager.cancel();
}

int BrevantorApp::run(const QString &fileToOpen)
{
    m_contentView->show();
    if (!fileToOpen.isEmpty())
        m_contentView->openFileAtLaunch(fileToOpen);
    return QApplication::exec();
}
