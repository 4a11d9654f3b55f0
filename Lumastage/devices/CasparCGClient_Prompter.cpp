// The hub's prompter share: one MOS client per prompter device, its state mirrored into the hub, scripts.
#include "AutoscriptClient.h"
#include "CasparCGClient.h"
#include "model/Log.h"
#include "model/TimerScale.h"

#include <QPointer>
#include <QTimer>

void CasparCGClient::connectPrompter(const Device &device)
{
    // A second client would find the lower port taken by the first, which would go on running unseen.
    disconnectPrompter(device.id);

    const qint64 port = device.port > 0 ? device.port : qint64(AutoscriptClient::defaultLowerPort);
    if (port > 65535) {
        const QString error = QStringLiteral("Invalid port: %1").arg(port);
        logLine(QStringLiteral("Autoscript: Not connecting %1: %2").arg(device.name, error));
        setConnectionState(device.id, false);
        setConnectionError(device.id, error);
        return;
    }

    auto *client = new AutoscriptClient(this);
    client->start(device.host, quint16(port), device.networkInterface);
    client->startHeartbeatTimer();
    m_autoscriptClients.insert(device.id, client);

    // The client has no callbacks into the hub; its state is copied once a second. The timer belongs to the
    // client and goes with it; a tick for a client the hub has let go of changes nothing and ends it.
    auto *mirror = new QTimer(client);
    mirror->setInterval(scaledMs(prompterStateMirrorIntervalMs));
    const QPointer<CasparCGClient> hub(this);
    const QPointer<AutoscriptClient> weakClient(client);
    const QUuid id = device.id;
    QObject::connect(mirror, &QTimer::timeout, this, [hub, weakClient, id, mirror] {
        if (!hub || !weakClient || hub->m_autoscriptClients.value(id) != weakClient) {
            mirror->stop();
            return;
        }
        hub->setConnectionState(id, weakClient->isConnected());
        hub->setConnectionError(id, weakClient->connectionError());
    });
    mirror->start();
}

void CasparCGClient::disconnectPrompter(const QUuid &id)
{
    AutoscriptClient *client = m_autoscriptClients.take(id);
    if (!client)
        return;
    client->invalidateHeartbeatTimer();
    client->stop();
    client->deleteLater();
}

void CasparCGClient::disconnectAllPrompters()
{
    const QList<QUuid> ids = m_autoscriptClients.keys();
    for (const QUuid &id : ids) {
        disconnectPrompter(id);
        // The mirror stops with its client: left alone, a prompter disabled before a reconnect would show
        // "connected" for good.
        setConnectionState(id, false);
        setConnectionError(id, std::nullopt);
    }
}

void CasparCGClient::sendPrompterScript(const Cue &cue, qint64 index)
{
    // A prompter without a link is handed the cue too: it says that the script did not go out.
    const QList<AutoscriptClient *> clients = m_autoscriptClients.values();
    for (AutoscriptClient *client : clients)
        client->sendCue(cue, index);
}
