#include "WebDashboardControl.h"

#include "model/Log.h"

#include <QSettings>

void UnavailableWebDashboard::start(CueListViewModel *)
{
    logLine(QStringLiteral("WebDashboard: this build has no web server; not started"));
}

void UnavailableWebDashboard::loadSettings()
{
    m_cloudPushURL = QSettings().value(QStringLiteral("cloudPushURL")).toString();
}
