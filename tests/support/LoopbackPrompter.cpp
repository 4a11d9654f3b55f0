/*
 * Plays a prompter on two TCP links: it listens on an upper port for the client, whose connections
 * replace one another, and dials out from its own address to the client's lower port, one below.
 * onReceive cuts each side's stream into messages at each closing tag and records them per side,
 * and handle answers heartbeats and machine-info requests. Heartbeats the prompter sends itself
 * are counted per side, so the client's replies to them are recorded but not answered again.
 * Sockets are closed gracefully and deleted once they disconnect.
 */
#include "LoopbackPrompter.h"

#include <QTest>

namespace {

const QByteArray closeTag = QByteArrayLiteral("</mos>");

QByteArray machineInfoBody()
{
    return QByteArrayLiteral("  <listMachInfo>\n"
                             "    <manufacturer>Autoscript</manufacturer>\n"
                             "    <model>WinPlus-IP</model>\n"
                             "    <ID>WINPLUS</ID>\n"
                             "    <mosRev>2.8.3</mosRev>\n"
                             "  </listMachInfo>");
}

} // namespace

LoopbackPrompter::LoopbackPrompter(const QHostAddress &address, QObject *parent)
    : QObject(parent), m_address(address)
{
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &LoopbackPrompter::onUpperConnection);
    // The client listens on the port below ours on every address: find a pair where both are free.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Port 0 lets the system pick; a failure to listen at all ends the search with no port
        // found.
        if (!m_server.listen(m_address, 0))
            break;
        const quint16 upper = m_server.serverPort();
        QTcpServer probe;
        // The probe only checks that the port below is free on every address and closes as it goes
        // out of scope, so nothing reserves it; the check also keeps the lower port at 1024 or
        // above.
        if (upper > 1024 && probe.listen(QHostAddress::Any, quint16(upper - 1))) {
            m_upperPort = upper;
            return;
        }
        // No usable pair: this port is given up and another is tried, up to 100 times.
        m_server.close();
    }
}

LoopbackPrompter::~LoopbackPrompter()
{
    closeLower();
    closeUpper();
}

bool LoopbackPrompter::listen()
{
    // Listens again on the same upper port after stopListening, so the client keeps its configured
    // port.
    return m_server.isListening() || m_server.listen(m_address, m_upperPort);
}

void LoopbackPrompter::stopListening()
{
    m_server.close();
}

void LoopbackPrompter::connectLower(const QHostAddress &target)
{
    closeLower();
    auto *socket = new QTcpSocket(this);
    m_lower = socket;
    m_lowerBuffer.clear();
    // A fresh link starts with none of our heartbeats outstanding.
    m_lowerHeartbeatsAwaited = 0;
    QObject::connect(socket, &QTcpSocket::readyRead, this,
                     [this, socket] { onReceive(socket, Side::lower); });
    // From our own address, as the real prompter's connection comes from its machine.
    socket->bind(m_address, 0);
    socket->connectToHost(target, lowerPort());
}

void LoopbackPrompter::reconnectLowerLeavingTheOldOpen(const QHostAddress &target)
{
    if (QTcpSocket *old = m_lower) {
        m_lower = nullptr;
        // The old socket stays open, but what arrives on it is no longer read or recorded; it
        // deletes itself when the peer disconnects.
        QObject::disconnect(old, &QTcpSocket::readyRead, this, nullptr);
        QObject::connect(old, &QTcpSocket::disconnected, old, &QObject::deleteLater);
    }
    connectLower(target);
}

void LoopbackPrompter::closeLower()
{
    closeGracefully(m_lower);
}

void LoopbackPrompter::closeUpper()
{
    closeGracefully(m_upper);
}

void LoopbackPrompter::closeGracefully(QPointer<QTcpSocket> &held)
{
    QTcpSocket *socket = held;
    if (!socket)
        return;
    held = nullptr;
    // Deleted at once, a socket would drop what it has not written yet.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    // A socket that is unconnected once this call returns is deleted here.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

bool LoopbackPrompter::isLowerConnected() const
{
    return m_lower && m_lower->state() == QAbstractSocket::ConnectedState;
}

bool LoopbackPrompter::isUpperConnected() const
{
    return m_upper && m_upper->state() == QAbstractSocket::ConnectedState;
}

void LoopbackPrompter::sendLower(const QByteArray &bytes)
{
    sendOn(m_lower, Side::lower, bytes);
}

void LoopbackPrompter::sendUpper(const QByteArray &bytes)
{
    sendOn(m_upper, Side::upper, bytes);
}

void LoopbackPrompter::sendOn(QTcpSocket *socket, Side side, const QByteArray &bytes)
{
    if (!socket)
        return;
    (side == Side::lower ? m_lowerHeartbeatsAwaited : m_upperHeartbeatsAwaited) +=
        int(bytes.count(QByteArrayLiteral("<heartbeat>")));
    socket->write(bytes);
    socket->flush();
}

QByteArray LoopbackPrompter::message(const QString &body)
{
    // One counter numbers the messages of both sides.
    ++m_messageCounter;
    return QByteArrayLiteral(
               "<mos>\n  <mosID>WINPLUS</mosID>\n  <ncsID>Brevantor.NCS</ncsID>\n  <messageID>") +
           QByteArray::number(m_messageCounter) + QByteArrayLiteral("</messageID>\n") + body.toUtf8() +
           QByteArrayLiteral("\n</mos>\r\n");
}

QStringList LoopbackPrompter::messagesWith(Side side, const QString &text) const
{
    QStringList result;
    for (const QString &message : messages(side)) {
        if (message.contains(text))
            result.append(message);
    }
    return result;
}

bool LoopbackPrompter::waitForMessages(Side side, const QString &text, int count, int timeoutMs) const
{
    // Every poll scans all recorded messages of that side again.
    return QTest::qWaitFor([&] { return messagesWith(side, text).size() >= count; }, timeoutMs);
}

bool LoopbackPrompter::waitForUpperConnections(int count, int timeoutMs) const
{
    // Needs the count reached and the newest upper link still connected.
    return QTest::qWaitFor([&] { return m_upperConnectionCount >= count && isUpperConnected(); }, timeoutMs);
}

bool LoopbackPrompter::waitForLowerConnected(int timeoutMs) const
{
    return QTest::qWaitFor([&] { return isLowerConnected(); }, timeoutMs);
}

bool LoopbackPrompter::waitForLowerClosed(int timeoutMs) const
{
    // A link never made, or one dropped by closeLower, counts as closed.
    return QTest::qWaitFor([&] { return !m_lower || m_lower->state() == QAbstractSocket::UnconnectedState; },
                           timeoutMs);
}

void LoopbackPrompter::onUpperConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // One newsroom system at a time, as WinPlus takes it.
        closeUpper();
        // The buffer and the awaited count start fresh for each new link; bytes left from the old
        // one are dropped.
        m_upper = socket;
        m_upperBuffer.clear();
        m_upperHeartbeatsAwaited = 0;
        ++m_upperConnectionCount;
        m_upperPeerAddress = socket->peerAddress();
        QObject::connect(socket, &QTcpSocket::readyRead, this,
                         [this, socket] { onReceive(socket, Side::upper); });
        // With m_announcesMachInfo set, the machine info goes out unasked as soon as a client
        // connects.
        if (m_announcesMachInfo)
            sendUpper(message(QString::fromUtf8(machineInfoBody())));
    }
}

void LoopbackPrompter::onReceive(QTcpSocket *socket, Side side)
{
    QByteArray &buffer = side == Side::lower ? m_lowerBuffer : m_upperBuffer;
    buffer += socket->readAll();
    // Every message the client sends ends with "</mos>"; what comes before its "<mos>" is kept with it so
    // that a test sees any stray bytes.
    qsizetype end = 0;
    while ((end = buffer.indexOf(closeTag)) >= 0) {
        qsizetype stop = end + closeTag.size();
        // A CRLF right after the tag belongs to this message, so it does not start the next one.
        if (buffer.mid(stop, 2) == "\r\n")
            stop += 2;
        const QString message = QString::fromUtf8(buffer.left(stop));
        // Bytes after the last closing tag stay in the buffer until the rest arrives.
        buffer.remove(0, stop);
        (side == Side::lower ? m_lowerMessages : m_upperMessages).append(message);
        handle(message, socket, side);
    }
}

void LoopbackPrompter::handle(const QString &message, QTcpSocket *socket, Side side)
{
    int &awaited = side == Side::lower ? m_lowerHeartbeatsAwaited : m_upperHeartbeatsAwaited;
    const bool isHeartbeat = message.contains(QStringLiteral("<heartbeat>"));
    // A heartbeat that answers one of ours uses up one awaited count and gets no reply; other
    // heartbeats are answered only while m_answersHeartbeats is set.
    if (isHeartbeat && awaited > 0) {
        --awaited;
    } else if (m_answersHeartbeats && isHeartbeat) {
        socket->write(this->message(QStringLiteral("  <heartbeat>\n    <time>2026-03-01T14:05:09.123</time>\n"
                                                   "  </heartbeat>")));
        socket->flush();
    }
    // Checked apart from the heartbeat branch, so a message with both gets both answers.
    if (m_answersReqMachInfo && message.contains(QStringLiteral("<reqMachInfo/>"))) {
        const QByteArray answer = this->message(QString::fromUtf8(machineInfoBody()));
        socket->write(answer);
        socket->flush();
    }
}
