#include "FakeWebHost.h"
#include "WebDashboardFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using CloudPushWebDashboardTest = WebDashboardFixture;

TEST_F(CloudPushWebDashboardTest, SendsNothingBeforeTheServerHasTheShowThenPushesItsStatus)
{
    FakeWebHost host;
    WebDashboardServer server(settings.settings(), &clock);
    QSignalSpy statusChanges(&server, &WebDashboardServer::cloudPushStatusChanged);
    server.setListenAddress(QHostAddress::LocalHost);
    server.setPort(0);
    server.setCloudPushURL(host.address() + QStringLiteral("/show"));
    EXPECT_EQ(settings.settings()->value(QStringLiteral("cloudPushURL")).toString(), server.cloudPushURL());

    server.startCloudPush();
    EXPECT_TRUE(server.isCloudPushEnabled());
    QTest::qWait(50);
    EXPECT_TRUE(host.requests().isEmpty());
    EXPECT_EQ(server.cloudPushStatus(), QStringLiteral("Cloud push gestart..."));

    // Stopping the HTTP server later does not stop the push: the show model stays with it.
    server.start(model.get());
    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requestsTo("/show/update.php").size() >= 2; }));
    const QJsonObject document = QJsonDocument::fromJson(host.requests().last().body).object();
    EXPECT_EQ(document.value(QStringLiteral("showName")).toString(), model->showName());
    EXPECT_TRUE(document.contains(QStringLiteral("cues")));
    EXPECT_FALSE(document.contains(QStringLiteral("atem")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return server.cloudPushStatus().startsWith(QStringLiteral("Laatste push: ")); }));
    EXPECT_GE(statusChanges.size(), 2);

    server.stopCloudPush();
    EXPECT_FALSE(server.isCloudPushEnabled());
}

} // namespace
