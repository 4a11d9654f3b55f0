/*
 * Runs a MOS link to a prompter over two TCP ports: it listens on the lower port for the
 * prompter's connection and dials the prompter's upper port (lower + 1), reconnecting the upper
 * side after failures. Each port has its own connection pointer and receive buffer. handleReceive
 * reads chunks into the buffer, processBuffer splits out complete messages, and handleMessage
 * answers heartbeats and machine-info requests. Every socket handler first checks that its
 * connection is still the current one for its port, so notices from replaced connections do
 * nothing. sendCue pushes a cue's script and a take on the upper port. Heartbeats are sent
 * periodically and tracked so that answers are not answered again.
 */
#include "AutoscriptClient.h"

#include "MosFraming.h"
#include "model/Log.h"
#include "model/OutsideText.h"
#include "model/TimerScale.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBoundaryFinder>
#include <QUuid>

namespace {

// Shown when nothing is up; also the initial status and the fallback in updateStatus.
const QString notConnectedStatus = QStringLiteral("Niet verbonden");

QString portWord(MosPort port)
{
    return port == MosPort::lower ? QStringLiteral("lower") : QStringLiteral("upper");
}

// An IPv4 peer of a dual-stack listener shows as ::ffff:a.b.c.d; the operator knows it as a.b.c.d.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

QString endpointText(const QTcpSocket *connection)
{
    return plainAddress(connection->peerAddress()).toString() + QLatin1Char(':') +
           QString::number(connection->peerPort());
}

bool addressIsAmong(const QHostAddress &address, const QList<QHostAddress> &allowed)
{
    for (const QHostAddress &candidate : allowed) {
        // ConvertV4MappedToIPv4 makes a mapped peer address match a plain IPv4 entry from the host
        // setting or a lookup.
        if (candidate.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

// What the operator sees as characters: a letter with its accents, an emoji with its modifiers.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each grapheme boundary after the start ends one character; for example, an "e" followed by a
    // combining accent counts as 1, not 2.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

AutoscriptClient::AutoscriptClient(QObject *parent)
    : QObject(parent), m_statusMessage(notConnectedStatus),
      m_runningOrderID(QStringLiteral("BREVANT_RO_") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8))
{
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &AutoscriptClient::handleReconnectTimer);
    // The elapsed clock measures heartbeat ages against the answer window.
    m_clock.start();
}

AutoscriptClient::~AutoscriptClient()
{
    // The heartbeat timer is a child and goes with this object anyway; stopping it first keeps it
    // from firing during destruction.
    invalidateHeartbeatTimer();
    // The sockets go with this object; what they say on the way out is not for a client being destroyed.
    const auto sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        QObject::disconnect(socket, nullptr, this, nullptr);
}

void AutoscriptClient::start(const QString &host, quint16 lowerPort, const QString &networkInterface)
{
    // Clears any earlier link, including the reconnect timer and pending lookups, before the new
    // settings are stored.
    stop();
    if (lowerPort == 65535) {
        // The upper port would wrap to 0, which is no port of the prompter.
        setConnectionError(QStringLiteral("Ongeldige poort 65535: er is geen upper port (poort + 1)"));
        setStatusMessage(QStringLiteral("Fout: ongeldige poort 65535"));
        logLine(QStringLiteral("Autoscript: Cannot start MOS — lower port 65535 leaves no upper port"));
        return;
    }
    m_host = host;
    m_lowerPort = lowerPort;
    m_networkInterface = networkInterface;
    // For example, a lower port of 10540 gives an upper port of 10541.
    m_upperPort = quint16(lowerPort + 1);
    // Only after this do failures on the upper side schedule a reconnect; stop clears it again.
    m_shouldReconnect = true;

    setStatusMessage(QStringLiteral("MOS starten: luisteren op :%1, verbinden naar %2:%3...")
                         .arg(m_lowerPort)
                         .arg(m_host)
                         .arg(m_upperPort));
    logLine(QStringLiteral("Autoscript: Starting MOS — listen on :%1, connect to %2:%3")
                .arg(m_lowerPort)
                .arg(m_host)
                .arg(m_upperPort));
    startListener();
    connectUpper();
}

void AutoscriptClient::stop()
{
    m_shouldReconnect = false;
    m_reconnectTimer.stop();
    forgetConnection(MosPort::lower);
    forgetConnection(MosPort::upper);
    // The list is copied and emptied before release, so a lookup finishing later no longer finds
    // its connection awaiting and does nothing.
    const auto awaiting = m_connectionsAwaitingLookup;
    m_connectionsAwaitingLookup.clear();
    for (const QPointer<QTcpSocket> &connection : awaiting) {
        if (connection)
            releaseConnection(connection);
    }
    if (QTcpServer *listener = m_listener) {
        // Cleared before closing, so an acceptError handler still queued sees a listener that is
        // no longer current and ignores it.
        m_listener = nullptr;
        QObject::disconnect(listener, nullptr, this, nullptr);
        listener->close();
        listener->deleteLater();
    }
    setIsConnected(false);
    setStatusMessage(notConnectedStatus);
}

void AutoscriptClient::startHeartbeatTimer()
{
    // Any earlier timer is dropped first, so at most one heartbeat timer runs.
    invalidateHeartbeatTimer();
    auto *timer = new QTimer(this);
    timer->setInterval(scaledMs(heartbeatIntervalMs));
    QObject::connect(timer, &QTimer::timeout, this, [this] {
        // Ticks that come while neither port is up send nothing, but the timer keeps running.
        if (m_isConnected)
            sendHeartbeat();
    });
    timer->start();
    m_heartbeatTimer = timer;
}

void AutoscriptClient::invalidateHeartbeatTimer()
{
    if (QTimer *timer = m_heartbeatTimer) {
        m_heartbeatTimer = nullptr;
        timer->stop();
        timer->deleteLater();
    }
}

void AutoscriptClient::startListener()
{
    auto *listener = new QTcpServer(this);
    QHostAddress address = QHostAddress::Any;
    QString error;
    // Bound to the chosen interface, the port is not offered on networks the prompter is not on.
    if (!m_networkInterface.isEmpty()) {
        address = QHostAddress(m_networkInterface);
        // A non-empty interface setting that is not an address literal fails the listener instead
        // of falling back to any address.
        if (address.isNull())
            error = QStringLiteral("Invalid local address: ") + m_networkInterface;
    }
    if (error.isEmpty() && !listener->listen(address, m_lowerPort))
        error = listener->errorString();
    if (!error.isEmpty()) {
        // Deleted at once because nothing has been connected to it yet and m_listener still holds
        // the old value.
        delete listener;
        setConnectionError(QStringLiteral("Kan niet luisteren op poort %1: %2").arg(m_lowerPort).arg(error));
        setStatusMessage(QStringLiteral("Fout: kan niet luisteren op poort %1").arg(m_lowerPort));
        logLine(
            QStringLiteral("Autoscript: Failed to create listener on %1: %2").arg(m_lowerPort).arg(error));
        return;
    }
    m_listener = listener;
    QObject::connect(listener, &QTcpServer::newConnection, this, &AutoscriptClient::handleNewConnection);
    QObject::connect(listener, &QTcpServer::acceptError, this, [this, listener] {
        // Only the current listener's errors are reported; one already replaced by stop or start
        // is ignored.
        if (listener != m_listener)
            return;
        setConnectionError(listener->errorString());
        logLine(QStringLiteral("Autoscript: Listener failed: ") + listener->errorString());
        updateStatus();
    });
    logLine(QStringLiteral("Autoscript: Listening on lower port %1").arg(m_lowerPort));
    updateStatus();
}

void AutoscriptClient::handleNewConnection()
{
    QTcpServer *listener = m_listener;
    if (!listener)
        return;
    while (QTcpSocket *connection = listener->nextPendingConnection()) {
        // Reparented to the client so every accepted socket is destroyed with it even if it is
        // never admitted.
        connection->setParent(this);
        checkLowerPeer(connection);
    }
}

// Only the prompter may feed the lower port: anyone else on the network could otherwise take its place
// and hold the link (the newest connection replaces the current one).
void AutoscriptClient::checkLowerPeer(QTcpSocket *connection)
{
    // When the host setting is an address literal, the peer is checked at once without a lookup.
    const QHostAddress literal(m_host);
    if (!literal.isNull()) {
        if (addressIsAmong(connection->peerAddress(), {literal}))
            admitLowerConnection(connection);
        else
            refuseLowerConnection(connection);
        return;
    }
    // Destroyed sockets are pruned first so that they do not count toward the cap on pending
    // lookups.
    m_connectionsAwaitingLookup.removeAll(QPointer<QTcpSocket>());
    // Once the cap is reached, new connections are refused outright instead of waiting for a
    // lookup.
    if (m_connectionsAwaitingLookup.size() >= maxConnectionsAwaitingLookup) {
        refuseLowerConnection(connection);
        return;
    }
    m_connectionsAwaitingLookup.append(connection);
    // Resolved for every connection, so that a prompter whose address changed is still recognised.
    const QPointer<QTcpSocket> guard(connection);
    QHostInfo::lookupHost(m_host, this, [this, guard](const QHostInfo &info) {
        // A stop in the meantime released the connection (it may not be deleted yet).
        const bool stillAwaiting = m_connectionsAwaitingLookup.removeAll(guard) > 0;
        // The guard becomes null if the socket was destroyed; a missing list entry means stop
        // already released it.
        if (!guard || !stillAwaiting)
            return;
        if (info.error() != QHostInfo::NoError)
            logLine(QStringLiteral("Autoscript: Cannot resolve prompter host %1: %2")
                        .arg(m_host, info.errorString()));
        // A failed lookup refuses the connection as well, so an unresolvable host admits no one.
        if (info.error() == QHostInfo::NoError && addressIsAmong(guard->peerAddress(), info.addresses()))
            admitLowerConnection(guard);
        else
            refuseLowerConnection(guard);
    });
}

void AutoscriptClient::refuseLowerConnection(QTcpSocket *connection)
{
    logLine(QStringLiteral("Autoscript: Refused connection on lower port from %1 (not the prompter host %2)")
                .arg(endpointText(connection), m_host));
    releaseConnection(connection);
}

void AutoscriptClient::admitLowerConnection(QTcpSocket *connection)
{
    // The previous lower connection is released first, so the newest admitted connection replaces
    // it.
    forgetConnection(MosPort::lower);
    m_lowerConnection = connection;
    // Reads are bounded to one chunk, matching what handleReceive takes per step.
    connection->setReadBufferSize(readChunkBytes);
    logLine(QStringLiteral("Autoscript: WinPlus connected on lower port from ") + endpointText(connection));
    QObject::connect(
        connection, &QAbstractSocket::errorOccurred, this,
        [this, connection](QAbstractSocket::SocketError error) { handleLowerError(connection, error); });
    QObject::connect(connection, &QAbstractSocket::disconnected, this, [this, connection] {
        handleConnectionEnded(connection, MosPort::lower, true, std::nullopt);
    });
    QObject::connect(connection, &QIODevice::readyRead, this,
                     [this, connection] { handleReceive(connection, MosPort::lower); });
    // Accepted connections are up already.
    logLine(QStringLiteral("Autoscript: Lower connection ready"));
    updateStatus();
    // What arrived while the peer was being checked, and its end if it has gone meanwhile.
    handleReceive(connection, MosPort::lower);
    // A disconnect during the check was signalled before the handler was connected, so it is
    // handled here; the pointer check covers handleReceive having already dropped an oversized
    // peer.
    if (connection == m_lowerConnection && connection->state() != QAbstractSocket::ConnectedState)
        handleConnectionEnded(connection, MosPort::lower, true, std::nullopt);
}

void AutoscriptClient::handleLowerError(QTcpSocket *connection, QAbstractSocket::SocketError error)
{
    if (connection != m_lowerConnection)
        return;
    // A remote close is a normal end and goes through the path that first drains the remaining
    // bytes.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        handleConnectionEnded(connection, MosPort::lower, true, std::nullopt);
        return;
    }
    logLine(QStringLiteral("Autoscript: Lower connection failed: ") + connection->errorString());
    // There is no reconnect for the lower port; the prompter has to connect again to the listener.
    forgetConnection(MosPort::lower);
    updateStatus();
}

void AutoscriptClient::connectUpper()
{
    forgetConnection(MosPort::upper);
    // Reset per upper connection, so each new connection asks for machine info once.
    m_reqMachInfoSentOnUpper = false;
    auto *connection = new QTcpSocket(this);
    connection->setReadBufferSize(readChunkBytes);
    m_upperConnection = connection;
    QObject::connect(connection, &QAbstractSocket::connected, this,
                     [this, connection] { handleUpperConnected(connection); });
    QObject::connect(
        connection, &QAbstractSocket::errorOccurred, this,
        [this, connection](QAbstractSocket::SocketError error) { handleUpperError(connection, error); });
    QObject::connect(connection, &QAbstractSocket::disconnected, this, [this, connection] {
        handleConnectionEnded(connection, MosPort::upper, true, std::nullopt);
    });
    QObject::connect(connection, &QIODevice::readyRead, this,
                     [this, connection] { handleReceive(connection, MosPort::upper); });

    auto protocol = QAbstractSocket::AnyIPProtocol;
    if (!m_networkInterface.isEmpty()) {
        const QHostAddress local(m_networkInterface);
        if (local.isNull()) {
            handleUpperFailed(connection, QStringLiteral("Invalid local address: ") + m_networkInterface);
            return;
        }
        // Port 0 lets the system choose the local port while the chosen interface fixes the local
        // address.
        if (!connection->bind(local, 0)) {
            handleUpperFailed(connection, connection->errorString());
            return;
        }
        // The connection's address family follows the local address, so the host lookup picks an
        // address the bound socket can reach.
        protocol = local.protocol() == QAbstractSocket::IPv6Protocol ? QAbstractSocket::IPv6Protocol
                                                                     : QAbstractSocket::IPv4Protocol;
    }
    connection->connectToHost(m_host, m_upperPort, QIODevice::ReadWrite, protocol);
}

void AutoscriptClient::handleUpperConnected(QTcpSocket *connection)
{
    // A connected notice from an upper connection that has already been replaced is ignored.
    if (connection != m_upperConnection)
        return;
    // A script is small and wanted on the prompter now.
    connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    logLine(QStringLiteral("Autoscript: Connected to upper port %1:%2").arg(m_host).arg(m_upperPort));
    setConnectionError(std::nullopt);
    updateStatus();
    // The first heartbeat goes only on this new connection, not on the lower one.
    sendHeartbeat(connection);
}

void AutoscriptClient::handleUpperError(QTcpSocket *connection, QAbstractSocket::SocketError error)
{
    if (connection != m_upperConnection)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        handleConnectionEnded(connection, MosPort::upper, true, std::nullopt);
        return;
    }
    handleUpperFailed(connection, connection->errorString());
}

void AutoscriptClient::handleUpperFailed(QTcpSocket *connection, const QString &error)
{
    // The pointer check keeps a stale socket's failure from dropping its replacement.
    if (connection != m_upperConnection)
        return;
    logLine(QStringLiteral("Autoscript: Upper port connection failed: ") + error);
    forgetConnection(MosPort::upper);
    setConnectionError(error);
    updateStatus();
    scheduleReconnect();
}

void AutoscriptClient::scheduleReconnect()
{
    if (!m_shouldReconnect)
        return;
    // Restarting the single-shot timer means repeated failures leave one pending reconnect, not
    // several.
    m_reconnectTimer.start(scaledMs(reconnectDelayMs));
}

void AutoscriptClient::handleReconnectTimer()
{
    // An upper connection already present, for example from a start in the meantime, makes this
    // tick a no-op.
    if (!m_shouldReconnect || m_upperConnection)
        return;
    logLine(QStringLiteral("Autoscript: Reconnecting to upper port..."));
    connectUpper();
}

void AutoscriptClient::handleReceive(QTcpSocket *connection, MosPort port)
{
    QByteArray &buffer = bufferFor(port);
    // Rechecked on every pass because processing a message can release or replace the connection
    // and clear its buffer.
    while (connection == connectionFor(port) && connection->bytesAvailable() > 0) {
        const QByteArray chunk = connection->read(readChunkBytes);
        if (chunk.isEmpty())
            return;
        buffer += chunk;
        processBuffer(port);
        // What stays in the buffer after complete messages are taken is an unfinished message;
        // past the bound the peer is dropped.
        if (connection == connectionFor(port) && buffer.size() > maxReceiveBufferBytes) {
            dropOversizedPeer(port);
            return;
        }
    }
}

void AutoscriptClient::dropOversizedPeer(MosPort port)
{
    logLine(QStringLiteral("Autoscript: %1 connection dropped: more than 1 MiB without a complete message")
                .arg(portWord(port)));
    forgetConnection(port);
    // Only the upper side is dialled by the client, so only it is reconnected; the lower side
    // waits for the prompter.
    if (port == MosPort::upper)
        scheduleReconnect();
    updateStatus();
}

void AutoscriptClient::handleConnectionEnded(QTcpSocket *connection, MosPort port, bool complete,
                                             const std::optional<QString> &error)
{
    // The notice of a connection that a newer one replaced must leave the newer one alone.
    if (connection != connectionFor(port))
        return;
    // Bytes still buffered in the socket are processed before the connection is forgotten, and
    // that processing may itself drop or replace it.
    handleReceive(connection, port);
    if (connection != connectionFor(port))
        return;
    logLine(QStringLiteral("Autoscript: %1 connection ended: complete=%2, error=%3")
                .arg(portWord(port), complete ? QStringLiteral("true") : QStringLiteral("false"),
                     error ? *error : QStringLiteral("nil")));
    forgetConnection(port);
    if (port == MosPort::upper)
        scheduleReconnect();
    updateStatus();
}

void AutoscriptClient::releaseConnection(QTcpSocket *connection)
{
    QObject::disconnect(connection, nullptr, this, nullptr);
    connection->abort();
    // Deletion is deferred because this can run inside one of the socket's own signal handlers.
    connection->deleteLater();
}

void AutoscriptClient::forgetConnection(MosPort port)
{
    QPointer<QTcpSocket> &held = port == MosPort::lower ? m_lowerConnection : m_upperConnection;
    QTcpSocket *connection = held;
    // Cleared before release so that code reached from the release sees no current connection on
    // this port.
    held = nullptr;
    // A message the connection left unfinished is no start for the first message of the next one.
    bufferFor(port).clear();
    if (connection)
        releaseConnection(connection);
}

QTcpSocket *AutoscriptClient::connectionFor(MosPort port) const
{
    return port == MosPort::lower ? m_lowerConnection.data() : m_upperConnection.data();
}

QByteArray &AutoscriptClient::bufferFor(MosPort port)
{
    return port == MosPort::lower ? m_lowerReceiveBuffer : m_upperReceiveBuffer;
}

void AutoscriptClient::processBuffer(MosPort port)
{
    const MosFraming::Framed framed = MosFraming::takeMessages(bufferFor(port));
    // Starts of messages that were followed by a new start before closing are logged as dropped,
    // shown through outsideExcerpt.
    if (!framed.unclosedStarts.isEmpty()) {
        const QString kind =
            QStringLiteral("Autoscript: Dropped a message that did not close before the next one on %1 port")
                .arg(portWord(port));
        for (const QString &start : framed.unclosedStarts)
            m_peerLog.log(kind + QStringLiteral(": ") + outsideExcerpt(start), kind);
    }
    for (const QString &message : framed.messages)
        handleMessage(message, port);
}

void AutoscriptClient::handleMessage(const QString &message, MosPort port)
{
    const QString word = portWord(port);
    // Matching is by substring in this order, so a message containing several tags is handled by
    // the first one found.
    if (message.contains(QLatin1String("<heartbeat>"))) {
        m_peerLog.log(QStringLiteral("Autoscript: Heartbeat received on %1 port").arg(word));
        QTcpSocket *connection = connectionFor(port);
        // A heartbeat that answers one of ours is not answered again; an unsolicited one is
        // answered by sendOnConnection, which does not record it as awaited, so the two sides do
        // not ping-pong.
        if (connection && !takeHeartbeatAnswer(connection))
            sendOnConnection(heartbeatMessage(), connection);
    } else if (message.contains(QLatin1String("<reqMachInfo"))) {
        m_peerLog.log(
            QStringLiteral("Autoscript: reqMachInfo received on %1 port — sending listMachInfo").arg(word));
        sendListMachInfo(port);
    } else if (message.contains(QLatin1String("<listMachInfo"))) {
        m_peerLog.log(QStringLiteral("Autoscript: Received WinPlus machine info on %1 port").arg(word));
        // Machine info on the upper port is answered with one request of our own per upper
        // connection.
        if (port == MosPort::upper && !m_reqMachInfoSentOnUpper) {
            m_reqMachInfoSentOnUpper = true;
            send(MosFraming::message(m_mosID, m_ncsID, nextMessageID(), {QStringLiteral("  <reqMachInfo/>")}),
                 MosPort::upper);
        }
    } else if (message.contains(QLatin1String("<mosAck>"))) {
        m_peerLog.log(QStringLiteral("Autoscript: ACK received on %1 port").arg(word));
    } else if (message.contains(QLatin1String("<roAck>"))) {
        m_peerLog.log(QStringLiteral("Autoscript: Running order ACK received on %1 port").arg(word));
    } else if (message.contains(QLatin1String("<roReq>"))) {
        m_peerLog.log(QStringLiteral("Autoscript: Running order request received on %1 port").arg(word));
    } else {
        const QString kind = QStringLiteral("Autoscript: Received on %1").arg(word);
        m_peerLog.log(kind + QStringLiteral(": ") + message.left(200), kind);
    }
}

void AutoscriptClient::sendHeartbeat(QTcpSocket *connection)
{
    const QString text = heartbeatMessage();
    // With a given connection only that one gets the heartbeat; with none, both held connections
    // get one each.
    if (connection) {
        sendHeartbeatOn(text, connection);
        return;
    }
    if (QTcpSocket *lower = m_lowerConnection)
        sendHeartbeatOn(text, lower);
    if (QTcpSocket *upper = m_upperConnection)
        sendHeartbeatOn(text, upper);
}

QString AutoscriptClient::heartbeatMessage()
{
    return MosFraming::message(m_mosID, m_ncsID, nextMessageID(),
                               {
                                   QStringLiteral("  <heartbeat>"),
                                   QStringLiteral("    <time>") + timestamp() + QStringLiteral("</time>"),
                                   QStringLiteral("  </heartbeat>"),
                               });
}

void AutoscriptClient::sendHeartbeatOn(const QString &text, QTcpSocket *connection)
{
    // Only a heartbeat that was written is recorded as awaiting an answer.
    if (!sendOnConnection(text, connection))
        return;
    forgetUnansweredHeartbeats();
    m_awaitedHeartbeats.append({connection, m_clock.elapsed()});
}

bool AutoscriptClient::takeHeartbeatAnswer(QTcpSocket *connection)
{
    forgetUnansweredHeartbeats();
    // The oldest of ours still in its round trip is the one answered.
    for (qsizetype i = 0; i < m_awaitedHeartbeats.size(); ++i) {
        if (m_awaitedHeartbeats.at(i).connection == connection) {
            m_awaitedHeartbeats.removeAt(i);
            return true;
        }
    }
    return false;
}

void AutoscriptClient::forgetUnansweredHeartbeats()
{
    const qint64 now = m_clock.elapsed();
    m_awaitedHeartbeats.removeIf([now](const AwaitedHeartbeat &awaited) {
        // Entries whose socket is gone, or that are older than the answer window, no longer count
        // as awaiting an answer.
        return !awaited.connection || now - awaited.sentAtMs > heartbeatAnswerWindowMs;
    });
}

void AutoscriptClient::sendListMachInfo(MosPort port)
{
    const QString time = timestamp();
    const QString opTime = timestamp();
    const QStringList body = {
        QStringLiteral("  <listMachInfo>"),
        QStringLiteral("    <manufacturer>Brevantor</manufacturer>"),
        QStringLiteral("    <model>Brevantor</model>"),
        QStringLiteral("    <hwRev>1.0</hwRev>"),
        QStringLiteral("    <swRev>1.0</swRev>"),
        QStringLiteral("    <DOM>2026-01-01</DOM>"),
        QStringLiteral("    <SN>BREVANTOR001</SN>"),
        QStringLiteral("    <ID>") + m_ncsID + QStringLiteral("</ID>"),
        QStringLiteral("    <time>") + time + QStringLiteral("</time>"),
        QStringLiteral("    <opTime>") + opTime + QStringLiteral("</opTime>"),
        QStringLiteral("    <mosRev>2.8.3</mosRev>"),
        QStringLiteral("    <supportedProfiles>"),
        QStringLiteral("      <mosProfile number=\"0\">YES</mosProfile>"),
        QStringLiteral("      <mosProfile number=\"1\">YES</mosProfile>"),
        QStringLiteral("      <mosProfile number=\"2\">YES</mosProfile>"),
        QStringLiteral("      <mosProfile number=\"3\">NO</mosProfile>"),
        QStringLiteral("      <mosProfile number=\"4\">NO</mosProfile>"),
        QStringLiteral("    </supportedProfiles>"),
        QStringLiteral("  </listMachInfo>"),
    };
    // The log line is written only when the message was sent; send already logs a refusal.
    if (send(MosFraming::message(m_mosID, m_ncsID, nextMessageID(), body), port))
        m_peerLog.log(QStringLiteral("Autoscript: Sent listMachInfo on %1 port").arg(portWord(port)));
}

void AutoscriptClient::sendCue(const Cue &cue, qint64 position)
{
    if (cue.prompterScript.isEmpty()) {
        logLine(QStringLiteral("Autoscript: No prompter script for cue '%1', skipping")
                    .arg(outsideExcerpt(cue.title)));
        return;
    }
    // m_isConnected can be true with only the lower port held; the story then fails in send on the
    // upper port and is reported as not sent.
    if (!m_isConnected) {
        scriptNotSent(cue.title);
        return;
    }
    // The story ID is derived from the cue's UUID, so resending the same cue reuses its ID.
    const QString storyID = QStringLiteral("STORY_") + cue.id.toString(QUuid::WithoutBraces).toUpper();
    const QString script = MosFraming::escape(cue.prompterScript);
    const QString slug = MosFraming::escape(cue.title);

    const QString story = MosFraming::message(
        m_mosID, m_ncsID, nextMessageID(),
        {
            QStringLiteral("  <roStorySend>"),
            QStringLiteral("    <roID>") + m_runningOrderID + QStringLiteral("</roID>"),
            QStringLiteral("    <storyID>") + storyID + QStringLiteral("</storyID>"),
            QStringLiteral("    <storySlug>") + slug + QStringLiteral("</storySlug>"),
            QStringLiteral("    <storyNum>") + QString::number(position + 1) + QStringLiteral("</storyNum>"),
            QStringLiteral("    <storyBody>"),
            QStringLiteral("      <p>") + script + QStringLiteral("</p>"),
            QStringLiteral("    </storyBody>"),
            QStringLiteral("  </roStorySend>"),
        });
    const bool storySent = send(story, MosPort::upper);
    const QString take =
        MosFraming::message(m_mosID, m_ncsID, nextMessageID(),
                            {
                                QStringLiteral("  <roElementAction operation=\"TAKE\">"),
                                QStringLiteral("    <roID>") + m_runningOrderID + QStringLiteral("</roID>"),
                                QStringLiteral("    <element_target>"),
                                QStringLiteral("      <storyID>") + storyID + QStringLiteral("</storyID>"),
                                QStringLiteral("    </element_target>"),
                                QStringLiteral("  </roElementAction>"),
                            });
    // The take is sent even when the story failed; either failure makes the whole cue count as not
    // sent below.
    const bool takeSent = send(take, MosPort::upper);

    if (!storySent || !takeSent) {
        scriptNotSent(cue.title);
        return;
    }
    // The signal fires only when the title differs from the last sent one.
    if (m_lastSentCueTitle != cue.title) {
        m_lastSentCueTitle = cue.title;
        emit lastSentCueTitleChanged();
    }
    setStatusMessage(QStringLiteral("Script gestuurd: ") + cue.title);
    logLine(QStringLiteral("Autoscript: Sent script for '%1' (%2 chars)")
                .arg(outsideExcerpt(cue.title))
                .arg(characterCount(cue.prompterScript)));
}

void AutoscriptClient::scriptNotSent(const QString &title)
{
    // The operator must not read that the prompter has a script it never got.
    setStatusMessage(QStringLiteral("Fout: script niet gestuurd: ") + title);
    logLine(QStringLiteral("Autoscript: Script for '%1' was not sent").arg(outsideExcerpt(title)));
}

bool AutoscriptClient::send(const QString &text, MosPort port)
{
    // A connection still being made would hold the text and lose it if it then fails.
    QTcpSocket *connection = connectionFor(port);
    // Only a connection in ConnectedState is written to, so nothing is queued on a socket that is
    // still connecting.
    if (!connection || connection->state() != QAbstractSocket::ConnectedState) {
        logLine(QStringLiteral("Autoscript: Cannot send on %1 port — not connected").arg(portWord(port)));
        return false;
    }
    return sendOnConnection(text, connection);
}

bool AutoscriptClient::sendOnConnection(const QString &text, QTcpSocket *connection)
{
    const QByteArray bytes = text.toUtf8();
    // write returns how many bytes were queued, or -1 on error; anything short of the full message
    // counts as failed.
    if (connection->write(bytes) != bytes.size()) {
        const QString kind = QStringLiteral("Autoscript: Send error");
        m_peerLog.log(kind + QStringLiteral(": ") + connection->errorString(), kind);
        return false;
    }
    if (connection->state() == QAbstractSocket::ConnectedState)
        connection->flush();
    return true;
}

QString AutoscriptClient::nextMessageID()
{
    // Incremented before use, so the first ID is the MOS ID followed by "_1", and IDs never repeat
    // within one client.
    ++m_messageCounter;
    return m_mosID + QLatin1Char('_') + QString::number(m_messageCounter);
}

QString AutoscriptClient::timestamp()
{
    // Local time to milliseconds, without a time zone.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

void AutoscriptClient::updateStatus()
{
    const bool lower = !m_lowerConnection.isNull();
    // An admitted lower connection counts as up while held; an upper one only once its state is
    // ConnectedState.
    const bool upper = m_upperConnection && m_upperConnection->state() == QAbstractSocket::ConnectedState;
    const bool listening = m_listener && m_listener->isListening();
    setIsConnected(lower || upper);
    if (lower && upper) {
        setStatusMessage(QStringLiteral("MOS verbonden (beide poorten actief)"));
        // The error is cleared only when both ports are up; the partial states keep the last
        // error.
        setConnectionError(std::nullopt);
    } else if (lower) {
        setStatusMessage(QStringLiteral("WinPlus verbonden (lower port) — upper port herverbinden..."));
    } else if (upper) {
        setStatusMessage(
            QStringLiteral("Verbonden met WinPlus (upper port) — wacht op lower port verbinding..."));
    } else if (listening) {
        setStatusMessage(
            QStringLiteral("Luistert op poort %1 — wacht op WinPlus verbinding...").arg(m_lowerPort));
    } else {
        setStatusMessage(notConnectedStatus);
    }
}

void AutoscriptClient::setIsConnected(bool connected)
{
    // The setters emit their signals only when the value changes.
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    emit isConnectedChanged(connected);
}

void AutoscriptClient::setConnectionError(const std::optional<QString> &error)
{
    if (m_connectionError == error)
        return;
    m_connectionError = error;
    emit connectionErrorChanged();
}

void AutoscriptClient::setStatusMessage(const QString &message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged(message);
}
