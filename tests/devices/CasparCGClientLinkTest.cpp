/*
 * Checks how the hub builds, reports and tears down one link per enabled device. A router always
 * gets a TCP link, while a playout device's link follows its connection type, and UDP or disabled
 * devices get none. Links report state and errors through queued calls, and the hub changes its
 * state and error maps and prints "Connected", "Disconnected" or "Error" lines only when those
 * calls run. Every test runs with timers scaled to 0.01, with stdout captured and replayed to
 * stderr on failure.
 */
#include "devices/CasparCGClient.h"
#include "devices/TCPConnection.h"
#include "devices/WebSocketConnection.h"
#include "support/LoopbackDevice.h"
#include "support/LoopbackTcpPeer.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWebSocketServer>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// Runs the link reports that are already queued, and nothing else.
void runQueuedReports()
{
    // Only MetaCall events posted to the application object are dispatched; no socket or timer
    // work runs, so a test can look at the hub both before and after a report lands.
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

// Link ids are compared as a set, since their order in the list is not fixed.
QSet<QUuid> idSet(const QList<QUuid> &ids)
{
    return QSet<QUuid>(ids.begin(), ids.end());
}

class CasparCGClientLinkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Failure messages went to the captured output along with the program's lines.
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // A device with no state entry counts as neither up nor down; only an entry equal to up ends
    // the wait. The wait uses qWaitFor's default limit.
    bool waitForState(const QUuid &id, bool up)
    {
        return QTest::qWaitFor([&] {
            const auto state = hub->connectionStates().constFind(id);
            return state != hub->connectionStates().constEnd() && *state == up;
        });
    }
    bool waitForLine(const QString &line)
    {
        return QTest::qWaitFor([&] { return capture.contains(line); });
    }
    // A device whose link is up, against peer.
    Device connectedDevice(const QString &name, LoopbackTcpPeer &peer)
    {
        const Device device = loopbackDevice(name, DeviceType::casparCG, peer.port());
        hub->setDevices({device});
        hub->connectAll();
        EXPECT_TRUE(waitForState(device.id, true));
        return device;
    }

    TempSettings store;
    TimerScaleGuard timers{0.01};
    StdoutCapture capture;
    std::unique_ptr<CasparCGClient> hub = std::make_unique<CasparCGClient>(store.settings());
};

} // namespace

// A disabled device and a UDP device get no link and no state entry, and the disabled one's peer
// sees no connection. The UDP device shares the video peer's port, yet that peer counts only the
// video link's single connection. Every link is a child of the hub, and each TCP link carries the
// device's host, port and network interface.
TEST_F(CasparCGClientLinkTest, ConnectAllLinksEveryEnabledDeviceByItsKind)
{
    LoopbackTcpPeer video, spare, kFrame, cerebrum;
    QWebSocketServer bridge(QStringLiteral("bridge"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(bridge.listen(QHostAddress::LocalHost));

    Device videoDevice = loopbackDevice(QStringLiteral("Video"), DeviceType::casparCG, video.port());
    videoDevice.networkInterface = QStringLiteral("127.0.0.1");
    Device spareDevice = loopbackDevice(QStringLiteral("Spare"), DeviceType::casparCG, spare.port());
    spareDevice.isEnabled = false;
    const Device bridgeDevice = loopbackDevice(QStringLiteral("Bridge"), DeviceType::casparCG,
                                               bridge.serverPort(), ConnectionType::webSocket);
    const Device udpDevice =
        loopbackDevice(QStringLiteral("Datagram"), DeviceType::casparCG, video.port(), ConnectionType::udp);
    // A router's own connection type is not what its link uses.
    const Device kFrameDevice = loopbackDevice(QStringLiteral("Router"), DeviceType::kFrame, kFrame.port(),
                                               ConnectionType::webSocket);
    const Device cerebrumDevice =
        loopbackDevice(QStringLiteral("Matrix"), DeviceType::cerebrum, cerebrum.port());
    hub->setDevices({videoDevice, spareDevice, bridgeDevice, udpDevice, kFrameDevice, cerebrumDevice});
    EXPECT_TRUE(hub->connectionIDs().isEmpty());
    EXPECT_TRUE(hub->connectionStates().isEmpty());

    hub->connectAll();

    struct Linked {
        Device device;
        QString connectedLine;
    };
    const QList<Linked> linked = {
        {videoDevice, QStringLiteral("Connected Video")},
        {bridgeDevice, QStringLiteral("Connected Bridge")},
        {kFrameDevice, QStringLiteral("Connected K-Frame Router")},
        {cerebrumDevice, QStringLiteral("Connected Matrix")},
    };
    for (const Linked &l : linked) {
        SCOPED_TRACE(l.device.name.toStdString());
        EXPECT_TRUE(waitForState(l.device.id, true));
        EXPECT_TRUE(waitForLine(l.connectedLine));
        EXPECT_FALSE(hub->connectionErrors().contains(l.device.id));
        ServerConnection *link = hub->connection(l.device.id);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->parent(), hub.get());
        if (l.device.connectionType == ConnectionType::webSocket &&
            l.device.deviceType == DeviceType::casparCG) {
            const auto *webSocket = qobject_cast<WebSocketConnection *>(link);
            ASSERT_NE(webSocket, nullptr);
            EXPECT_EQ(webSocket->settings().connectionType, ConnectionType::webSocket);
            continue;
        }
        const auto *tcp = qobject_cast<TCPConnection *>(link);
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->settings().host, l.device.host);
        EXPECT_EQ(tcp->settings().port, l.device.port);
        EXPECT_EQ(tcp->settings().connectionType, ConnectionType::tcp);
        EXPECT_EQ(tcp->settings().networkInterface, l.device.networkInterface);
    }
    EXPECT_EQ(idSet(hub->connectionIDs()),
              (QSet<QUuid>{videoDevice.id, bridgeDevice.id, kFrameDevice.id, cerebrumDevice.id}));
    EXPECT_FALSE(hub->connectionStates().contains(spareDevice.id));
    EXPECT_FALSE(hub->connectionStates().contains(udpDevice.id));
    EXPECT_EQ(spare.connectionCount(), 0);
    EXPECT_EQ(video.connectionCount(), 1);
}

TEST_F(CasparCGClientLinkTest, FailedLinkKeepsItsErrorUntilItComesUp)
{
    struct Case {
        DeviceType type;
        QString name;
        QString connectedLine;
        QString errorPrefix;
    };
    const QList<Case> cases = {
        {DeviceType::casparCG, QStringLiteral("Video"), QStringLiteral("Connected Video"),
         QStringLiteral("Error Video: ")},
        {DeviceType::cerebrum, QStringLiteral("Matrix"), QStringLiteral("Connected Matrix"),
         QStringLiteral("Error Matrix: ")},
        {DeviceType::kFrame, QStringLiteral("Router"), QStringLiteral("Connected K-Frame Router"),
         QStringLiteral("Error K-Frame Router: ")},
    };
    // The peer stops listening so the first attempt is refused and the error is stored and logged.
    // Listening again lets the link come up on its own retry, which clears the error.
    // disconnectAll ends each case before its peer is destroyed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        LoopbackTcpPeer peer;
        peer.stopListening();
        const Device device = loopbackDevice(c.name, c.type, peer.port());
        hub->setDevices({device});
        hub->connectAll();

        ASSERT_TRUE(waitForState(device.id, false));
        const QString error = hub->connectionErrors().value(device.id);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(capture.contains(c.errorPrefix + error));

        ASSERT_TRUE(peer.listen());
        EXPECT_TRUE(waitForState(device.id, true));
        EXPECT_FALSE(hub->connectionErrors().contains(device.id));
        EXPECT_TRUE(waitForLine(c.connectedLine));
        hub->disconnectAll();
    }
}

// A bridge address the link cannot open shows why on the device's card and in the log.
TEST_F(CasparCGClientLinkTest, BridgeAtAnAddressThatCannotOpenSaysWhy)
{
    Device device =
        loopbackDevice(QStringLiteral("Bridge"), DeviceType::casparCG, 5250, ConnectionType::webSocket);
    device.host = QStringLiteral("::1");
    hub->setDevices({device});
    hub->connectAll();
    ASSERT_TRUE(waitForState(device.id, false));
    const QString error = hub->connectionErrors().value(device.id);
    // The error text starts with the address the link tried to open, built from the unbracketed
    // host.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid WebSocket address ws://::1:5250")))
        << error.toStdString();
    EXPECT_TRUE(waitForLine(QStringLiteral("Error Bridge: ") + error));
}

// Calling the link's report methods directly changes nothing until the queued calls run. A down
// report keeps the earlier error, and a nullopt error clears it without printing a line. When an
// error and an up report are queued together, the device ends up with no error.
TEST_F(CasparCGClientLinkTest, ReportsChangeTheHubOnlyWhenTheirTaskRuns)
{
    LoopbackTcpPeer peer;
    const Device device = connectedDevice(QStringLiteral("Video"), peer);
    ServerConnection *link = hub->connection(device.id);
    ASSERT_NE(link, nullptr);

    link->onError(QStringLiteral("timeout"));
    EXPECT_FALSE(hub->connectionErrors().contains(device.id));
    runQueuedReports();
    EXPECT_EQ(hub->connectionErrors().value(device.id), QStringLiteral("timeout"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Error Video: timeout")));

    link->onStateChanged(false);
    EXPECT_TRUE(hub->connectionStates().value(device.id));
    runQueuedReports();
    EXPECT_FALSE(hub->connectionStates().value(device.id));
    EXPECT_EQ(hub->connectionErrors().value(device.id), QStringLiteral("timeout"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Disconnected Video")));

    const qsizetype linesBefore = capture.lines().size();
    link->onError(std::nullopt);
    runQueuedReports();
    EXPECT_FALSE(hub->connectionErrors().contains(device.id));
    EXPECT_EQ(capture.lines().size(), linesBefore);

    link->onError(QStringLiteral("stale"));
    link->onStateChanged(true);
    runQueuedReports();
    EXPECT_TRUE(hub->connectionStates().value(device.id));
    EXPECT_FALSE(hub->connectionErrors().contains(device.id));
}

// The log keeps the name the link was created with until disconnectAll and connectAll build a new
// link from the updated device.
TEST_F(CasparCGClientLinkTest, RenamedDeviceKeepsItsOldNameUntilReconnected)
{
    LoopbackTcpPeer peer;
    Device device = connectedDevice(QStringLiteral("Old"), peer);
    device.name = QStringLiteral("New");
    hub->setDevices({device});

    hub->connection(device.id)->onStateChanged(false);
    runQueuedReports();
    EXPECT_TRUE(capture.contains(QStringLiteral("Disconnected Old")));

    hub->disconnectAll();
    hub->connectAll();
    EXPECT_TRUE(waitForLine(QStringLiteral("Connected New")));
}

// The value(id, true) default separates "no entry" from "down". After disconnectAll, every device
// has a false entry, including the disabled output and the UDP device disconnected alone. Link ids
// and errors are cleared, the sockets close and the link objects are deleted. Reports the closing
// links send afterwards are still printed, but they never turn a device back up or start a second
// connection.
TEST_F(CasparCGClientLinkTest, DisconnectingSetsDownAndForgetsTheLinkAndItsError)
{
    LoopbackTcpPeer video, router;
    const Device videoDevice = loopbackDevice(QStringLiteral("Video"), DeviceType::casparCG, video.port());
    const Device routerDevice = loopbackDevice(QStringLiteral("Router"), DeviceType::kFrame, router.port());
    Device output = loopbackDevice(QStringLiteral("Screen"), DeviceType::localOutput, 0);
    output.isEnabled = false;
    const Device udpDevice =
        loopbackDevice(QStringLiteral("Datagram"), DeviceType::casparCG, 5250, ConnectionType::udp);
    hub->setDevices({videoDevice, routerDevice, output, udpDevice});
    hub->connectAll();
    ASSERT_TRUE(waitForState(videoDevice.id, true));
    ASSERT_TRUE(waitForState(routerDevice.id, true));
    QPointer<ServerConnection> videoLink = hub->connection(videoDevice.id);
    videoLink->onError(QStringLiteral("stale"));
    runQueuedReports();

    // A device that never had a link still ends up down.
    hub->disconnect(udpDevice);
    EXPECT_EQ(hub->connectionStates().value(udpDevice.id, true), false);

    hub->disconnectAll();
    EXPECT_TRUE(hub->connectionIDs().isEmpty());
    for (const Device &device : {videoDevice, routerDevice, output}) {
        SCOPED_TRACE(device.name.toStdString());
        EXPECT_EQ(hub->connectionStates().value(device.id, true), false);
    }
    EXPECT_TRUE(hub->connectionErrors().isEmpty());
    // The links' own reports of their shutdown still arrive.
    EXPECT_TRUE(waitForLine(QStringLiteral("Disconnected Video")));
    EXPECT_TRUE(waitForLine(QStringLiteral("Disconnected K-Frame Router")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return video.openConnectionCount() == 0; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return router.openConnectionCount() == 0; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return videoLink.isNull(); }));

    // Whatever the closed links still had to say does not bring their devices back up.
    QTest::qWait(100);
    EXPECT_FALSE(hub->connectionStates().value(videoDevice.id));
    EXPECT_FALSE(hub->connectionStates().value(routerDevice.id));
    EXPECT_EQ(video.connectionCount(), 1);
}

// Once the device switches to UDP, connect deletes the old link and creates none, yet the stored
// error stays. Only disconnect sets the device down and removes that error.
TEST_F(CasparCGClientLinkTest, DisconnectOfOneDeviceClearsItsErrorWithOrWithoutALink)
{
    LoopbackTcpPeer peer;
    Device device = connectedDevice(QStringLiteral("Video"), peer);
    QPointer<ServerConnection> link = hub->connection(device.id);
    link->onError(QStringLiteral("stale"));
    runQueuedReports();

    // Switched to a transport without a link: the old link goes, the error stays until the disconnect.
    device.connectionType = ConnectionType::udp;
    hub->setDevices({device});
    hub->connect(device);
    EXPECT_EQ(hub->connection(device.id), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.isNull(); }));
    runQueuedReports();
    EXPECT_EQ(hub->connectionErrors().value(device.id), QStringLiteral("stale"));

    hub->disconnect(device);
    EXPECT_FALSE(hub->connectionStates().value(device.id, true));
    EXPECT_FALSE(hub->connectionErrors().contains(device.id));
}

// The link is deleted along with the hub, but the reports it queued before that still print their
// lines when the queued calls run.
TEST_F(CasparCGClientLinkTest, ReportQueuedWhenTheHubGoesIsStillPrinted)
{
    LoopbackTcpPeer peer;
    const Device device = connectedDevice(QStringLiteral("Video"), peer);
    QPointer<ServerConnection> link = hub->connection(device.id);
    link->onStateChanged(false);
    link->onError(QStringLiteral("gone"));

    hub.reset();
    EXPECT_TRUE(link.isNull());
    runQueuedReports();

    EXPECT_TRUE(capture.contains(QStringLiteral("Disconnected Video")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Error Video: gone")));
}
