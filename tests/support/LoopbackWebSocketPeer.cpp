/*
 * A WebSocket peer for tests, always reached through one raw localhost TCP server. In answered
 * mode each accepted TCP socket is held, then after its scripted delay handed to a
 * QWebSocketServer that completes the handshake, records text and binary messages, answers text
 * through the responder and records close codes. In ignored mode the peer writes the handshake
 * answer itself and then reads and drops everything, so pings, messages and close frames go
 * unanswered. m_sockets holds the handed-over WebSockets and m_rawSockets the held or
 * hand-answered TCP sockets; each socket's disconnected handler removes it from its list.
 */
#include "LoopbackWebSocketPeer.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <memory>

LoopbackWebSocketPeer::LoopbackWebSocketPeer(Pings pings, QObject *parent)
    : QObject(parent), m_pings(pings),
      m_server(QStringLiteral("LoopbackWebSocketPeer"), QWebSocketServer::NonSecureMode)
{
    // TCP connections are accepted here and handed to the WebSocket server when their handshake is to be
    // answered, so that a test can hold the handshake back.
    if (m_pings == Pings::answered) {
        // The WebSocket server never listens itself; it only receives sockets through
        // handleConnection.
        QObject::connect(&m_server, &QWebSocketServer::newConnection, this,
                         &LoopbackWebSocketPeer::onNewConnection);
        QObject::connect(&m_rawServer, &QTcpServer::newConnection, this,
                         &LoopbackWebSocketPeer::onNewHeldConnection);
    } else {
        QObject::connect(&m_rawServer, &QTcpServer::newConnection, this,
                         &LoopbackWebSocketPeer::onNewRawConnection);
    }
    m_rawServer.listen(QHostAddress::LocalHost, 0);
    // The port clients connect to is the raw server's, in both modes.
    m_port = m_rawServer.serverPort();
}

LoopbackWebSocketPeer::~LoopbackWebSocketPeer()
{
    for (QWebSocket *socket : m_sockets) {
        // Handlers are cut first so the disconnected lambdas cannot run during abort and change
        // the list being iterated; the sockets are then deleted directly.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        delete socket;
    }
    for (QTcpSocket *socket : m_rawSockets) {
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        delete socket;
    }
}

void LoopbackWebSocketPeer::setReplies(const QList<QPair<QString, QStringList>> &replies)
{
    m_responder = [replies](const QString &message) {
        const QPair<QString, QStringList> *best = nullptr;
        for (const auto &reply : replies) {
            if (message.startsWith(reply.first) && (!best || reply.first.size() > best->first.size()))
                best = &reply;
        }
        return best ? best->second : QStringList{};
    };
}

void LoopbackWebSocketPeer::setOutgoingFrameSize(quint64 bytes)
{
    // Kept for connections that arrive later; onNewConnection applies it only when above zero, so
    // zero leaves each socket's own default.
    m_outgoingFrameSize = bytes;
    for (QWebSocket *socket : m_sockets)
        socket->setOutgoingFrameSize(bytes);
}

void LoopbackWebSocketPeer::sendToAll(const QString &text)
{
    // Only handed-over WebSockets are reached; sockets still held or answered by hand in ignored
    // mode get nothing.
    for (QWebSocket *socket : m_sockets) {
        socket->sendTextMessage(text);
        socket->flush();
    }
}

void LoopbackWebSocketPeer::sendBinaryToAll(const QByteArray &bytes)
{
    for (QWebSocket *socket : m_sockets) {
        socket->sendBinaryMessage(bytes);
        socket->flush();
    }
}

void LoopbackWebSocketPeer::closeConnections(QWebSocketProtocol::CloseCode code)
{
    for (QWebSocket *socket : m_sockets)
        socket->close(code);
    // Raw sockets have no WebSocket state here, so they are aborted without a close frame.
    for (QTcpSocket *socket : m_rawSockets)
        socket->abort();
}

int LoopbackWebSocketPeer::openConnectionCount() const
{
    int open = 0;
    for (QWebSocket *socket : m_sockets)
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    // Held sockets whose handshake is still pending count as open too.
    for (QTcpSocket *socket : m_rawSockets)
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return open;
}

bool LoopbackWebSocketPeer::waitForMessages(int count, int timeoutMs) const
{
    // Text and binary messages count together.
    return QTest::qWaitFor([&] { return m_messages.size() + m_binaryMessages.size() >= count; }, timeoutMs);
}

bool LoopbackWebSocketPeer::waitForConnections(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_connectionCount >= count; }, timeoutMs);
}

bool LoopbackWebSocketPeer::waitForCloseCodes(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_closeCodes.size() >= count; }, timeoutMs);
}

void LoopbackWebSocketPeer::onNewConnection()
{
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        // In answered mode a connection counts only once its handshake has completed.
        ++m_connectionCount;
        m_sockets.append(socket);
        if (m_outgoingFrameSize > 0)
            socket->setOutgoingFrameSize(m_outgoingFrameSize);
        QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
            m_messages.append(text);
            if (!m_responder)
                return;
            // All replies to one message are written before a single flush.
            for (const QString &reply : m_responder(text))
                socket->sendTextMessage(reply);
            socket->flush();
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                         [this](const QByteArray &bytes) { m_binaryMessages.append(bytes); });
        QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The code is read before the socket is dropped and deleted, so closeCodes keeps one
            // entry per ended connection.
            m_closeCodes.append(socket->closeCode());
            m_sockets.removeOne(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackWebSocketPeer::onNewHeldConnection()
{
    while (QTcpSocket *socket = m_rawServer.nextPendingConnection()) {
        ++m_acceptedCount;
        // Delays are used up in order of arrival. Example: with {200, -1} the first connection is
        // handed over after 200 ms, the second never, the third and later at once.
        const int delayMs = m_handshakeDelaysMs.isEmpty() ? 0 : m_handshakeDelaysMs.takeFirst();
        // Held sockets stay the peer's until handed over, so that the peer's end closes them.
        m_rawSockets.append(socket);
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_rawSockets.removeOne(socket);
            socket->deleteLater();
        });
        // A negative delay leaves the socket held for good; it stays open until the client leaves
        // or closeConnections aborts it.
        if (delayMs < 0)
            continue;
        QTimer::singleShot(delayMs, this, [this, socket = QPointer<QTcpSocket>(socket)] {
            // The client may have hung up during the delay, and the guard also covers a socket
            // already deleted.
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            m_rawSockets.removeOne(socket);
            // The peer gives the socket up before handing it over, so its own disconnected handler
            // can no longer remove it or schedule its deletion.
            QObject::disconnect(socket, nullptr, this, nullptr);
            m_server.handleConnection(socket);
        });
    }
}

void LoopbackWebSocketPeer::onNewRawConnection()
{
    while (QTcpSocket *socket = m_rawServer.nextPendingConnection()) {
        ++m_acceptedCount;
        // Counted at acceptance, before any handshake bytes arrive.
        ++m_connectionCount;
        m_rawSockets.append(socket);
        // The request buffer and flag live in shared pointers so that every call of the copied
        // lambda sees the same state.
        auto request = std::make_shared<QByteArray>();
        auto handshakeDone = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [socket, request, handshakeDone] {
            // Bytes are always read so the socket's buffer does not grow; after the handshake they
            // are dropped without being looked at.
            const QByteArray bytes = socket->readAll();
            if (*handshakeDone)
                return;
            *request += bytes;
            // The request headers end at the first empty line.
            if (!request->contains("\r\n\r\n"))
                return;
            QByteArray key;
            // Splitting at LF and trimming also strips each line's CR; the header name is matched
            // without regard to case.
            for (const QByteArray &line : request->split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.toLower().startsWith("sec-websocket-key:"))
                    key = trimmed.mid(int(qstrlen("sec-websocket-key:"))).trimmed();
            }
            // The accept value is the Base64 of the SHA-1 of the client's key followed by the
            // fixed suffix the WebSocket opening handshake prescribes.
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: " +
                          accept + "\r\n\r\n");
            socket->flush();
            *handshakeDone = true;
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_rawSockets.removeOne(socket);
            socket->deleteLater();
        });
    }
}
