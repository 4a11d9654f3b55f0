// A WebSocket server on 127.0.0.1 that records the messages it receives and answers with scripted replies.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketProtocol>
#include <QWebSocketServer>
#include <functional>

class LoopbackWebSocketPeer : public QObject {
    Q_OBJECT
public:
    enum class Pings {
        answered,
        // The peer completes the opening handshake by hand and then reads nothing: no pong, no reply,
        // no close answer, nothing recorded. The connection stays open.
        ignored,
    };
    // Text messages to send back for one received text message (given as received, line end included).
    using Responder = std::function<QStringList(const QString &message)>;

    // Listens at once on an ephemeral port.
    explicit LoopbackWebSocketPeer(Pings pings = Pings::answered, QObject *parent = nullptr);
    ~LoopbackWebSocketPeer() override;

    quint16 port() const { return m_port; }
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // How long the peer holds back the answer to the opening handshake of each next connection, in order
    // of arrival (negative: never answered); connections beyond the list are answered at once.
    void setHandshakeDelaysMs(const QList<int> &delaysMs) { m_handshakeDelaysMs = delaysMs; }
    // Answers each text message that starts with a key by that key's messages (longest key wins).
    void setReplies(const QList<QPair<QString, QStringList>> &replies);
    // The largest frame the peer sends; a longer message goes out in several frames.
    void setOutgoingFrameSize(quint64 bytes);
    // Writes to every open connection now.
    void sendToAll(const QString &text);
    void sendBinaryToAll(const QByteArray &bytes);
    void closeConnections(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);

    // Received messages across connections, in arrival order.
    QStringList messages() const { return m_messages; }
    QList<QByteArray> binaryMessages() const { return m_binaryMessages; }
    // Connections whose opening handshake completed.
    int connectionCount() const { return m_connectionCount; }
    // TCP connections accepted, whether or not their handshake was answered.
    int acceptedCount() const { return m_acceptedCount; }
    int openConnectionCount() const;
    // The close code of every connection that has ended, as this side saw it.
    QList<QWebSocketProtocol::CloseCode> closeCodes() const { return m_closeCodes; }

    // Spin the event loop until the condition holds or the time runs out.
    bool waitForMessages(int count, int timeoutMs = 5000) const;
    bool waitForConnections(int count, int timeoutMs = 5000) const;
    bool waitForCloseCodes(int count, int timeoutMs = 5000) const;

private:
    void onNewConnection();
    void onNewRawConnection();
    void onNewHeldConnection();

    Pings m_pings = Pings::answered;
    QWebSocketServer m_server;
    QTcpServer m_rawServer;
    quint16 m_port = 0;
    Responder m_responder;
    QList<QWebSocket *> m_sockets;
    QList<QTcpSocket *> m_rawSockets;
    QStringList m_messages;
    QList<QByteArray> m_binaryMessages;
    QList<QWebSocketProtocol::CloseCode> m_closeCodes;
    int m_connectionCount = 0;
    int m_acceptedCount = 0;
    QList<int> m_handshakeDelaysMs;
    quint64 m_outgoingFrameSize = 0;
};
