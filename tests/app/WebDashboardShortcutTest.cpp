/*
 * Drives the real web dashboard through its keyboard shortcut. The window's services build a
 * DashboardServerControl on a localhost port chosen by the system. One Ctrl+Shift+D starts it, and
 * an HTTP request to its status route must answer 200 with a JSON object. A second press stops it,
 * and each toggle must also flip the start/stop menu item's text and the shared running flag.
 */
#include "ShellFixture.h"

#include "app/AppCommands.h"
#include "app/HelpWindowController.h"
#include "remote/WebDashboardServer.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class WebDashboardShortcutTest : public ShellFixture {};

TEST_F(WebDashboardShortcutTest, CtrlShiftDStartsAndStopsTheRealServer)
{
    // QPointer becomes null if the window, which parents the control, deletes it; it stays null
    // until the view calls makeWebServer.
    QPointer<DashboardServerControl> control;
    ContentView::Services services;
    services.makeWebServer = [&](CueListViewModel *, QObject *parent) {
        control = new DashboardServerControl(settings.settings(), &clock, parent);
        // Port 0 lets the system pick a free port, which is read back through listeningPort when
        // the request URL is built.
        control->server()->setPort(0);
        control->server()->setListenAddress(QHostAddress::LocalHost);
        return control.data();
    };
    settings.settings()->setValue(QStringLiteral("hasChosenLanguage"), true);
    settings.settings()->setValue(QStringLiteral("onboardingV1Seen"), true);
    ContentView &view = makeWindow(services);
    HelpWindowController help;
    AppCommands commands(view.menuBar(), AppActions::shared(), AppLanguage::shared(), &help, [] {});
    view.show();
    view.activateWindow();
    // The shortcut is delivered only to an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    emitNewProject(view);
    view.viewModel()->addCue();

    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(control->isRunning());
    EXPECT_EQ(commands.item(QStringLiteral("menu.start_web"))->text(), QStringLiteral("Stop Web Dashboard"));

    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/status").arg(control->server()->listeningPort()))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits at most five seconds; the status and body are read only after finished has fired.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(QJsonDocument::fromJson(reply->readAll()).isObject());
    reply->deleteLater();

    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(control->isRunning());
    EXPECT_FALSE(AppActions::shared().webDashboardIsRunning());
    EXPECT_EQ(commands.item(QStringLiteral("menu.start_web"))->text(), QStringLiteral("Start Web Dashboard"));
}
