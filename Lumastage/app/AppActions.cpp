/*
 * Holds the one process-wide bridge. shared() builds it on first use. Each flag setter stores its
 * value and notifies only when the value changes. resetForTesting returns every stored function
 * and both flags to their first state, then notifies once.
 */
#include "AppActions.h"

AppActions &AppActions::shared()
{
    static AppActions instance;
    return instance;
}

void AppActions::setWebDashboardIsRunning(bool running)
{
    if (running == m_webDashboardIsRunning)
        return;
    m_webDashboardIsRunning = running;
    emit webDashboardIsRunningChanged(running);
}

void AppActions::setCanCheckForUpdates(bool canCheck)
{
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void AppActions::resetForTesting()
{
    // The fifteen Action members share one type, so a list of member pointers clears each in one
    // loop. The three members of other types are cleared one by one below.
    for (Action AppActions::*member :
         {&AppActions::exportShow, &AppActions::importShow, &AppActions::exportCallsheet,
          &AppActions::exportDraaiboek, &AppActions::importDraaiboek, &AppActions::importDraaiboekFromServer,
          &AppActions::pushDraaiboekToServer, &AppActions::timerWindow, &AppActions::webDashboard,
          &AppActions::scheduledStart, &AppActions::serverSettings, &AppActions::addCue,
          &AppActions::verifyAllMedia, &AppActions::showOnboarding, &AppActions::checkForUpdates})
        this->*member = nullptr;
    quickSave = nullptr;
    hasUnsavedChanges = nullptr;
    holdDocumentReads = nullptr;
    m_webDashboardIsRunning = false;
    m_canCheckForUpdates = false;
    // One actionsChanged lets listeners such as the menu re-read everything at once.
    emit actionsChanged();
}
