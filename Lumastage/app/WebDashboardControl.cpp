#include "WebDashboardControl.h"

#include "remote/WebDashboardServer.h"

#include <QSettings>

DashboardServerControl::DashboardServerControl(QSettings *settings, EngineClock *clock, QObject *parent)
    : WebDashboardControl(parent), m_settings(settings),
      m_server(new WebDashboardServer(settings, clock, this))
{
    connect(m_server, &WebDashboardServer::isRunningChanged, this,
            [this] { emit isRunningChanged(m_server->isRunning()); });
}

bool DashboardServerControl::isRunning() const
{
    return m_server->isRunning();
}

void DashboardServerControl::loadSettings()
{
    m_server->loadSettings();
    m_cloudPushURL = m_settings->value(QStringLiteral("cloudPushURL")).toString();
}

void DashboardServerControl::start(CueListViewModel *viewModel)
{
    m_server->start(viewModel);
}

void DashboardServerControl::stop()
{
    m_server->stop();
}
