// The cloud popover's panel over the real HTTP dashboard server: its fields write through on edits with the
// server's rules, its buttons follow their enabling rules, the status lines follow the server, the cloud push
// it starts reaches a loopback web host with the secret, and a secret the keychain refuses is said.
#include "app/CloudDashboardPanel.h"
#include "app/AppActions.h"
#include "app/RundownServerExchange.h"
#include "engine/CueListViewModel.h"
#include "engine/SystemEngineClock.h"
#include "model/KeychainHelper.h"
#include "remote/WebDashboardServer.h"
#include "support/BareSessionBus.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"
#include "support/TypeInto.h"
#include "views/style/NamedColor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds the panel over a real WebDashboardServer and CueListViewModel that share one TempSettings
// and clock. The RundownServerExchange reads the URL and secret through lambdas that ask the
// server at call time, so an edit in the panel's fields reaches the exchange with nothing
// re-wired.
class CloudDashboardPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppActions is shared by the whole process; clearing it on both sides keeps actions
        // stored by one test, such as the counters in the button test, out of the next.
        AppActions::shared().resetForTesting();
        model = std::make_unique<CueListViewModel>(settings.settings(), &clock);
        server = std::make_unique<WebDashboardServer>(settings.settings(), &clock);
        // Both lambdas capture this and read server when called, so the server must outlive the
        // exchange; TearDown's order keeps that.
        exchange = std::make_unique<RundownServerExchange>(
            RundownServerExchange::Sources{model.get(), [this] { return server->cloudPushURL(); },
                                           [this] { return server->cloudPushSecret(); }});
        panel = std::make_unique<CloudDashboardPanel>(
            CloudDashboardPanel::Sources{server.get(), model.get(), exchange.get()});
        // Shown so that isVisible on the spinner and status line can be true at all, since a child
        // of a hidden top level always reports invisible.
        panel->show();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the panel points at server, model and exchange, and the exchange's
        // lambdas read the server, so each goes before what it uses.
        panel.reset();
        exchange.reset();
        server.reset();
        model.reset();
        AppActions::shared().resetForTesting();
    }

    // Which of the buttons can be pressed: download, upload, start, stop (when shown), import, push.
    QString enabled() const
    {
        // One character per button, in the order download, upload, start, stop, import, push: '-'
        // hidden, '1' enabled, '0' disabled; "111-10" means the first three are enabled, stop is
        // hidden, import is enabled and push is disabled.
        QString flags;
        for (QPushButton *button : {panel->downloadButton(), panel->uploadButton(), panel->startButton(),
                                    panel->stopButton(), panel->importButton(), panel->pushButton()})
            flags += button->isHidden()    ? QLatin1Char('-')
                     : button->isEnabled() ? QLatin1Char('1')
                                           : QLatin1Char('0');
        return flags;
    }

    TempSettings settings;
    SystemEngineClock clock;
    std::unique_ptr<CueListViewModel> model;
    std::unique_ptr<WebDashboardServer> server;
    std::unique_ptr<RundownServerExchange> exchange;
    std::unique_ptr<CloudDashboardPanel> panel;
};

} // namespace

TEST_F(CloudDashboardPanelTest, ButtonsFollowTheAddressThePushTheCuesAndTheRundownExchange)
{
    // Push is not running, so Stop is hidden in place of Start.
    EXPECT_EQ(enabled(), QStringLiteral("000-00")) << "nothing without an address";
    EXPECT_FALSE(panel->rundownSpinner()->isVisible());

    // Each edit writes through unchanged: the server keeps the two blanks rather than trimming
    // them.
    typeInto(panel->urlField(), QStringLiteral("  "));
    EXPECT_EQ(server->cloudPushURL(), QStringLiteral("  "));
    EXPECT_EQ(enabled(), QStringLiteral("111-10")) << "blanks count as an address; the show has no cues";

    LoopbackHttpServer host;
    host.setReply(LoopbackHttpServer::Reply::none());
    typeInto(panel->urlField(), host.baseUrl());
    EXPECT_EQ(settings.settings()->value(QStringLiteral("cloudPushURL")).toString(), host.baseUrl());
    Cue cue;
    cue.title = QStringLiteral("Opening");
    // With one cue, push becomes pressable: "111-10" turns into "111-11".
    model->setCues({cue});
    EXPECT_EQ(enabled(), QStringLiteral("111-11"));

    // While a rundown exchange runs both of its buttons wait and the spinner turns.
    {
        // The guard's scale holds only inside this block; the exchange is started and waited for
        // under it, up to 10 s.
        const TimerScaleGuard scale(0.005);
        exchange->pushDraaiboekToServer();
        // While syncing, import and push read '0' and the spinner shows; once isDraaiboekSyncing
        // is false, both return to '1'.
        EXPECT_EQ(enabled(), QStringLiteral("111-00"));
        EXPECT_TRUE(panel->rundownSpinner()->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !exchange->isDraaiboekSyncing(); }, 10000));
    }
    EXPECT_EQ(enabled(), QStringLiteral("111-11"));
    EXPECT_FALSE(panel->rundownSpinner()->isVisible());

    // Starting the push hides Start and shows Stop, which moves the '-' to Start's place:
    // "11-111".
    server->startCloudPush();
    EXPECT_EQ(enabled(), QStringLiteral("11-111")) << "Stop in place of Start";
    // An empty URL leaves only Stop enabled ("00-100"): downloads, uploads, import and push need
    // an address, but the running push must still be stoppable.
    typeInto(panel->urlField(), QString());
    EXPECT_EQ(server->cloudPushURL(), QString());
    EXPECT_EQ(enabled(), QStringLiteral("00-100")) << "Stop stays pressable without an address";
    // The click reaches the server's push, and with no URL and no push every button is '0' again.
    panel->stopButton()->click();
    EXPECT_FALSE(server->isCloudPushEnabled());
    EXPECT_EQ(enabled(), QStringLiteral("000-00"));

    int imports = 0;
    int pushes = 0;
    // The shared actions are replaced by counters, so the clicks are shown to go through
    // AppActions; the URL is typed again first because both buttons need an address.
    AppActions::shared().store(&AppActions::importDraaiboekFromServer, [&] { ++imports; });
    AppActions::shared().store(&AppActions::pushDraaiboekToServer, [&] { ++pushes; });
    typeInto(panel->urlField(), host.baseUrl());
    panel->importButton()->click();
    panel->pushButton()->click();
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(
        panel->importButton()->toolTip(),
        QStringLiteral("Haal het draaiboek op van draaiboek.php op de server en maak cues aan (Ctrl+Alt+R)"));
}

TEST_F(CloudDashboardPanelTest, ThePinKeepsTheServersRulesAndTheLinesFollowTheServer)
{
    // Before loadSettings the hint carries a dash in place of the server's own address.
    EXPECT_EQ(
        panel->pinHint()->text(),
        QStringLiteral("Deze PIN wordt gevraagd bij het openen van de iPad remote (http://\u2013:8080)"))
        << "the placeholder address until the server knows its own";
    server->loadSettings();
    EXPECT_EQ(panel->pinField()->text(), QStringLiteral("7093"));
    // The field keeps digits only and at most four of them: '1' and '2' stay, 'a' is dropped, '3'
    // and '4' stay, and '5' and '6' go, giving 1234 in the field, on the server and in the
    // remotePIN setting.
    typeInto(panel->pinField(), QStringLiteral("12a3456"));
    EXPECT_EQ(panel->pinField()->text(), QStringLiteral("1234"));
    EXPECT_EQ(server->remotePin(), QStringLiteral("1234"));
    EXPECT_EQ(settings.settings()->value(QStringLiteral("remotePIN")).toString(), QStringLiteral("1234"));

    // The other direction: a URL set on the server shows in the panel's field.
    server->setCloudPushURL(QStringLiteral("https://example.com/dash"));
    EXPECT_EQ(panel->urlField()->text(), QStringLiteral("https://example.com/dash")) << "follows the server";
    EXPECT_EQ(panel->secretField()->echoMode(), QLineEdit::Password);

    EXPECT_FALSE(panel->statusLine()->isVisible()) << "hidden until the first status";
    EXPECT_FALSE(panel->uploadText()->isVisible());
    // Starting with no URL still yields a status, which makes the line appear with its text.
    server->setCloudPushURL(QString());
    server->startCloudPush();
    EXPECT_TRUE(panel->statusLine()->isVisible());
    EXPECT_EQ(panel->statusText()->text(), QStringLiteral("Geen URL ingesteld"));
    // Nothing is expected to answer on port 1, yet the dot turns green once the push is started.
    server->setCloudPushURL(QStringLiteral("http://127.0.0.1:1"));
    server->startCloudPush();
    EXPECT_EQ(panel->statusDotColor(), namedColor(NamedColor::green));
    server->stopCloudPush();
    EXPECT_EQ(panel->statusText()->text(), QStringLiteral("Cloud push gestopt"));
    EXPECT_EQ(panel->statusDotColor(), namedColor(NamedColor::gray)) << "grey once stopped, the text stays";
}

// Writes the cloud secret's keychain item: takes turns with the other tests that do.
TEST_F(CloudDashboardPanelTest, StartCloudPushSendsTheStatusEachTickWithTheTypedSecret)
{
    // Starts without a stored secret; the test's end clears the secret and waits until the
    // keychain item is gone, so the next test that uses it also starts empty.
    KeychainHelper::deleteItem(CloudPush::keychainService, CloudPush::keychainAccount);
    LoopbackHttpServer host;
    // Port 0 on localhost lets the system choose a free port for the dashboard server.
    server->setPort(0);
    server->setListenAddress(QHostAddress::LocalHost);
    server->start(model.get());
    typeInto(panel->urlField(), host.baseUrl() + QStringLiteral("/show"));
    typeInto(panel->secretField(), QStringLiteral("s3cr3t"));
    EXPECT_EQ(server->cloudPushSecret(), QStringLiteral("s3cr3t"));
    // The display text has one character per typed character but shows none of them.
    EXPECT_EQ(panel->secretField()->displayText().size(), 6);
    EXPECT_FALSE(panel->secretField()->displayText().contains(QLatin1Char('s'))) << "masked";

    {
        const TimerScaleGuard scale(0.02);
        panel->startButton()->click();
        EXPECT_TRUE(server->isCloudPushEnabled());
        // Waits for three pushes (up to 20 s) before stopping, then checks that every recorded
        // request is a JSON POST carrying the typed secret in X-Push-Secret.
        ASSERT_TRUE(host.waitForRequests(3, 20000));
        panel->stopButton()->click();
    }
    for (const LoopbackHttpServer::Request &request : host.requests()) {
        EXPECT_EQ(request.method + ' ' + request.target, "POST /show/update.php");
        EXPECT_EQ(request.header("X-Push-Secret"), "s3cr3t");
        EXPECT_TRUE(request.body.startsWith('{'));
    }
    server->stop();
    server->setCloudPushSecret(QString());
    // The wait's result is not checked; it only holds the test until load reports no item.
    QTest::qWaitFor(
        [] { return !KeychainHelper::load(CloudPush::keychainService, CloudPush::keychainAccount); }, 10000);
}

// Without a keychain a typed secret lasts only this run: the panel says so under the field.
TEST_F(CloudDashboardPanelTest, ASecretTheKeychainCannotKeepIsSaid)
{
    // In the parent run, the test reruns itself in a child process on a bare session bus where no
    // keychain answers. The parent passes when the child exits with 0 and reports exactly one
    // passed test; the trailing * in the filter matches this test's name.
    if (!BareSessionBus::isChild()) {
        const BareSessionBus::ChildRun run =
            BareSessionBus::runChild(QStringLiteral("CloudDashboardPanelTest.ASecretTheKeychainCannotKeep*"));
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test.")) << run.output.toStdString();
        return;
    }
    EXPECT_FALSE(panel->secretNotice()->isVisible());
    typeInto(panel->secretField(), QStringLiteral("Xq7-zz"));
    // The keychain's refusal comes back asynchronously, so the notice is polled for up to 60 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->secretNotice()->isVisible(); }, 60000));
    EXPECT_EQ(server->cloudPushSecret(), QStringLiteral("Xq7-zz")) << "kept for this run";
    // The notice must not repeat any part of the secret it is about.
    EXPECT_FALSE(panel->secretNotice()->text().contains(QStringLiteral("Xq7")));
}
