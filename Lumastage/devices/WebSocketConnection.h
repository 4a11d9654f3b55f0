// The text link to a playout server through a WebSocket bridge.
#pragma once

#include "ServerConnection.h"
#include "model/ServerSettings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <deque>
#include <memory>

class WebSocketConnection : public ServerConnection {
    Q_OBJECT
public:
    explicit WebSocketConnection(const ServerSettings &settings, QObject *parent = nullptr);
    ~WebSocketConnection() override;

    const ServerSettings &settings() const { return m_settings; }
    // Present from connect() until disconnect().
    QWebSocket *webSocket() const { return m_webSocket; }

    void connect() override;
    void disconnect() override;
    void send(const QString &text, SendCompletion completion) override;
    void sendData(const QByteArray &bytes, SendCompletion completion) override;
    void sendWithResponse(const QString &text, ReplyCompletion completion) override;
    void startPingTimer();

    static constexpr int pingIntervalMs = 10000;
    // The whole opening (TCP connection and handshake) is bounded: a command held until open is either on
    // the wire within this time or reported as not sent.
    static constexpr int openingTimeoutMs = 10000;
    // After an opening that ran out of time, the link opens again this much later.
    static constexpr int restartDelayMs = 3000;
    // Plain commands, and requests that timed out, keep their place in line for their (late) reply; beyond
    // this many, those older than the reply time-out are forgotten, so that a bridge that never answers
    // cannot grow the line without end.
    static constexpr int maxAwaitedReplies = 256;

private:
    enum class MessageKind { text, binary };
    struct OutgoingMessage {
        MessageKind kind = MessageKind::text;
        QByteArray payload;
        SendCompletion completion;
    };
    // A text command sent or held for sending whose reply is still to come. A plain send's, and a
    // request's after its time-out, has no completion: its reply is taken and dropped, so that it never
    // reaches the next request.
    struct WaitingRequest {
        quint64 id = 0;
        qint64 deadlineMs = 0;
        ReplyCompletion completion;
    };

    void openSocket();
    void onOpeningTimeout();
    void onOpened();
    void onClosed();
    void onSocketError();
    void onPingTick();
    void reportDown();
    void onMessage(const QString &text);
    // Sends now when the bridge is open; holds the message until it opens while the handshake runs.
    void transmit(OutgoingMessage message);
    std::optional<LinkError> sendNow(const OutgoingMessage &message);
    // Queues the reply slot of a text command and sends it; a command that does not go out loses its slot.
    void transmitCommand(const QString &text, ReplyCompletion completion, SendCompletion sent);
    void expireRequest(quint64 id);
    void failRequest(quint64 id, const LinkError &error);
    void pruneAwaitedReplies();
    void failPending(const QString &description, Delivery delivery = Delivery::now);

    ServerSettings m_settings;
    QUrl m_url;
    QPointer<QWebSocket> m_webSocket;
    QTimer m_pingTimer;
    QTimer m_openingTimer;
    QTimer m_restartTimer;
    bool m_awaitingPong = false;
    bool m_reportedDown = false;
    std::deque<OutgoingMessage> m_heldUntilOpen;
    std::deque<WaitingRequest> m_waitingRequests;
    quint64 m_nextRequestId = 1;
    QElapsedTimer m_clock;
};
