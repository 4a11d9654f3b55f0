// What the main window uses of the HTTP dashboard server: start, stop, its running state and settings.
#pragma once

#include <QObject>
#include <QString>

class CueListViewModel;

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

signals:
    void isRunningChanged(bool running);
};

// Stands in while this build has no HTTP server: it says so and never runs.
class UnavailableWebDashboard : public WebDashboardControl {
    Q_OBJECT
public:
    using WebDashboardControl::WebDashboardControl;
    bool isRunning() const override { return false; }
    void start(CueListViewModel *viewModel) override;
    void stop() override {}
    void loadSettings() override;
    QString cloudPushURL() const override { return m_cloudPushURL; }

private:
    QString m_cloudPushURL;
};
