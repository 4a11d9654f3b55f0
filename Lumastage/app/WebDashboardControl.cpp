/*
 * Adapts the main window's dashboard controls to one WebDashboardServer, which it creates as its
 * own child, so the server is deleted along with it. Every getter and command is forwarded to the
 * server. The server's change signals are relayed as this object's own, so the toolbar listens
 * only to the control.
 */
#include "WebDashboardControl.h"

#include "remote/WebDashboardServer.h"

DashboardServerControl::DashboardServerControl(QSettings *settings, EngineClock *clock, QObject *parent)
    : WebDashboardControl(parent), m_server(new WebDashboardServer(settings, clock, this))
{
    // The lambda adds the server's current running state to the relayed signal.
    connect(m_server, &WebDashboardServer::isRunningChanged, this,
            [this] { emit isRunningChanged(m_server->isRunning()); });
    // The address is set just after the running flag when the server starts.
    connect(m_server, &WebDashboardServer::localIPChanged, this, &WebDashboardControl::addressChanged);
    // Both the IP and the port feed the one addressChanged, after which listeners re-read
    // localIP() and port().
    connect(m_server, &WebDashboardServer::portChanged, this, &WebDashboardControl::addressChanged);
    connect(m_server, &WebDashboardServer::isCloudPushEnabledChanged, this,
            &WebDashboardControl::isCloudPushEnabledChanged);
    connect(m_server, &WebDashboardServer::keychainNotAnswering, this,
            &WebDashboardControl::keychainNotAnswering);
}

QString DashboardServerControl::localIP() const
{
    return m_server->localIP();
}

quint16 DashboardServerControl::port() const
{
    const quint16 listening = m_server->listeningPort();
    // A listening port of 0 means nothing is bound, for example while stopped, so the configured
    // port is shown instead. With a configured 0 and a listening 54321, the result is 54321.
    return listening ? listening : m_server->port();
}

bool DashboardServerControl::isCloudPushEnabled() const
{
    return m_server->isCloudPushEnabled();
}

bool DashboardServerControl::isRunning() const
{
    return m_server->isRunning();
}

void DashboardServerControl::loadSettings()
{
    m_server->loadSettings();
}

QString DashboardServerControl::cloudPushURL() const
{
    // The server's own value: the cloud panel edits it while the program runs.
    return m_server->cloudPushURL();
}

QString DashboardServerControl::cloudPushSecret() const
{
    return m_server->cloudPushSecret();
}

void DashboardServerControl::start(CueListViewModel *viewModel)
{
    m_server->start(viewModel);
}

void DashboardServerControl::stop()
{
    m_server->stop();
}
