#include "FakeWebHost.h"
#include "WebDashboardFixture.h"
#include "support/GuiThreadHandOvers.h"
#include "support/PoolHold.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

class CloudPushWebDashboardTest : public WebDashboardFixture {
protected:
    // Pushes once and waits for the host to have the document; the document it got.
    QByteArray pushed()
    {
        const qsizetype before = host.requests().size();
        web->pushStatus();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return host.requests().size() > before && !web->cloudPush()->isPushInFlight(); }, 30000))
            << web->cloudPushStatus().toStdString();
        return host.requests().value(before).body;
    }
    // Pushes until the host gets the document written whole at this moment; the document last pushed.
    QByteArray pushUntilWholeDocument()
    {
        const QByteArray whole = web->buildStatusJSON(model.get()).toUtf8();
        QByteArray body;
        QTest::qWaitFor(
            [&] {
                body = pushed();
                return body == whole;
            },
            30000);
        return body;
    }

    FakeWebHost host;
};

TEST_F(CloudPushWebDashboardTest, SendsNothingBeforeTheServerHasTheShowThenPushesItsStatus)
{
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

// The push sends what the route answers: the live part of the moment written on the GUI thread, over the cue
// list as last written, put together elsewhere; byte for byte the document written in one go. A long show's
// edit goes out once its cue list has been written on the pool: with every thread of the pool held, the
// pushes carry the old titles and the times of the moment.
TEST_F(CloudPushWebDashboardTest, PushesTheDocumentWrittenWholeFromTheCueListAsLastWritten)
{
    web->setCloudPushURL(host.address());
    for (const ShowState &state : statusShowStates()) {
        SCOPED_TRACE(state.name);
        state.prepare();
        EXPECT_EQ(pushUntilWholeDocument(), web->buildStatusJSON(model.get()).toUtf8());
    }

    model->playCue(1);
    advanceSeconds(2);
    pushUntilWholeDocument();
    PoolHold hold(QThreadPool::globalInstance());
    setLongCues(QStringLiteral("Bewerkt "));
    ASSERT_TRUE(runGuiThreadHandOvers());
    advanceSeconds(3);
    const QJsonObject held = QJsonDocument::fromJson(pushed()).object();
    EXPECT_EQ(titles(held).value(1).toStdString(), "Blok 1");
    EXPECT_EQ(titles(held).value(63).toStdString(), "Blok 63");
    EXPECT_EQ(held.value("elapsed").toDouble(), 5);
    EXPECT_EQ(states(held).mid(0, 3), (QStringList{"done", "live", "standby"}));

    hold.release();
    EXPECT_EQ(pushUntilWholeDocument(), web->buildStatusJSON(model.get()).toUtf8());
    EXPECT_EQ(titles(QJsonDocument::fromJson(pushed()).object()).value(1).toStdString(), "Bewerkt 1");
}

} // namespace
