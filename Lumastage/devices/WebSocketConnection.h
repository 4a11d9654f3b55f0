// The text link to a playout server through a WebSocket bridge.
#pragma once

#include "ServerConnection.h"
#include "model/ServerSettings.h"

#include <QPointer>
#include <QTimer>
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

private:
    enum class MessageKind { text, binary };
    struct OutgoingMessage {
        MessageKind kind = MessageKind::text;
        QByteArray payload;
        SendCompletion completion;
    };
    struct WaitingRequest {
        quint64 id = 0;
        ReplyCompletion completion;
    };

    void onOpened();
    void onClosed();
    void onSocketError();
    void onPingTick();
    void reportDown();
    void onMessage(const QString &text);
    // Sends now when the bridge is open; holds the message until it opens while the handshake runs.
    void transmit(OutgoingMessage message);
    std::optional<LinkError> sendNow(const OutgoingMessage &message);
    void expireRequest(quint64 id);
    void failRequest(quint64 id, const LinkError &error);
    void failPending(const QString &description, Delivery delivery = Delivery::now);

    ServerSettings m_settings;
    QPointer<QWebSocket> m_webSocket;
    QTimer m_pingTimer;
    bool m_awaitingPong = false;
    bool m_reportedDown = false;
    std::deque<OutgoingMessage> m_heldUntilOpen;
    std::deque<WaitingRequest> m_waitingRequests;
    quint64 m_nextRequestId = 1;
};
