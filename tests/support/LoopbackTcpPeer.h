// A TCP peer on 127.0.0.1 that records every byte it receives and answers each line with scripted chunks.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class LoopbackTcpPeer : public QObject {
    Q_OBJECT
public:
    // Chunks to write back for one received line (without its CR LF); each chunk is written and
    // flushed on its own, chunkGapMs apart, so that the other side reads them separately.
    using Responder = std::function<QList<QByteArray>(const QString &line)>;

    // Listens at once on an ephemeral port (or the given one).
    explicit LoopbackTcpPeer(quint16 port = 0, QObject *parent = nullptr);
    ~LoopbackTcpPeer() override;

    quint16 port() const { return m_port; }
    bool isListening() const { return m_server.isListening(); }
    bool listen();
    // Stops accepting; open connections stay.
    void stopListening();
    void closeConnections();
    // Ends every open connection as a server that closes its side does: what was written reaches the other
    // side first (closeConnections drops it).
    void endConnections();

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Answers each line whose text starts with a key by that key's chunks (longest key wins).
    void setReplies(const QList<QPair<QString, QList<QByteArray>>> &replies);
    void setChunkGapMs(int ms) { m_chunkGapMs = ms; }
    // Writes to every open connection now.
    void sendToAll(const QByteArray &bytes);

    // Everything received, across connections, in arrival order.
    QByteArray received() const { return m_received; }
    // Received lines, split at CR LF (a final piece without it is left out).
    QStringList lines() const;
    int connectionCount() const { return m_connectionCount; }
    int openConnectionCount() const;
    QHostAddress lastPeerAddress() const { return m_lastPeerAddress; }

    // Spins the event loop until the condition holds or the time runs out.
    bool waitForLines(int count, int timeoutMs = 5000) const;
    bool waitForConnections(int count, int timeoutMs = 5000) const;
    bool waitForBytes(qsizetype count, int timeoutMs = 5000) const;
    // Until every byte the peer was given to write (scripted replies and sendToAll) has left it.
    bool waitForAllSent(int timeoutMs = 5000) const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void queueChunks(QTcpSocket *socket, const QList<QByteArray> &chunks);
    void pump(QTcpSocket *socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    Responder m_responder;
    int m_chunkGapMs = 10;
    QByteArray m_received;
    qint64 m_bytesToSend = 0;
    qint64 m_bytesSent = 0;
    QHash<QTcpSocket *, QByteArray> m_pending;
    // Replies wait here so that they leave in the order of the lines they answer.
    QHash<QTcpSocket *, QList<QByteArray>> m_outbox;
    QSet<QTcpSocket *> m_pumping;
    int m_connectionCount = 0;
    QHostAddress m_lastPeerAddress;
};
