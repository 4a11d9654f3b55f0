/*
 * Plays a switcher's side of a UDP session on loopback. onReadyRead records each datagram and
 * answers a hello with a reply carrying the client's session id; once an acknowledgement answers
 * that reply, it restarts packet ids at 1 and sends the initial state as one reliable packet. The
 * client's address is learnt from whatever it sends, except after reopen, when only a hello makes
 * it known again. sendReliable and the heartbeat build 12-byte headers through packet and send
 * them through sendRaw, which sends nothing until a client is known and the socket is bound. The
 * received accessors filter the one recorded list by header flags and size.
 */
#include "LoopbackAtemSwitcher.h"

#include <QNetworkDatagram>
#include <QTest>

namespace {

// Big-endian: bytes 0x12 0x34 at offset give 0x1234; callers check the size first, so offset + 1
// lies inside bytes.
quint16 readU16(const QByteArray &bytes, qsizetype offset)
{
    return quint16((quint8(bytes[offset]) << 8) | quint8(bytes[offset + 1]));
}

} // namespace

LoopbackAtemSwitcher::LoopbackAtemSwitcher(QObject *parent) : QObject(parent)
{
    // Port 0 lets the system pick a free port; m_port keeps it so that reopen can bind the same
    // one again.
    m_socket.bind(QHostAddress::LocalHost, 0);
    m_port = m_socket.localPort();
    QObject::connect(&m_socket, &QIODevice::readyRead, this, &LoopbackAtemSwitcher::onReadyRead);
    QObject::connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        // Held back while silent and while the hello reply is unanswered; each beat also uses up
        // one packet id through sendReliable.
        if (hasClient() && !m_silent && !m_awaitingHelloAnswer)
            sendReliable({});
    });
}

LoopbackAtemSwitcher::~LoopbackAtemSwitcher() = default;

void LoopbackAtemSwitcher::setSilent(bool silent)
{
    m_silent = silent;
}

void LoopbackAtemSwitcher::close()
{
    m_socket.close();
}

bool LoopbackAtemSwitcher::reopen()
{
    // Forgetting the client stops sendRaw and the heartbeat until onReadyRead learns a client
    // again; m_restarted keeps ordinary packets from the old client from doing that.
    m_clientPort = 0;
    m_awaitingHelloAnswer = false;
    m_restarted = true;
    // Binding fails when the port was taken meanwhile, and the result reports it.
    return m_socket.bind(QHostAddress::LocalHost, m_port);
}

void LoopbackAtemSwitcher::setHeartbeatMs(int ms)
{
    // A zero or negative interval stops the heartbeat instead of starting a timer that would fire
    // on every pass of the event loop.
    if (ms <= 0) {
        m_heartbeat.stop();
        return;
    }
    m_heartbeat.start(ms);
}

quint16 LoopbackAtemSwitcher::sendReliable(const QList<QByteArray> &blocks)
{
    // Post-increment: this packet carries the current id, and after 0xffff the next one wraps to
    // 0.
    const quint16 id = m_nextPacketID++;
    // Blocks are joined with no separator, as each block carries its own length.
    sendRaw(packet(0x08, m_sessionID, id, blocks.join()));
    return id;
}

void LoopbackAtemSwitcher::sendRaw(const QByteArray &bytes)
{
    // A closed socket would bind anew to some other port to send.
    if (hasClient() && m_socket.state() == QAbstractSocket::BoundState)
        m_socket.writeDatagram(bytes, m_clientAddress, m_clientPort);
}

QList<QByteArray> LoopbackAtemSwitcher::receivedHellos() const
{
    QList<QByteArray> hellos;
    for (const QByteArray &datagram : m_received) {
        // Any datagram of at least header size with flag 0x10 counts, whatever else it carries.
        if (datagram.size() >= 12 && (quint8(datagram[0]) & 0x10))
            hellos.append(datagram);
    }
    return hellos;
}

QList<quint16> LoopbackAtemSwitcher::acknowledgedIDs() const
{
    QList<quint16> ids;
    for (const QByteArray &datagram : m_received) {
        // Only bare 12-byte headers whose first byte is exactly 0x80 count, and those with 0x03 in
        // byte 9 are left out.
        if (datagram.size() == 12 && quint8(datagram[0]) == 0x80 && quint8(datagram[9]) != 0x03)
            ids.append(readU16(datagram, 4));
    }
    return ids;
}

QList<QByteArray> LoopbackAtemSwitcher::receivedCommands() const
{
    QList<QByteArray> commands;
    for (const QByteArray &datagram : m_received) {
        // A reliable packet with bytes past the header; a bare reliable packet with no blocks,
        // such as a heartbeat, is not counted.
        if (datagram.size() > 12 && (quint8(datagram[0]) & 0x08))
            commands.append(datagram);
    }
    return commands;
}

bool LoopbackAtemSwitcher::waitForReceived(const std::function<bool(const QList<QByteArray> &)> &condition,
                                           int timeoutMs) const
{
    // The condition sees m_received as it grows, since qWaitFor runs the event loop and
    // onReadyRead keeps appending during the wait.
    return QTest::qWaitFor([&] { return condition(m_received); }, timeoutMs);
}

QByteArray LoopbackAtemSwitcher::block(const char (&name)[5], const QByteArray &payload)
{
    // The length counts the 8-byte block header too: a 4-byte payload gives 12, sent as 00 0c.
    const int length = 8 + int(payload.size());
    QByteArray bytes;
    bytes.append(char(length >> 8)).append(char(length & 0xff)).append("\xff\xff", 2).append(name, 4);
    return bytes + payload;
}

QByteArray LoopbackAtemSwitcher::sourceBlock(const char (&name)[5], quint8 index, quint16 source)
{
    QByteArray payload;
    // Index 1 with source 3 gives 01 5a 00 03, the source big-endian.
    payload.append(char(index)).append(char(0x5a)).append(char(source >> 8)).append(char(source & 0xff));
    // A real switcher's preview block also says whether the source is in the transition, and pads to 8.
    if (QByteArray(name, 4) == "PrvI")
        payload.append(QByteArray(4, '\0'));
    return block(name, payload);
}

void LoopbackAtemSwitcher::onReadyRead()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        // A silent switcher drains the socket but records nothing and learns no client.
        if (m_silent)
            continue;
        const QByteArray data = datagram.data();
        m_received.append(data);
        const bool hello = data.size() >= 12 && (quint8(data[0]) & 0x10);
        // After a restart only a hello makes a client known again.
        if (hello)
            m_restarted = false;
        // The client's address follows the latest sender, so a client that moved to a new port is
        // answered there.
        if (!m_restarted) {
            m_clientAddress = datagram.senderAddress();
            m_clientPort = quint16(datagram.senderPort());
        }
        // Shorter datagrams are recorded and may set the client, but are not parsed.
        if (data.size() < 12)
            continue;
        const quint8 flags = quint8(data[0]);
        if (flags & 0x10) {
            // The hello reply carries the client's own session id; the switcher's comes with the state.
            QByteArray body;
            // With a result set, 8 bytes follow the header with the result first; without one the
            // reply is the bare header.
            if (m_helloResult)
                body = QByteArray(1, char(*m_helloResult)) + QByteArray(7, '\0');
            // The reply echoes the client's session id from bytes 2-3 and carries packet id 0.
            sendRaw(packet(0x10, readU16(data, 2), 0, body));
            // Result 3 expects no acknowledgement; with no result, or any other value, the next
            // bare acknowledgement completes the handshake.
            m_awaitingHelloAnswer = !m_helloResult || *m_helloResult != 3;
            continue;
        }
        // Any acknowledgement answers the hello, as on a real switcher (clients differ in bytes 8-9).
        if (m_awaitingHelloAnswer && (flags & 0x80) && data.size() == 12) {
            m_awaitingHelloAnswer = false;
            // Ids restart at 1 for the state packet, whatever an earlier session or
            // setNextPacketID left.
            m_nextPacketID = 1;
            if (m_sendsStateAfterHello)
                sendReliable(m_initialState);
        }
    }
}

QByteArray LoopbackAtemSwitcher::packet(quint8 flags, quint16 session, quint16 packetID,
                                        const QByteArray &body) const
{
    const int length = 12 + int(body.size());
    QByteArray bytes(12, '\0');
    // The length fills 11 bits: its top 3 share byte 0 with the flags and the rest go in byte 1,
    // so a 20-byte packet gives byte 1 = 0x14. Bytes 4-9 stay zero.
    bytes[0] = char(flags | ((length >> 8) & 0x07));
    bytes[1] = char(length & 0xff);
    bytes[2] = char(session >> 8);
    bytes[3] = char(session & 0xff);
    bytes[10] = char(packetID >> 8);
    bytes[11] = char(packetID & 0xff);
    return bytes + body;
}
