// The MOS 2.8.3 link to one Autoscript WinPlus-IP prompter: cue scripts go out as stories of a running order.
#pragma once

#include "model/Cue.h"
#include "model/RateLimitedLog.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <optional>

class QTcpServer;
class QTcpSocket;

// The two TCP ports of a MOS link: the prompter connects to our lower port, we connect to its upper port.
enum class MosPort { lower, upper };

// Plays the newsroom side: listens on the lower port for the prompter and connects itself to the prompter's
// upper port, which it keeps reconnecting while started. Lives on the GUI thread with its sockets.
class AutoscriptClient : public QObject {
    Q_OBJECT
public:
    explicit AutoscriptClient(QObject *parent = nullptr);
    ~AutoscriptClient() override;

    // The lower port holds a connection, or the upper connection is up.
    bool isConnected() const { return m_isConnected; }
    const std::optional<QString> &connectionError() const { return m_connectionError; }
    const std::optional<QString> &lastSentCueTitle() const { return m_lastSentCueTitle; }
    // Dutch, for the device settings editor.
    const QString &statusMessage() const { return m_statusMessage; }

    const QString &host() const { return m_host; }
    quint16 lowerPort() const { return m_lowerPort; }
    quint16 upperPort() const { return m_upperPort; }
    const QString &networkInterface() const { return m_networkInterface; }
    const QString &mosID() const { return m_mosID; }
    const QString &ncsID() const { return m_ncsID; }
    const QString &runningOrderID() const { return m_runningOrderID; }
    qint64 messageCounter() const { return m_messageCounter; }
    // The repeating heartbeat timer, or nullptr when none runs.
    QTimer *heartbeatTimer() const { return m_heartbeatTimer; }

    // Restarts the link on these settings. A lower port of 65535 leaves no upper port: nothing starts.
    void start(const QString &host, quint16 lowerPort, const QString &networkInterface);
    // Closes both ports and the listener; the heartbeat timer is the owner's to invalidate.
    void stop();
    void startHeartbeatTimer();
    // Stops and releases the heartbeat timer.
    void invalidateHeartbeatTimer();
    // The cue's prompter script as a story at position + 1 of the running order, then a TAKE of it. With
    // neither port connected nothing goes out, and the status says so.
    void sendCue(const Cue &cue, qint64 position);

    static constexpr quint16 defaultLowerPort = 10540;
    static constexpr int heartbeatIntervalMs = 10000;
    // A heartbeat that arrives this long after one we sent on its connection is no longer its answer. A round
    // trip over the network, not one of the program's timers: tests do not shorten it.
    static constexpr int heartbeatAnswerWindowMs = 2000;
    static constexpr int reconnectDelayMs = 5000;
    // One read asks for at most this much, so that the bound below is checked often. It is also all that a
    // connection takes in per turn of the event loop: a prompter that floods us leaves the window time to
    // paint, and the rest waits in the network's own buffers.
    static constexpr qint64 readChunkBytes = 65536;
    // A message larger than this is no script a prompter shows: its sender is dropped.
    static constexpr qint64 maxReceiveBufferBytes = 1024 * 1024;
    // Lower-port connections whose peer is still being checked against the prompter host's addresses.
    static constexpr int maxConnectionsAwaitingLookup = 4;

signals:
    void isConnectedChanged(bool connected);
    void connectionErrorChanged();
    void lastSentCueTitleChanged();
    void statusMessageChanged(const QString &message);

private:
    void startListener();
    void connectUpper();
    void scheduleReconnect();
    void updateStatus();
    void processBuffer(MosPort port);
    void handleMessage(const QString &message, MosPort port);
    // One of our own, awaiting its answer. Without a connection: the same heartbeat on both ports, each only
    // if present.
    void sendHeartbeat(QTcpSocket *connection = nullptr);
    QString heartbeatMessage();
    void sendListMachInfo(MosPort port);
    void scriptNotSent(const QString &title);
    // False when the text did not go out.
    bool send(const QString &text, MosPort port);
    bool sendOnConnection(const QString &text, QTcpSocket *connection);
    void sendHeartbeatOn(const QString &text, QTcpSocket *connection);
    // Whether a heartbeat just received on connection answers one we sent there, which is then no longer
    // awaited.
    bool takeHeartbeatAnswer(QTcpSocket *connection);
    // Drops the awaited heartbeats whose round trip has passed, or whose connection has gone.
    void forgetUnansweredHeartbeats();
    QString nextMessageID();
    static QString timestamp();

    void handleNewConnection();
    void checkLowerPeer(QTcpSocket *connection);
    void admitLowerConnection(QTcpSocket *connection);
    void refuseLowerConnection(QTcpSocket *connection);
    void handleLowerError(QTcpSocket *connection, QAbstractSocket::SocketError error);
    void handleUpperConnected(QTcpSocket *connection);
    void handleUpperError(QTcpSocket *connection, QAbstractSocket::SocketError error);
    void handleUpperFailed(QTcpSocket *connection, const QString &error);
    void handleReceive(QTcpSocket *connection, MosPort port);
    void handleConnectionEnded(QTcpSocket *connection, MosPort port, bool complete,
                               const std::optional<QString> &error);
    void dropOversizedPeer(MosPort port);
    void handleReconnectTimer();
    // Notices of a released connection are not heard again.
    void releaseConnection(QTcpSocket *connection);
    // Releases the port's connection, if any, and drops what it left in the port's receive buffer: each
    // connection starts with an empty one.
    void forgetConnection(MosPort port);
    QTcpSocket *connectionFor(MosPort port) const;
    QByteArray &bufferFor(MosPort port);

    void setIsConnected(bool connected);
    void setConnectionError(const std::optional<QString> &error);
    void setStatusMessage(const QString &message);

    bool m_isConnected = false;
    std::optional<QString> m_connectionError;
    std::optional<QString> m_lastSentCueTitle;
    QString m_statusMessage;
    QPointer<QTcpServer> m_listener;
    QPointer<QTcpSocket> m_lowerConnection;
    QPointer<QTcpSocket> m_upperConnection;
    // Accepted on the lower port while the prompter host's name is being resolved.
    QList<QPointer<QTcpSocket>> m_connectionsAwaitingLookup;
    QString m_host = QStringLiteral("localhost");
    quint16 m_lowerPort = defaultLowerPort;
    quint16 m_upperPort = defaultLowerPort + 1;
    QString m_networkInterface;
    bool m_shouldReconnect = false;
    QTimer m_reconnectTimer;
    QString m_mosID = QStringLiteral("Brevantor");
    QString m_ncsID = QStringLiteral("Brevantor.NCS");
    QString m_runningOrderID;
    // What the port's current connection has sent that is not yet a whole message; it goes with the
    // connection.
    QByteArray m_lowerReceiveBuffer;
    QByteArray m_upperReceiveBuffer;
    qint64 m_messageCounter = 0;
    QPointer<QTimer> m_heartbeatTimer;
    // A prompter that answers every reqMachInfo with its machine info would otherwise keep the two sides
    // asking each other for ever: we ask once per upper connection.
    bool m_reqMachInfoSentOnUpper = false;
    // The heartbeats we started ourselves whose answer has not come yet, oldest first. A heartbeat that
    // arrives within one round trip after one of ours on its connection is that one's answer and is not
    // answered, or the two sides would keep answering each other; any other is the prompter's own and is
    // answered, so that a heartbeat of ours the prompter never answered cannot swallow the next one it
    // starts. Our answers await nothing: taking the prompter's next heartbeat for an answer to one would
    // leave that heartbeat unanswered.
    struct AwaitedHeartbeat {
        QPointer<QTcpSocket> connection;
        qint64 sentAtMs = 0;
    };
    QList<AwaitedHeartbeat> m_awaitedHeartbeats;
    QElapsedTimer m_clock;
    // The lines each received message causes: a prompter that floods us must not flood the log.
    RateLimitedLog m_peerLog;
};
