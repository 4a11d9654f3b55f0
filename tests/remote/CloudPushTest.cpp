#include "remote/CloudPush.h"
#include "FakeWebHost.h"
#include "model/KeychainHelper.h"
#include "support/LoopbackHttpServer.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QByteArray statusDocument =
    QByteArrayLiteral(R"({"showName":"Avondshow – live","currentCueIndex":null})");
const char *const noKeychainChildVariable = "LUMASTAGE_CLOUD_PUSH_NO_KEYCHAIN_CHILD";
const QRegularExpression lastPushText(QStringLiteral("^Laatste push: \\d\\d:\\d\\d:\\d\\d$"));

class CloudPushTest : public ::testing::Test {
protected:
    // Ticks of 100 ms, and a push's 5 s silence bound in 500 ms: a loopback answer on a loaded machine is
    // never cut off by it, so a push that went out is one the host has seen. The keychain's own wait limit
    // scales with the timers too, so keychain calls run at the real scale.
    void SetUp() override
    {
        KeychainHelper::deleteItem(CloudPush::keychainService, CloudPush::keychainAccount);
        timerScale.emplace(fixtureTimerScale);
    }
    void TearDown() override
    {
        timerScale.reset();
        KeychainHelper::deleteItem(CloudPush::keychainService, CloudPush::keychainAccount);
    }
    // The secret is read from the keychain without waiting for it: this waits until it is in.
    static void loadSettingsAndWait(CloudPush &push)
    {
        QSignalSpy loaded(&push, &CloudPush::secretLoaded);
        push.loadSettings();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 1; }, 30000));
    }
    static bool keychainHolds(const std::optional<QString> &value)
    {
        return QTest::qWaitFor(
            [&] {
                return KeychainHelper::load(CloudPush::keychainService, CloudPush::keychainAccount) == value;
            },
            30000);
    }

    void setSecret(CloudPush &push, const QString &secret)
    {
        timerScale.reset();
        push.setCloudPushSecret(secret);
        timerScale.emplace(fixtureTimerScale);
    }

    // A push whose provider hands out the document, as once the HTTP server has the show model.
    std::unique_ptr<CloudPush> makePush(const QString &url)
    {
        auto push = std::make_unique<CloudPush>(settings.settings());
        push->setStatusProvider([] { return [] { return statusDocument; }; });
        push->setCloudPushURL(url);
        return push;
    }

    // An address on which nothing listens.
    static QString closedAddress()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        const quint16 port = server.serverPort();
        server.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    static constexpr double fixtureTimerScale = 0.1;
    std::optional<TimerScaleGuard> timerScale;
    TempSettings settings;
    FakeWebHost host;
};

TEST(CloudPushAddressTest, DerivesPushAndBaseAddressesFromTheConfiguredText)
{
    struct Case {
        QString configured;
        QString push;
        QString base;
    };
    const QList<Case> cases{
        {QStringLiteral("example.com/show"), QStringLiteral("https://example.com/show/update.php"),
         QStringLiteral("https://example.com/show/")},
        {QStringLiteral("https://example.com/show/update.php"),
         QStringLiteral("https://example.com/show/update.php"), QStringLiteral("https://example.com/show/")},
        {QStringLiteral("http://example.com/show/"), QStringLiteral("http://example.com/show/update.php"),
         QStringLiteral("http://example.com/show/")},
        {QStringLiteral(" \texample.com/show\n"), QStringLiteral("https://example.com/show/update.php"),
         QStringLiteral("https://example.com/show/")},
        // Another script name is pushed to as it is, but for the dashboard files it counts as a folder.
        {QStringLiteral("https://example.com/push.php"), QStringLiteral("https://example.com/push.php"),
         QStringLiteral("https://example.com/push.php/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        EXPECT_EQ(CloudPush::pushAddress(c.configured), c.push);
        EXPECT_EQ(CloudPush::baseAddress(c.configured), c.base);
    }
    EXPECT_FALSE(CloudPush::requestUrl(CloudPush::pushAddress(QStringLiteral("exa mple.com"))).isValid());
    EXPECT_TRUE(CloudPush::requestUrl(CloudPush::pushAddress(QStringLiteral("example.com"))).isValid());
}

TEST_F(CloudPushTest, PushesTheStatusEveryTickWithTheSecretUntilStopped)
{
    const QString secret = QStringLiteral("s3cr3t-Ünïcode");
    auto push = makePush(host.address() + QStringLiteral("/show"));
    setSecret(*push, secret);

    push->startCloudPush();
    EXPECT_TRUE(push->isCloudPushEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requestsTo("/show/update.php").size() >= 3; }))
        << push->cloudPushStatus().toStdString();
    for (const FakeWebHost::Request &request : host.requestsTo("/show/update.php")) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_EQ(request.headers.value("x-push-secret"), secret.toUtf8());
        EXPECT_EQ(request.body, statusDocument);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastPushText.match(push->cloudPushStatus()).hasMatch(); }))
        << push->cloudPushStatus().toStdString();

    push->stopCloudPush();
    EXPECT_FALSE(push->isCloudPushEnabled());
    EXPECT_EQ(push->cloudPushStatus(), QStringLiteral("Cloud push gestopt"));
    // A push that was out at the stop still reaches the host: count once its reply is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !push->isPushInFlight(); }, 30000));
    const qsizetype sentAfterStop = host.requests().size();
    // Five ticks.
    QTest::qWait(500);
    EXPECT_EQ(host.requests().size(), sentAfterStop) << "pushes went on after the stop";
}

TEST_F(CloudPushTest, SendsNoSecretHeaderWhenTheSecretIsEmpty)
{
    // One push and no tick: its time limits run at their real length.
    timerScale.reset();
    auto push = makePush(host.address() + QStringLiteral("/"));
    push->pushStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requestsTo("/update.php").size() == 1; }, 30000))
        << push->cloudPushStatus().toStdString();
    EXPECT_FALSE(host.requests().first().headers.contains("x-push-secret"));
}

TEST_F(CloudPushTest, ReportsEachKindOfFailureInTheStatus)
{
    {
        host.setReply("/update.php", {403, "denied"});
        auto push = makePush(host.address() + QStringLiteral("/update.php"));
        push->startCloudPush();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return push->cloudPushStatus() == QStringLiteral("Server fout: HTTP 403"); }));
        // Renewed on every tick, not a one-off.
        const qsizetype seen = host.requests().size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.requests().size() >= seen + 2; }));
        EXPECT_EQ(push->cloudPushStatus(), QStringLiteral("Server fout: HTTP 403"));
    }
    {
        auto push = makePush(closedAddress());
        push->pushStatus();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return push->cloudPushStatus().startsWith(QStringLiteral("Push fout: ")); }));
        EXPECT_GT(push->cloudPushStatus().size(), QStringLiteral("Push fout: ").size());
    }
    {
        host.hold();
        auto push = makePush(host.address());
        push->pushStatus();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return push->cloudPushStatus() == QStringLiteral("Push fout: The request timed out.");
        })) << push->cloudPushStatus().toStdString();
        host.release();
    }
    {
        auto push = makePush(QStringLiteral("http://exa mple.com"));
        push->startCloudPush();
        EXPECT_EQ(push->cloudPushStatus(), QStringLiteral("Ongeldige URL"));
    }
}

TEST_F(CloudPushTest, AnAnswerBeyondItsSizeOrDeadlineIsAFailedPush)
{
    using Reply = LoopbackHttpServer::Reply;
    LoopbackHttpServer hostile;
    struct Case {
        const char *name;
        Reply reply;
        // The endless body runs at the real time limits, so that the size bound is met before the deadline
        // even on a loaded machine; the drip at a tenth (five seconds of silence in 500 ms, the whole push's
        // fifteen in 1.5 s): it is never silent that long, and stays below the answer's bound.
        double timerScale;
        QString status;
    };
    const QList<Case> cases{
        {"sends without end", Reply::endless(64 * 1024 * 1024), 1.0,
         QStringLiteral("Push fout: The reply is larger than 64 KB.")},
        {"drips", Reply::dripping(QByteArray(1000, ' '), 20), 0.1,
         QStringLiteral("Push fout: The request timed out.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        timerScale.emplace(c.timerScale);
        hostile.closeConnections();
        hostile.setReply(c.reply);
        auto push = makePush(hostile.baseUrl() + QStringLiteral("/update.php"));
        push->pushStatus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return push->cloudPushStatus() == c.status; }, 10000))
            << push->cloudPushStatus().toStdString();
        EXPECT_FALSE(push->isPushInFlight()) << "the next push may go out";
    }
}

TEST_F(CloudPushTest, StartNeedsAUrlButNotAShow)
{
    CloudPush push(settings.settings());
    push.startCloudPush();
    EXPECT_EQ(push.cloudPushStatus(), QStringLiteral("Geen URL ingesteld"));
    EXPECT_FALSE(push.isCloudPushEnabled());

    // Until the HTTP server has the show model there is nothing to send, and the start text stays.
    push.setCloudPushURL(host.address());
    push.setStatusProvider([] { return CloudPush::StatusDocument(); });
    push.startCloudPush();
    EXPECT_TRUE(push.isCloudPushEnabled());
    // Three ticks.
    QTest::qWait(300);
    EXPECT_TRUE(host.requests().isEmpty());
    EXPECT_EQ(push.cloudPushStatus(), QStringLiteral("Cloud push gestart..."));

    // Blanks alone still count as a URL for the start.
    push.setCloudPushURL(QStringLiteral("   "));
    push.stopCloudPush();
    push.startCloudPush();
    EXPECT_TRUE(push.isCloudPushEnabled());
    EXPECT_EQ(push.cloudPushStatus(), QStringLiteral("Cloud push gestart..."));
}

TEST_F(CloudPushTest, KeepsOnePushOutAtATimeAndSendsTheDueOneAfterTheReply)
{
    // Ticks of 100 ms and a time-out of 500 ms: the held request must outlast a few ticks.
    TimerScaleGuard slower(0.1);
    host.hold();
    auto push = makePush(host.address());
    push->startCloudPush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.heldCount() == 1; }));
    // Several ticks pass while the host sits on the first request.
    QTest::qWait(250);
    EXPECT_EQ(host.requests().size(), 1);
    EXPECT_TRUE(push->isPushInFlight());

    host.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requests().size() >= 3; }));
    EXPECT_TRUE(lastPushText.match(push->cloudPushStatus()).hasMatch());
}

TEST_F(CloudPushTest, APushSentBeforeStopStillReportsItsReply)
{
    TimerScaleGuard slower(0.1);
    host.hold();
    auto push = makePush(host.address());
    push->startCloudPush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.heldCount() == 1; }));
    QTest::qWait(150);
    push->stopCloudPush();
    host.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastPushText.match(push->cloudPushStatus()).hasMatch(); }));
    // The tick that fell due while the first push was out is dropped by the stop.
    QTest::qWait(150);
    EXPECT_EQ(host.requests().size(), 1);
}

TEST_F(CloudPushTest, KeepsTheSecretInTheKeychainAndMovesAnOldSettingsValueThere)
{
    timerScale.reset();
    StdoutCapture capture;
    {
        auto push = makePush(host.address());
        push->setCloudPushSecret(QStringLiteral("fresh-secret"));
        EXPECT_FALSE(settings.settings()->contains(QStringLiteral("cloudPushSecret")));
        EXPECT_TRUE(keychainHolds(QStringLiteral("fresh-secret")));
    }
    {
        auto stored = settings.reopen();
        CloudPush push(stored.get());
        loadSettingsAndWait(push);
        EXPECT_EQ(push.cloudPushURL(), host.address());
        EXPECT_EQ(push.cloudPushSecret(), QStringLiteral("fresh-secret"));
    }

    // An older version left the secret in the settings file in the clear.
    settings.settings()->setValue(QStringLiteral("cloudPushSecret"), QStringLiteral("old-secret"));
    settings.settings()->sync();
    {
        auto stored = settings.reopen();
        CloudPush push(stored.get());
        loadSettingsAndWait(push);
        EXPECT_EQ(push.cloudPushSecret(), QStringLiteral("old-secret"));
    }
    EXPECT_FALSE(settings.reopen()->contains(QStringLiteral("cloudPushSecret")));
    EXPECT_EQ(KeychainHelper::load(CloudPush::keychainService, CloudPush::keychainAccount),
              QStringLiteral("old-secret"));
    {
        auto stored = settings.reopen();
        CloudPush push(stored.get());
        loadSettingsAndWait(push);
        EXPECT_EQ(push.cloudPushSecret(), QStringLiteral("old-secret"));
        // An empty secret removes the item rather than leaving the old one behind.
        push.setCloudPushSecret(QString());
        EXPECT_TRUE(keychainHolds(std::nullopt));
        // Typed key by key: the keychain ends with the last value, whatever was still being written.
        for (const QString &typed :
             {QStringLiteral("n"), QStringLiteral("ne"), QString(), QStringLiteral("new")})
            push.setCloudPushSecret(typed);
        EXPECT_TRUE(keychainHolds(QStringLiteral("new")));
    }

    const QString logged = capture.text();
    EXPECT_TRUE(logged.contains(QStringLiteral("moved from the settings to the keychain")));
    EXPECT_FALSE(logged.contains(QStringLiteral("fresh-secret")));
    EXPECT_FALSE(logged.contains(QStringLiteral("old-secret")));
}

// Runs itself again with a session bus address on which nothing listens, so no keychain can be reached.
TEST_F(CloudPushTest, WithoutAKeychainTheOldSecretStaysWhereItIsAndANewOneIsNotStored)
{
    timerScale.reset();
    if (qEnvironmentVariableIsSet(noKeychainChildVariable)) {
        settings.settings()->setValue(QStringLiteral("cloudPushSecret"), QStringLiteral("old-secret"));
        StdoutCapture capture;
        CloudPush push(settings.settings());
        int notStored = 0;
        QObject::connect(&push, &CloudPush::cloudPushSecretNotStored, [&] { ++notStored; });

        int notAnswering = 0;
        QObject::connect(&push, &CloudPush::keychainNotAnswering, [&] { ++notAnswering; });
        loadSettingsAndWait(push);
        EXPECT_EQ(push.cloudPushSecret(), QStringLiteral("old-secret"));
        // Dropping it here would lose it for good; a later start with a keychain moves it.
        EXPECT_EQ(settings.reopen()->value(QStringLiteral("cloudPushSecret")), QStringLiteral("old-secret"));
        EXPECT_EQ(notStored, 1);
        EXPECT_EQ(notAnswering, 1);

        push.setCloudPushSecret(QStringLiteral("new-secret"));
        EXPECT_EQ(push.cloudPushSecret(), QStringLiteral("new-secret"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return notStored == 2; }, 30000));
        EXPECT_EQ(notAnswering, 2);
        settings.settings()->sync();
        QFile file(settings.settings()->fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("new-secret"));
        EXPECT_FALSE(capture.text().contains(QStringLiteral("secret-")));
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(noKeychainChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("nobody-listens")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CloudPushTest.WithoutAKeychain*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("1 test")) << output.toStdString();
}

} // namespace
