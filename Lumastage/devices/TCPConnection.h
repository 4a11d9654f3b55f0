// The text link to a playout server over AMCP/TCP, and the byte link to K-Frame and Cerebrum routers.
#pragma once

#include "ServerConnection.h"
#include "model/ServerSettings.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// How a link reads what its peer sends back.
enum class ReplyFraming {
    // AMCP: every command sent gets one reply, framed by its return code and matched in order.
    amcp,
    // Routers: replies are not read; incoming bytes are discarded.
    none,
};

class TCPConnection : public ServerConnection {
    Q_OBJECT
public:
    explicit TCPConnection(const ServerSettings &settings, ReplyFraming framing = ReplyFraming::amcp,
                           QObject *parent = nullptr);
    ~TCPConnection() override;

    const ServerSettings &settings() const { return m_settings; }
    // Present from connect() until disconnect().
    QTcpSocket *socket() const { return m_socket; }

    void connect() override;
    void disconnect() override;
    void send(const QString &text, SendCompletion completion) override;
    void sendData(const QByteArray &bytes, SendCompletion completion) override;
    void sendWithResponse(const QString &text, ReplyCompletion completion) override;

    static constexpr int restartDelayMs = 3000;
    // Unanswered commands older than the reply time-out are forgotten beyond this many, so that a peer
    // that never answers cannot grow the line of awaited replies without end.
    static constexpr int maxAwaitedReplies = 256;
    // The most one turn of the event loop reads from the socket.
    static constexpr qint64 readChunkBytes = 1024 * 1024;
    // A longer reply is decoded on the thread pool before it is handed over.
    static constexpr qsizetype decodeOnGuiThreadBytes = 256 * 1024;

private:
    // One command on the wire whose reply is still to come. A plain send's slot, and a request's slot
    // after its time-out, have no completion: their reply is read and dropped.
    struct ReplySlot {
        quint64 id = 0;
        qint64 deadlineMs = 0;
        ReplyCompletion completion;
    };
    // A whole reply whose completion waits for its text (decoded on the pool) or for replies before it; after
    // the link went down, also a request that waits for nothing but the replies before it (with the error).
    struct FramedReply {
        quint64 id = 0;
        ReplyCompletion completion;
        std::optional<LinkReply> outcome;
    };
    using FramedReplies = std::deque<FramedReply>;
    struct PendingWrite {
        // Position of the write's last byte in the stream of this connection attempt.
        qint64 endOffset = 0;
        SendCompletion completion;
    };

    void startAttempt();
    void onSocketStateChanged(QAbstractSocket::SocketState state);
    void onConnected();
    void onSocketError();
    void onReadyRead();
    void fail(const QString &reason);
    bool isUsable() const;
    // Writes and flushes; returns false (and completes nothing) when the socket refused the bytes.
    bool write(const QByteArray &bytes, SendCompletion completion);
    void completeFlushedWrites();
    void expireRequest(quint64 id);
    qint64 replyDeadlineMs() const;
    void pruneAwaitedReplies();
    void resetFraming();
    void deliverReplies();
    // Puts a framed reply in line for its completion; false when a completion released the link.
    bool handOver(ReplySlot slot, QByteArray reply);
    bool completeFramedReplies();
    // Completes the replies at the head of the line that have their outcome, oldest first, while keepGoing
    // holds.
    static void completeInOrder(FramedReplies &line, const std::function<bool()> &keepGoing);
    void failOversized(const QString &reason);
    // Takes every queued write and awaited reply from the link and completes them with the error; replies
    // that arrived in full complete as received, in their place.
    void failPending(const QString &description, Delivery delivery = Delivery::now);

    ServerSettings m_settings;
    ReplyFraming m_framing = ReplyFraming::amcp;
    QPointer<QTcpSocket> m_socket;
    QTimer m_restartTimer;
    bool m_attemptFailed = false;
    bool m_reportedConnecting = false;
    bool m_completingWrites = false;
    qint64 m_bytesQueued = 0;
    std::deque<PendingWrite> m_pendingWrites;
    // Received bytes after the last complete line (framing takes each complete line at once).
    QByteArray m_receiveBuffer;
    // The reply being framed, its lines ending in CR LF whatever the server sent.
    QByteArray m_reply;
    static constexpr int noReplyStarted = -2;
    static constexpr int upToEmptyLine = -1;
    // Lines the reply in m_reply still needs, or one of the two markers above.
    int m_replyLinesToFollow = noReplyStarted;
    std::deque<ReplySlot> m_awaitedReplies;
    // Framed replies, oldest first, that are not handed over yet. Shared with their decodes: when the link
    // goes down the line leaves the link, and a reply that arrived in full still completes as received.
    std::shared_ptr<FramedReplies> m_framedReplies = std::make_shared<FramedReplies>();
    quint64 m_nextSlotId = 1;
    QElapsedTimer m_clock;
};
