// The link to one Blackmagic ATEM switcher over its UDP control protocol: handshake, acknowledgements,
// keep-alive, five switching commands and a mirror of the program, preview and aux sources.
#pragma once

#include "ServerConnection.h"
#include "model/RateLimitedLog.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUdpSocket>
#include <functional>

enum class ATEMHandshakeState { idle, sentHello, connected };

// Display names of the switcher's source numbers, as the web status shows them.
const QHash<int, QString> &atemSourceNames();

// Lives on the GUI thread like the rest of the hub: the socket and the timers run in its event loop, so the
// source maps are read and written on that one thread. Callbacks are called synchronously from the link's
// own handlers (and from connect and disconnect).
class ATEMConnection : public ServerConnection {
    Q_OBJECT
public:
    // port: the switcher's UDP port; outside 1-65535 connect() reports it and opens nothing.
    // localInterface: local IPv4 address to send from; empty for any.
    ATEMConnection(const QString &host, qint64 port, const QString &localInterface,
                   QObject *parent = nullptr);
    ~ATEMConnection() override;

    const QString &host() const { return m_host; }
    qint64 port() const { return m_port; }
    const QString &localInterface() const { return m_localInterface; }
    ATEMHandshakeState handshakeState() const { return m_handshakeState; }
    quint16 sessionID() const { return m_sessionID; }
    quint16 localPacketID() const { return m_localPacketID; }
    quint16 lastReceivedRemoteID() const { return m_lastReceivedRemoteID; }
    // Source number by mix-effect index (program, preview) or by aux output index.
    const QHash<int, int> &programInput() const { return m_programInput; }
    const QHash<int, int> &previewInput() const { return m_previewInput; }
    const QHash<int, int> &auxSource() const { return m_auxSource; }
    // Present from connect() until disconnect(), replaced when the link reopens it.
    QUdpSocket *socket() const { return m_socket; }

    void connect() override;
    void disconnect() override;
    // The switcher takes no text: these complete at once with the ATEM error and send nothing.
    void send(const QString &text, SendCompletion completion) override;
    void sendData(const QByteArray &bytes, SendCompletion completion) override;
    void sendWithResponse(const QString &text, ReplyCompletion completion) override;

    // Sent only while connected; a request made before the handshake completes is dropped, not kept.
    void setProgramInput(qint64 mixEffect, qint64 source);
    void setPreviewInput(qint64 mixEffect, qint64 source);
    void setAuxSource(qint64 auxOutput, qint64 source);
    void cut(qint64 mixEffect);
    void autoTransition(qint64 mixEffect);

    static constexpr int helloRetryMs = 1000;
    static constexpr int maxHelloAttempts = 5;
    static constexpr int keepAliveMs = 1200;
    static constexpr int silenceLimitMs = 10000;
    static constexpr int timeoutFirstCheckMs = 12000;
    static constexpr int timeoutCheckMs = 10000;
    // A failed socket (host not found, bind refused) is reopened after this long, so that a name that
    // resolves again or a network that comes back needs no operator.
    static constexpr int reopenAfterFailureMs = 10000;
    static constexpr quint16 defaultPort = 9910;
    // Datagrams read and answered in one turn of the event loop; the rest wait for the next turn.
    static constexpr int maxDatagramsPerTurn = 64;

    // Monotonic milliseconds for the silence checks; a test stands its own clock in.
    using Clock = std::function<qint64()>;
    void setClockForTesting(Clock clock) { m_testClock = std::move(clock); }

    static const QByteArray &helloPacket();
    static const QString &textCommandsRefused();

private:
    // Makes the socket anew and starts it towards the switcher; the hello goes out once it is ready.
    void openSocket();
    void connectSocket(const QHostAddress &address);
    // The socket could not be opened: reported with the text, and tried again later.
    void failSocket(const QString &text);
    void closeSocket();
    void scheduleReopen(int delayMs);
    void onSocketStateChanged(QAbstractSocket::SocketState state);
    void onSocketError(QAbstractSocket::SocketError error);
    void onReadyRead();
    void sendHello();
    void startHandshakeTimer();
    void handshakeTick();
    void handlePacket(const QByteArray &packet);
    void sendAck(quint16 packetID);
    void sendCommand(const char (&name)[5], const QByteArray &payload);
    void sendIfConnected(const char (&name)[5], qint64 index, const QByteArray &payload);
    void parseCommands(const QByteArray &packet, int end);
    void handleCommand(const QByteArray &name, const QByteArray &payload);
    void startKeepAlive();
    void keepAliveTick();
    void startTimeoutTimer();
    void timeoutTick();
    void write(const QByteArray &datagram);
    qint64 nowMs() const;
    void reportError(const std::optional<QString> &text);
    void reportState(bool up);

    QString m_host;
    qint64 m_port = defaultPort;
    QString m_localInterface;
    QPointer<QUdpSocket> m_socket;
    // The current socket has reached the switcher's address (errors after that are receive errors).
    bool m_socketReady = false;
    // The host name lookup under way for the socket, or -1.
    int m_lookupID = -1;
    quint16 m_sessionID = 0;
    quint16 m_localPacketID = 0;
    quint16 m_lastReceivedRemoteID = 0;
    ATEMHandshakeState m_handshakeState = ATEMHandshakeState::idle;
    // Counted per handshake, so that a handshake after a lost connection gets its full set of attempts.
    int m_handshakeRetries = 0;
    QTimer m_handshakeTimer;
    QTimer m_keepAliveTimer;
    QTimer m_timeoutTimer;
    QTimer m_reopenTimer;
    QElapsedTimer m_monotonic;
    Clock m_testClock;
    // When the last packet arrived, or the last hello was sent (nowMs()).
    qint64 m_lastReceiveMs = 0;
    // A closed switcher port answers every datagram with an error; it is reported once until a packet
    // arrives again.
    bool m_receiveErrorReported = false;
    // Every acknowledgement can fail alike while the switcher floods us.
    RateLimitedLog m_sendErrorLog;
    QHash<int, int> m_programInput;
    QHash<int, int> m_previewInput;
    QHash<int, int> m_auxSource;
};
