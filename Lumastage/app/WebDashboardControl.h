// What the main window uses of the HTTP dashboard server: start, stop, its running state and settings.
#pragma once

#include <QObject>
#include <QString>

class CueListViewModel;
class EngineClock;
class QSettings;
class WebDashboardServer;

// The main window owns one; the web-dashboard menu action starts and stops it.
class WebDashboardControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;
    virtual void start(CueListViewModel *viewModel) = 0;
    virtual void stop() = 0;
    // Reads the cloud address, secret and remote PIN from the settings; starts nothing.
    virtual void loadSettings() = 0;
    virtual QString cloudPushURL() const = 0;
    // The web host's secret as the server keeps it (from the keychain, or typed this run).
    virtual QString cloudPushSecret() const { return {}; }
    // The server behind the controls, whose cloud settings the cloud panel edits; none for a stand-in.
    virtual WebDashboardServer *dashboardServer() const { return nullptr; }
    // The address and port the dashboard is reached at, for the toolbar's indicator.
    virtual QString localIP() const { return {}; }
    virtual quint16 port() const { return 0; }
    // Whether the status goes to the cloud dashboard, for the toolbar's cloud button.
    virtual bool isCloudPushEnabled() const { return false; }

signals:
    void isRunningChanged(bool running);
    void addressChanged();
    void isCloudPushEnabledChanged();
    // The keychain did not answer a call for the cloud secret.
    void keychainNotAnswering();
};

// The program's HTTP dashboard server behind the main window's controls.
class DashboardServerControl : public WebDashboardControl {
    Q_OBJECT
public:
    DashboardServerControl(QSettings *settings, EngineClock *clock, QObject *parent = nullptr);
    bool isRunning() const override;
    void start(CueListViewModel *viewModel) override;
    void stop() override;
    void loadSettings() override;
    QString cloudPushURL() const override;
    QString cloudPushSecret() const override;
    WebDashboardServer *dashboardServer() const override { return m_server; }
    QString localIP() const override;
    // The port actually listened on while running (the configured one may be 0: any free port).
    quint16 port() const override;
    bool isCloudPushEnabled() const override;
    WebDashboardServer *server() const { return m_server; }

private:
    WebDashboardServer *m_server = nullptr;
};
