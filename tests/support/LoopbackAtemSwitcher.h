// A fake ATEM switcher on a UDP port of 127.0.0.1: answers the hello, sends reliable state packets, records
// every datagram (acknowledgements included) and can fall silent.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <functional>

class LoopbackAtemSwitcher : public QObject {
    Q_OBJECT
public:
    // Binds at once to an ephemeral port.
    explicit LoopbackAtemSwitcher(QObject *parent = nullptr);
    ~LoopbackAtemSwitcher() override;

    quint16 port() const { return m_port; }

    // Byte 12 of the hello reply (2 accepted, 3 no room, 4 reconnect); no value: a 12-byte reply.
    void setHelloResult(std::optional<quint8> result) { m_helloResult = result; }
    // The session id the state packets carry after the handshake, as a real switcher hands out.
    void setSessionID(quint16 session) { m_sessionID = session; }
    // Command blocks sent as one reliable packet once the client answers the hello.
    void setInitialState(const QList<QByteArray> &blocks) { m_initialState = blocks; }
    // Off: after the hello answer nothing follows until the test sends it.
    void setSendsStateAfterHello(bool sends) { m_sendsStateAfterHello = sends; }
    // The id of the next reliable packet.
    void setNextPacketID(quint16 id) { m_nextPacketID = id; }
    // Silent: nothing received is answered and nothing is sent (the switcher is off).
    void setSilent(bool silent);
    // A reliable packet with no blocks this often while a client is known; 0 = off.
    void setHeartbeatMs(int ms);
    // The switcher goes away: its port is closed, so that what the client sends there brings back ICMP
    // "port unreachable".
    void close();
    // It comes back on the same port, fresh from a restart: it knows no client until one says hello.
    bool reopen();

    // A reliable packet to the client with the given blocks; returns its packet id.
    quint16 sendReliable(const QList<QByteArray> &blocks);
    // Any bytes to the client.
    void sendRaw(const QByteArray &bytes);

    // Everything received, in order.
    const QList<QByteArray> &received() const { return m_received; }
    QList<QByteArray> receivedHellos() const;
    // Acknowledged packet ids (bytes 4-5 of the acknowledgements received), in order.
    QList<quint16> acknowledgedIDs() const;
    QList<QByteArray> receivedCommands() const;
    bool hasClient() const { return m_clientPort != 0; }
    quint16 clientPort() const { return m_clientPort; }
    void clearReceived() { m_received.clear(); }

    bool waitForReceived(const std::function<bool(const QList<QByteArray> &)> &condition,
                         int timeoutMs = 5000) const;

    // One command block: u16 length, two ignored bytes (ff ff, as real switchers may send), name, payload.
    static QByteArray block(const char (&name)[5], const QByteArray &payload);
    // A "PrgI"/"PrvI"/"AuxS" block: index, one ignored byte, source number ("PrvI" padded to 8 bytes).
    static QByteArray sourceBlock(const char (&name)[5], quint8 index, quint16 source);

private:
    void onReadyRead();
    QByteArray packet(quint8 flags, quint16 session, quint16 packetID, const QByteArray &body) const;

    QUdpSocket m_socket;
    quint16 m_port = 0;
    QTimer m_heartbeat;
    QList<QByteArray> m_received;
    QHostAddress m_clientAddress;
    quint16 m_clientPort = 0;
    std::optional<quint8> m_helloResult = quint8(2);
    quint16 m_sessionID = 0x8001;
    quint16 m_nextPacketID = 1;
    QList<QByteArray> m_initialState;
    bool m_silent = false;
    bool m_sendsStateAfterHello = true;
    bool m_awaitingHelloAnswer = false;
    bool m_restarted = false;
};
