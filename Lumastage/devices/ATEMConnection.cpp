#include "ATEMConnection.h"

#include "model/Log.h"
#include "model/TimerScale.h"

#include <QHostAddress>
#include <QHostInfo>
#include <cerrno>

namespace {

constexpr quint8 flagReliable = 0x08;
constexpr quint8 flagHello = 0x10;
constexpr quint8 flagAck = 0x80;
constexpr int headerBytes = 12;
constexpr int blockHeadBytes = 8;
// The header's length field has 11 bits.
constexpr int maxPacketBytes = 2047;
constexpr quint8 resultNoRoom = 3;
constexpr quint8 resultReconnect = 4;

quint16 readU16(const QByteArray &bytes, qsizetype offset)
{
    return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
}

void writeU16(QByteArray &bytes, qsizetype offset, quint16 value)
{
    bytes[offset] = char(value >> 8);
    bytes[offset + 1] = char(value & 0xff);
}

QByteArray header(quint8 flags, int length, quint16 session)
{
    QByteArray bytes(headerBytes, '\0');
    bytes[0] = char(flags | ((length >> 8) & 0x07));
    bytes[1] = char(length & 0xff);
    writeU16(bytes, 2, session);
    return bytes;
}

QByteArray sourcePayload(quint8 first, quint8 second, qint64 source)
{
    QByteArray payload(4, '\0');
    payload[0] = char(first);
    payload[1] = char(second);
    writeU16(payload, 2, quint16(source));
    return payload;
}

bool validIndex(qint64 index)
{
    return index >= 0 && index <= 255;
}

} // namespace

const QHash<int, QString> &atemSourceNames()
{
    static const QHash<int, QString> names = {
        {0, QStringLiteral("Black")},          {1, QStringLiteral("Cam 1")},
        {2, QStringLiteral("Cam 2")},          {3, QStringLiteral("Cam 3")},
        {4, QStringLiteral("Cam 4")},          {5, QStringLiteral("Cam 5")},
        {6, QStringLiteral("Cam 6")},          {7, QStringLiteral("Cam 7")},
        {8, QStringLiteral("Cam 8")},          {1000, QStringLiteral("Color Bars")},
        {2001, QStringLiteral("Color 1")},     {2002, QStringLiteral("Color 2")},
        {3010, QStringLiteral("Media 1")},     {3011, QStringLiteral("Media 1 Key")},
        {3020, QStringLiteral("Media 2")},     {3021, QStringLiteral("Media 2 Key")},
        {7001, QStringLiteral("SuperSource")}, {10010, QStringLiteral("Program")},
        {10011, QStringLiteral("Preview")},
    };
    return names;
}

const QByteArray &ATEMConnection::helloPacket()
{
    static const QByteArray hello = QByteArray::fromHex("1014133700000000003a00000100000000000000");
    return hello;
}

const QString &ATEMConnection::textCommandsRefused()
{
    static const QString text = QStringLiteral("ATEM uses binary protocol, not text commands");
    return text;
}

ATEMConnection::ATEMConnection(const QString &host, qint64 port, const QString &localInterface,
                               QObject *parent)
    : ServerConnection(parent), m_host(host), m_port(port), m_localInterface(localInterface)
{
    for (QTimer *timer : {&m_handshakeTimer, &m_keepAliveTimer, &m_timeoutTimer, &m_reopenTimer})
        timer->setTimerType(Qt::PreciseTimer);
    m_reopenTimer.setSingleShot(true);
    QObject::connect(&m_handshakeTimer, &QTimer::timeout, this, &ATEMConnection::handshakeTick);
    QObject::connect(&m_keepAliveTimer, &QTimer::timeout, this, &ATEMConnection::keepAliveTick);
    QObject::connect(&m_timeoutTimer, &QTimer::timeout, this, &ATEMConnection::timeoutTick);
    QObject::connect(&m_reopenTimer, &QTimer::timeout, this, [this] {
        if (m_handshakeState == ATEMHandshakeState::connected)
            reportState(false);
        m_handshakeState = ATEMHandshakeState::idle;
        openSocket();
    });
    m_monotonic.start();
    m_lastReceiveMs = nowMs();
}

// A released link calls no callback; its timers and socket go with it.
ATEMConnection::~ATEMConnection()
{
    closeSocket();
}

void ATEMConnection::connect()
{
    disconnect();
    m_handshakeRetries = 0;
    m_sessionID = 0;
    m_localPacketID = 0;
    m_lastReceivedRemoteID = 0;
    m_handshakeState = ATEMHandshakeState::idle;
    m_programInput.clear();
    m_previewInput.clear();
    m_auxSource.clear();
    if (m_port < 1 || m_port > 65535) {
        reportError(QStringLiteral("Invalid ATEM port: %1").arg(m_port));
        reportState(false);
        return;
    }
    openSocket();
}

void ATEMConnection::disconnect()
{
    m_handshakeTimer.stop();
    m_keepAliveTimer.stop();
    m_timeoutTimer.stop();
    m_reopenTimer.stop();
    closeSocket();
    m_handshakeState = ATEMHandshakeState::idle;
    reportState(false);
}

void ATEMConnection::send(const QString &, SendCompletion completion)
{
    if (completion)
        completion(LinkError{QStringLiteral("ATEM"), -1, textCommandsRefused()});
}

void ATEMConnection::sendData(const QByteArray &, SendCompletion completion)
{
    if (completion)
        completion(LinkError{QStringLiteral("ATEM"), -1, textCommandsRefused()});
}

void ATEMConnection::sendWithResponse(const QString &, ReplyCompletion completion)
{
    if (completion)
        completion(LinkReply{QString(), LinkError{QStringLiteral("ATEM"), -1, textCommandsRefused()}});
}

void ATEMConnection::setProgramInput(qint64 mixEffect, qint64 source)
{
    sendIfConnected("CPgI", mixEffect, sourcePayload(quint8(mixEffect), 0, source));
}

void ATEMConnection::setPreviewInput(qint64 mixEffect, qint64 source)
{
    sendIfConnected("CPvI", mixEffect, sourcePayload(quint8(mixEffect), 0, source));
}

void ATEMConnection::setAuxSource(qint64 auxOutput, qint64 source)
{
    sendIfConnected("CAuS", auxOutput, sourcePayload(1, quint8(auxOutput), source));
}

void ATEMConnection::cut(qint64 mixEffect)
{
    sendIfConnected("DCut", mixEffect, sourcePayload(quint8(mixEffect), 0, 0));
}

void ATEMConnection::autoTransition(qint64 mixEffect)
{
    sendIfConnected("DAut", mixEffect, sourcePayload(quint8(mixEffect), 0, 0));
}

void ATEMConnection::openSocket()
{
    closeSocket();
    m_socketReady = false;
    m_receiveErrorReported = false;
    m_socket = new QUdpSocket(this);
    // A failed bind is reported below, once; the socket's handlers come after it.
    if (!m_localInterface.isEmpty()) {
        const QHostAddress local(m_localInterface);
        if (local.isNull()) {
            failSocket(QStringLiteral("UDP mislukt: Invalid local address: ") + m_localInterface);
            return;
        }
        if (!m_socket->bind(local, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            failSocket(QStringLiteral("UDP mislukt: ") + m_socket->errorString());
            return;
        }
    }
    QObject::connect(m_socket, &QAbstractSocket::stateChanged, this, &ATEMConnection::onSocketStateChanged);
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, &ATEMConnection::onSocketError);
    QObject::connect(m_socket, &QIODevice::readyRead, this, &ATEMConnection::onReadyRead);
    const QHostAddress literal(m_host);
    if (!literal.isNull()) {
        connectSocket(literal);
        return;
    }
    // Resolved here rather than by the socket: a name with IPv6 and IPv4 addresses must reach the switcher
    // over IPv4, where it listens, and a UDP socket would take the first address without a word.
    m_lookupID = QHostInfo::lookupHost(m_host, this, [this](const QHostInfo &info) {
        m_lookupID = -1;
        if (!m_socket)
            return;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            failSocket(QStringLiteral("UDP mislukt: ") + (info.error() != QHostInfo::NoError
                                                              ? info.errorString()
                                                              : QStringLiteral("Host not found")));
            return;
        }
        QHostAddress chosen = info.addresses().first();
        for (const QHostAddress &address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                chosen = address;
                break;
            }
        }
        connectSocket(chosen);
    });
}

void ATEMConnection::connectSocket(const QHostAddress &address)
{
    const QHostAddress local = m_socket->localAddress();
    if (!m_localInterface.isEmpty() && local.protocol() != address.protocol()) {
        failSocket(QStringLiteral("UDP mislukt: %1 cannot be reached from %2")
                       .arg(address.toString(), local.toString()));
        return;
    }
    // Connected to the switcher's address: the kernel then drops datagrams from any other sender.
    m_socket->connectToHost(address, quint16(m_port));
}

void ATEMConnection::failSocket(const QString &text)
{
    reportError(text);
    reportState(false);
    closeSocket();
    scheduleReopen(reopenAfterFailureMs);
}

void ATEMConnection::closeSocket()
{
    if (m_lookupID >= 0) {
        QHostInfo::abortHostLookup(m_lookupID);
        m_lookupID = -1;
    }
    if (!m_socket)
        return;
    QUdpSocket *socket = m_socket;
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    // We may be inside one of its signals.
    socket->deleteLater();
}

void ATEMConnection::scheduleReopen(int delayMs)
{
    if (!m_reopenTimer.isActive())
        m_reopenTimer.start(scaledMs(delayMs));
}

void ATEMConnection::onSocketStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::ConnectedState) {
        m_socketReady = true;
        reportError(QStringLiteral("Verbinden met ATEM ") + m_host + QStringLiteral("..."));
        sendHello();
        return;
    }
    // Qt can give up a UDP connect without an error signal (an IPv4 socket towards an IPv6 address).
    if (state == QAbstractSocket::UnconnectedState && !m_socketReady && m_socket)
        failSocket(QStringLiteral("UDP mislukt: ") + m_socket->errorString());
}

void ATEMConnection::onSocketError(QAbstractSocket::SocketError error)
{
    // Nothing more to read: the end of a read pass, no error.
    if (!m_socket || error == QAbstractSocket::TemporaryError)
        return;
    const QString reason = m_socket->errorString();
    if (!m_socketReady) {
        // No route yet: the network may still come up, which the next attempt finds.
        failSocket(error == QAbstractSocket::NetworkError
                       ? QStringLiteral("Wachten op netwerk... (") + reason + QStringLiteral(")")
                       : QStringLiteral("UDP mislukt: ") + reason);
        return;
    }
    // Mostly the switcher's port closed (ICMP port unreachable), once for every datagram sent to it. The
    // socket stays: the keep-alive and the hellos go on over it, and a switcher that comes back answers
    // the next hello.
    if (m_receiveErrorReported)
        return;
    m_receiveErrorReported = true;
    const QString text = QStringLiteral("ATEM receive error: ") + reason;
    logLine(text);
    reportError(text);
}

void ATEMConnection::onReadyRead()
{
    // Read until the socket says there is nothing more, or a batch is done. A pending socket error is taken
    // by this read (and reported through errorOccurred); Qt's peek for pending datagrams would swallow it
    // instead and leave the read notifier off for good, with every later datagram left unread.
    QByteArray data(maxPacketBytes + 1, Qt::Uninitialized);
    for (int handled = 0; m_socket && handled < maxDatagramsPerTurn; ++handled) {
        // Nothing more, or an error: either way the read has turned the notifier on again, and it fires
        // for whatever arrives next. After a full batch it fires again on the next turn of the event loop
        // for what is left, so that a switcher that floods us leaves the window time to paint.
        const qint64 size = m_socket->readDatagram(data.data(), data.size());
        if (size < 0)
            return;
        // Too short for a header: not contact.
        if (size < headerBytes)
            continue;
        m_lastReceiveMs = nowMs();
        m_receiveErrorReported = false;
        handlePacket(data.first(size));
    }
}

void ATEMConnection::sendHello()
{
    m_handshakeState = ATEMHandshakeState::sentHello;
    m_lastReceiveMs = nowMs();
    m_handshakeRetries = 0;
    write(helloPacket());
    startHandshakeTimer();
    startTimeoutTimer();
    logLine(QStringLiteral("ATEM: Sent hello to %1:%2").arg(m_host).arg(m_port));
}

void ATEMConnection::startHandshakeTimer()
{
    m_handshakeTimer.start(scaledMs(helloRetryMs));
}

void ATEMConnection::handshakeTick()
{
    if (m_handshakeState != ATEMHandshakeState::sentHello) {
        m_handshakeTimer.stop();
        return;
    }
    ++m_handshakeRetries;
    if (m_handshakeRetries < maxHelloAttempts) {
        logLine(QStringLiteral("ATEM: Retry hello %1/%2").arg(m_handshakeRetries).arg(maxHelloAttempts));
        write(helloPacket());
        return;
    }
    m_handshakeTimer.stop();
    reportError(QStringLiteral("ATEM reageert niet op %1:%2 (na %3 pogingen)")
                    .arg(m_host)
                    .arg(m_port)
                    .arg(maxHelloAttempts));
    reportState(false);
}

void ATEMConnection::handlePacket(const QByteArray &packet)
{
    const quint8 flags = quint8(packet[0]);
    const quint16 session = readU16(packet, 2);

    if ((flags & flagHello) && m_handshakeState == ATEMHandshakeState::sentHello) {
        m_sessionID = session;
        m_handshakeTimer.stop();
        if (packet.size() > 12) {
            const quint8 result = quint8(packet[12]);
            if (result == resultReconnect) {
                logLine(QStringLiteral("ATEM: Reconnect requested"));
            } else if (result == resultNoRoom) {
                reportError(QStringLiteral("ATEM is vol (max clients bereikt)"));
                reportState(false);
                return;
            }
        }
        QByteArray answer = header(flagAck, headerBytes, m_sessionID);
        answer[9] = 0x03;
        write(answer);
        logLine(QStringLiteral("ATEM: Handshake complete, session=0x") +
                QString::number(m_sessionID, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        return;
    }

    if (session != 0 && session != m_sessionID)
        m_sessionID = session;
    const int length = ((flags & 0x07) << 8) | quint8(packet[1]);
    if (flags & flagReliable) {
        m_lastReceivedRemoteID = readU16(packet, 10);
        sendAck(m_lastReceivedRemoteID);
    }
    if (length > headerBytes && packet.size() >= length)
        parseCommands(packet, length);
    if (m_handshakeState != ATEMHandshakeState::connected) {
        m_handshakeState = ATEMHandshakeState::connected;
        reportError(std::nullopt);
        reportState(true);
        startKeepAlive();
        logLine(QStringLiteral("ATEM: Connected to ") + m_host);
    }
}

void ATEMConnection::sendAck(quint16 packetID)
{
    QByteArray ack = header(flagAck, headerBytes, m_sessionID);
    writeU16(ack, 4, packetID);
    write(ack);
}

void ATEMConnection::sendCommand(const char (&name)[5], const QByteArray &payload)
{
    // Ids run 1 to 65535: the switcher reads 0 as "none".
    ++m_localPacketID;
    if (m_localPacketID == 0)
        m_localPacketID = 1;
    const int blockLength = blockHeadBytes + int(payload.size());
    QByteArray packet = header(flagReliable, headerBytes + blockLength, m_sessionID);
    writeU16(packet, 10, m_localPacketID);
    QByteArray block(blockHeadBytes, '\0');
    writeU16(block, 0, quint16(blockLength));
    for (int i = 0; i < 4; ++i)
        block[4 + i] = name[i];
    write(packet + block + payload);
}

void ATEMConnection::sendIfConnected(const char (&name)[5], qint64 index, const QByteArray &payload)
{
    if (!validIndex(index)) {
        logLine(QStringLiteral("ATEM: %1 not sent: index %2 is outside 0-255")
                    .arg(QLatin1String(name))
                    .arg(index));
        return;
    }
    if (m_handshakeState != ATEMHandshakeState::connected) {
        logLine(QStringLiteral("ATEM: %1 not sent: not connected").arg(QLatin1String(name)));
        return;
    }
    sendCommand(name, payload);
}

void ATEMConnection::parseCommands(const QByteArray &packet, int end)
{
    qsizetype offset = headerBytes;
    while (offset + blockHeadBytes <= end && offset + blockHeadBytes <= packet.size()) {
        const int blockLength = readU16(packet, offset);
        if (blockLength < blockHeadBytes)
            return;
        if (offset + blockLength > packet.size())
            return;
        QByteArray name = packet.mid(offset + 4, 4);
        for (const char c : name) {
            if (quint8(c) > 0x7f) {
                name.clear();
                break;
            }
        }
        if (blockLength > blockHeadBytes)
            handleCommand(name, packet.mid(offset + blockHeadBytes, blockLength - blockHeadBytes));
        offset += blockLength;
    }
}

void ATEMConnection::handleCommand(const QByteArray &name, const QByteArray &payload)
{
    if (payload.size() < 4)
        return;
    QHash<int, int> *map = nullptr;
    if (name == "PrgI")
        map = &m_programInput;
    else if (name == "PrvI")
        map = &m_previewInput;
    else if (name == "AuxS")
        map = &m_auxSource;
    if (map)
        map->insert(quint8(payload[0]), readU16(payload, 2));
}

void ATEMConnection::startKeepAlive()
{
    m_keepAliveTimer.start(scaledMs(keepAliveMs));
}

void ATEMConnection::keepAliveTick()
{
    sendAck(m_lastReceivedRemoteID);
    if (nowMs() - m_lastReceiveMs <= scaledMs(silenceLimitMs))
        return;
    logLine(QStringLiteral("ATEM: Connection lost (timeout)"));
    reportError(QStringLiteral("ATEM verbinding verloren"));
    reportState(false);
    m_handshakeState = ATEMHandshakeState::idle;
    m_keepAliveTimer.stop();
    sendHello();
}

void ATEMConnection::startTimeoutTimer()
{
    m_timeoutTimer.start(scaledMs(timeoutFirstCheckMs));
}

void ATEMConnection::timeoutTick()
{
    if (m_timeoutTimer.interval() != scaledMs(timeoutCheckMs))
        m_timeoutTimer.setInterval(scaledMs(timeoutCheckMs));
    if (m_handshakeState == ATEMHandshakeState::connected)
        return;
    // The tick is due exactly when 12 s have passed, and milliseconds are whole: "at least", so that the
    // first tick counts and not the one 10 s later.
    if (nowMs() - m_lastReceiveMs < scaledMs(timeoutFirstCheckMs))
        return;
    m_timeoutTimer.stop();
    reportError(QStringLiteral("ATEM time-out: geen antwoord van %1:%2").arg(m_host).arg(m_port));
    reportState(false);
    // Not the end of the link: a switcher that is switched on again later is found by a fresh socket (the
    // name resolved anew) and a fresh handshake.
    m_handshakeTimer.stop();
    m_handshakeState = ATEMHandshakeState::idle;
    scheduleReopen(0);
}

void ATEMConnection::write(const QByteArray &datagram)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    errno = 0;
    const qint64 written = m_socket->write(datagram);
    if (written == datagram.size())
        return;
    // Qt leaves a refused datagram (the switcher's port closed) without an error string; errno has it.
    const int cause = errno;
    const QString kind = QStringLiteral("ATEM send error");
    m_sendErrorLog.log(
        kind + QStringLiteral(": ") + (cause != 0 ? qt_error_string(cause) : m_socket->errorString()), kind);
}

qint64 ATEMConnection::nowMs() const
{
    return m_testClock ? m_testClock() : m_monotonic.elapsed();
}

void ATEMConnection::reportError(const std::optional<QString> &text)
{
    if (onError)
        onError(text);
}

void ATEMConnection::reportState(bool up)
{
    if (onStateChanged)
        onStateChanged(up);
}
