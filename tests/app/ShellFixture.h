// A main window over temporary settings, with a web server stand-in that tests can start and stop.
#pragma once

#include "app/AppActions.h"
#include "app/ContentView.h"
#include "app/WebDashboardControl.h"
#include "engine/SystemEngineClock.h"
#include "model/AppLanguage.h"
#include "remote/HidapiTransport.h"
#include "support/TempSettings.h"

#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class RecordingWebDashboard : public WebDashboardControl {
public:
    using WebDashboardControl::WebDashboardControl;
    bool isRunning() const override { return m_running; }
    void start(CueListViewModel *) override { setRunning(true); }
    void stop() override { setRunning(false); }
    void loadSettings() override { ++loadCount; }
    QString cloudPushURL() const override { return QString(); }
    int loadCount = 0;

private:
    void setRunning(bool running)
    {
        if (running == m_running)
            return;
        m_running = running;
        emit isRunningChanged(running);
    }
    bool m_running = false;
};

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppActions::shared().resetForTesting();
        AppLanguage::shared().setCurrent(AppLang::nl);
    }
    void TearDown() override
    {
        window.reset();
        AppActions::shared().resetForTesting();
        AppLanguage::shared().setCurrent(AppLang::nl);
    }

    ContentView &makeWindow(ContentView::Services extra = {})
    {
        extra.settings = settings.settings();
        extra.clock = &clock;
        extra.hidTransport = std::make_shared<HidapiTransport>();
        if (!extra.makeWebServer)
            extra.makeWebServer = [this](CueListViewModel *, QObject *parent) {
                web = new RecordingWebDashboard(parent);
                return web.data();
            };
        window = std::make_unique<ContentView>(std::move(extra));
        return *window;
    }

    // Past the language choice and the start screen, with the tour already seen.
    ContentView &mainWindow()
    {
        settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
        settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
        ContentView &view = makeWindow();
        view.show();
        view.documents().newShow();
        emitNewProject(view);
        return view;
    }

    static void emitNewProject(ContentView &view);
    // Writes a show file named Imported into folder; returns its path.
    static QString writeImportableShow(const QTemporaryDir &folder);
    // Imports file through the menu command (or the given import call), choosing it in the open panel as the
    // operator would; returns once the panel has closed and the file is being read.
    static void importThroughThePanel(const QString &file, const std::function<void()> &import = {});

    TempSettings settings;
    SystemEngineClock clock;
    QPointer<RecordingWebDashboard> web;
    std::unique_ptr<ContentView> window;
};
