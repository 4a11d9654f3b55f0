// The text link to a playout server through a WebSocket bridge.
#pragma once

#include "ServerConnection.h"
#include "model/ServerSettings.h"

#include <QPointer>
#include <QTimer>
#include <QWebSocket>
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
    ServerSettings m_settings;
    QPointer<QWebSocket> m_webSocket;
    QTimer m_pingTimer;
};
