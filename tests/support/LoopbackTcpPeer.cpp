/*
 * A scripted TCP peer for tests: it accepts connections on localhost, appends every byte received
 * to one shared record, splits each connection's input into CR LF lines and passes each line to a
 * responder. The responder's chunks are queued per connection and pumped out one chunk per timer
 * tick, so replies leave in line order and arrive as separate reads. m_pending doubles as the set
 * of live connections and their partial-line buffers; the disconnected handler removes a socket
 * from it and from the outbox and pump state. Byte counters on both sides of each write let
 * waitForAllSent tell when everything queued has gone.
 */
#include "LoopbackTcpPeer.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

LoopbackTcpPeer::LoopbackTcpPeer(quint16 port, QObject *parent) : QObject(parent), m_port(port)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &LoopbackTcpPeer::onNewConnection);
    listen();
}

LoopbackTcpPeer::~LoopbackTcpPeer()
{
    closeConnections();
}

bool LoopbackTcpPeer::listen()
{
    if (m_server.isListening())
        return true;
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    // With port 0 the server picks an ephemeral port; storing it here means listening again after
    // stopListening reuses the same port.
    m_port = m_server.serverPort();
    return true;
}

void LoopbackTcpPeer::stopListening()
{
    m_server.close();
}

void LoopbackTcpPeer::closeConnections()
{
    // Keys are copied first because aborting a socket can emit disconnected, whose handler removes
    // it from m_pending during the loop.
    const auto sockets = m_pending.keys();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
    m_pending.clear();
    // Queued chunks are dropped with the connections, and clearing m_pumping lets a later
    // connection start its own pump.
    m_outbox.clear();
    m_pumping.clear();
}

void LoopbackTcpPeer::endConnections()
{
    const auto sockets = m_pending.keys();
    for (QTcpSocket *socket : sockets)
        socket->disconnectFromHost();
}

void LoopbackTcpPeer::setReplies(const QList<QPair<QString, QList<QByteArray>>> &replies)
{
    // Longest matching prefix wins, and on equal length the earlier entry stays. Example: keys
    // "GET" and "GET /x" with line "GET /x y" pick "GET /x". A line no key matches gets an empty
    // list, which queueChunks ignores.
    m_responder = [replies](const QString &line) {
        const QPair<QString, QList<QByteArray>> *best = nullptr;
        for (const auto &reply : replies) {
            if (line.startsWith(reply.first) && (!best || reply.first.size() > best->first.size()))
                best = &reply;
        }
        return best ? best->second : QList<QByteArray>{};
    };
}

void LoopbackTcpPeer::sendToAll(const QByteArray &bytes)
{
    // Writes at once, ahead of any chunks still waiting in an outbox; the bytes count towards
    // waitForAllSent once per connection.
    for (QTcpSocket *socket : m_pending.keys()) {
        m_bytesToSend += bytes.size();
        socket->write(bytes);
        socket->flush();
    }
}

QStringList LoopbackTcpPeer::lines() const
{
    // Example: "a\r\nb" splits into "a" and "b", and "b" is dropped; "a\r\n" gives "a" and an
    // empty piece; nothing received gives no lines.
    QStringList result = QString::fromUtf8(m_received).split(QStringLiteral("\r\n"));
    result.removeLast(); // the piece after the last CR LF is not a complete line
    return result;
}

int LoopbackTcpPeer::openConnectionCount() const
{
    int open = 0;
    for (QTcpSocket *socket : m_pending.keys())
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

bool LoopbackTcpPeer::waitForLines(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return lines().size() >= count; }, timeoutMs);
}

bool LoopbackTcpPeer::waitForConnections(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_connectionCount >= count; }, timeoutMs);
}

bool LoopbackTcpPeer::waitForBytes(qsizetype count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_received.size() >= count; }, timeoutMs);
}

bool LoopbackTcpPeer::waitForAllSent(int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_bytesSent >= m_bytesToSend; }, timeoutMs);
}

void LoopbackTcpPeer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        m_lastPeerAddress = socket->peerAddress();
        m_pending.insert(socket, {});
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, this,
                         [this](qint64 bytes) { m_bytesSent += bytes; });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            m_outbox.remove(socket);
            m_pumping.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackTcpPeer::onReadyRead(QTcpSocket *socket)
{
    const QByteArray bytes = socket->readAll();
    m_received += bytes;
    // Each connection keeps its own leftover, so a line split across reads or interleaved with
    // another connection is still whole. Example: pending "A\r\nB" yields line "A" and keeps "B".
    QByteArray &pending = m_pending[socket];
    pending += bytes;
    qsizetype end = 0;
    while ((end = pending.indexOf("\r\n")) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 2);
        if (m_responder)
            queueChunks(socket, m_responder(line));
    }
}

void LoopbackTcpPeer::queueChunks(QTcpSocket *socket, const QList<QByteArray> &chunks)
{
    if (chunks.isEmpty())
        return;
    for (const QByteArray &chunk : chunks)
        m_bytesToSend += chunk.size();
    m_outbox[socket] += chunks;
    // A socket in m_pumping already has a timer chain running that will reach the new chunks;
    // starting a second chain would send out of order.
    if (!m_pumping.contains(socket))
        pump(socket);
}

void LoopbackTcpPeer::pump(QTcpSocket *socket)
{
    QList<QByteArray> &outbox = m_outbox[socket];
    if (outbox.isEmpty()) {
        m_pumping.remove(socket);
        return;
    }
    m_pumping.insert(socket);
    socket->write(outbox.takeFirst());
    socket->flush();
    QPointer<QTcpSocket> guard(socket);
    // The guard and the m_pending check end the chain once the socket is deleted, disconnected or
    // dropped by closeConnections.
    QTimer::singleShot(m_chunkGapMs, this, [this, guard] {
        if (guard && m_pending.contains(guard.data()))
            pump(guard);
    });
}
