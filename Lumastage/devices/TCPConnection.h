// The text link to a playout server over AMCP/TCP, and the byte link to K-Frame and Cerebrum routers.
#pragma once

#include "ServerConnection.h"
#include "model/ServerSettings.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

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

private:
    ServerSettings m_settings;
    ReplyFraming m_framing;
    QPointer<QTcpSocket> m_socket;
    QTimer m_restartTimer;
};
