#include "WebSocketConnection.h"

#include "model/TimerScale.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <QUrl>
#include <memory>
#include <utility>

namespace {

const QString notConnectedText = QStringLiteral("WebSocket not connected");
const QString disconnectedText = QStringLiteral("Disconnected");
const QString closedText = QStringLiteral("WebSocket closed");
const QString sendFailedText = QStringLiteral("WebSocket send failed");
const QString noReplyText = QStringLiteral("No reply within 5 s");
const QString openingTimedOutText = QStringLiteral("WebSocket opening timed out");

// Why the link cannot open at address, made of host and port.
QString invalidAddressText(const QString &address, const QString &host)
{
    QString text = QStringLiteral("Invalid WebSocket address %1").arg(address);
    if (QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol)
        text += QStringLiteral(": an IPv6 address is not supported, give a host name or an IPv4 address");
    return text;
}

// A closing socket is kept until its close handshake is done, so that the bridge receives the close code;
// this bounds the wait for a bridge that never answers the close.
constexpr int closeHandshakeLimitMs = 5000;

} // namespace

WebSocketConnection::WebSocketConnection(const ServerSettings &settings, QObject *parent)
    : ServerConnection(parent), m_settings(settings)
{
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, &WebSocketConnection::onPingTick);
    m_openingTimer.setSingleShot(true);
    QObject::connect(&m_openingTimer, &QTimer::timeout, this, &WebSocketConnection::onOpeningTimeout);
    m_restartTimer.setSingleShot(true);
    QObject::connect(&m_restartTimer, &QTimer::timeout, this, &WebSocketConnection::openSocket);
    m_clock.start();
}

WebSocketConnection::~WebSocketConnection()
{
    // A released link calls no callback; its open requests are answered from the event loop.
    if (m_webSocket) {
        QObject::disconnect(m_webSocket, nullptr, this, nullptr);
        m_webSocket->abort();
    }
    failPending(disconnectedText, Delivery::fromEventLoop);
}

void WebSocketConnection::connect()
{
    if (m_webSocket || m_restartTimer.isActive())
        return;
    const QString address = QStringLiteral("ws://%1:%2").arg(m_settings.host).arg(m_settings.port);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || m_settings.port < 0 || m_settings.port > 65535) {
        // The card and the log say why the link never opens; an IPv6 literal reads as valid to the user.
        QPointer<WebSocketConnection> self(this);
        if (onError)
            onError(invalidAddressText(address, m_settings.host));
        if (self && onStateChanged)
            onStateChanged(false);
        return;
    }
    m_url = url;
    openSocket();
}

void WebSocketConnection::openSocket()
{
    m_webSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A list reply is one message, as large as the server's media library makes it.
    m_webSocket->setMaxAllowedIncomingMessageSize(quint64(maxReplyBytes));
    m_webSocket->setMaxAllowedIncomingFrameSize(quint64(maxReplyBytes));
    QObject::connect(m_webSocket, &QWebSocket::connected, this, &WebSocketConnection::onOpened);
    // Queued: Qt reports a refused or failed opening as closed before it reports the error, and the
    // error text is to come first.
    QObject::connect(
        m_webSocket, &QWebSocket::disconnected, this,
        [this, socket = QPointer<QWebSocket>(m_webSocket)] {
            if (socket && socket == m_webSocket)
                onClosed();
        },
        Qt::QueuedConnection);
    QObject::connect(m_webSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     &WebSocketConnection::onSocketError);
    QObject::connect(m_webSocket, &QWebSocket::textMessageReceived, this, &WebSocketConnection::onMessage);
    QObject::connect(m_webSocket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        onMessage(decoder.hasError() ? QString() : text);
    });
    QObject::connect(m_webSocket, &QWebSocket::pong, this, [this] { m_awaitingPong = false; });
    m_openingTimer.start(scaledMs(openingTimeoutMs));
    m_webSocket->open(m_url);
}

void WebSocketConnection::onOpeningTimeout()
{
    if (!m_webSocket || m_webSocket->state() == QAbstractSocket::ConnectedState)
        return;
    // The half-open socket goes at once: nothing held for it may leave late, through it or any other.
    QWebSocket *socket = m_webSocket;
    m_webSocket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    m_restartTimer.start(scaledMs(restartDelayMs));
    QPointer<WebSocketConnection> self(this);
    if (onError)
        onError(openingTimedOutText);
    if (self)
        reportDown();
    if (self)
        failPending(openingTimedOutText);
}

void WebSocketConnection::disconnect()
{
    m_pingTimer.stop();
    m_openingTimer.stop();
    m_restartTimer.stop();
    m_awaitingPong = false;
    if (!m_webSocket)
        return;
    QWebSocket *socket = m_webSocket;
    m_webSocket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(scaledMs(closeHandshakeLimitMs), socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    } else {
        socket->abort();
        socket->deleteLater();
    }
    m_reportedDown = true;
    QPointer<WebSocketConnection> self(this);
    if (onStateChanged)
        onStateChanged(false);
    if (self)
        failPending(disconnectedText);
}

void WebSocketConnection::startPingTimer()
{
    m_awaitingPong = false;
    m_pingTimer.start(scaledMs(pingIntervalMs));
}

void WebSocketConnection::onOpened()
{
    m_openingTimer.stop();
    QPointer<WebSocketConnection> self(this);
    m_reportedDown = false;
    if (onStateChanged)
        onStateChanged(true);
    if (!self || !m_webSocket)
        return;
    startPingTimer();
    while (!m_heldUntilOpen.empty() && m_webSocket) {
        OutgoingMessage message = std::move(m_heldUntilOpen.front());
        m_heldUntilOpen.pop_front();
        const std::optional<LinkError> error = sendNow(message);
        if (message.completion) {
            message.completion(error);
            if (!self)
                return;
        }
    }
}

void WebSocketConnection::onClosed()
{
    m_pingTimer.stop();
    m_openingTimer.stop();
    QPointer<WebSocketConnection> self(this);
    reportDown();
    if (self)
        failPending(closedText);
}

void WebSocketConnection::onSocketError()
{
    m_pingTimer.stop();
    m_openingTimer.stop();
    const QString text = m_webSocket ? m_webSocket->errorString() : QString();
    QPointer<WebSocketConnection> self(this);
    if (onError)
        onError(text);
    if (self)
        reportDown();
    if (self)
        failPending(text);
}

void WebSocketConnection::reportDown()
{
    // Close, error and a missing pong often come together; the owner hears of the fall once.
    if (m_reportedDown)
        return;
    m_reportedDown = true;
    if (onStateChanged)
        onStateChanged(false);
}

void WebSocketConnection::onPingTick()
{
    if (!m_webSocket)
        return;
    if (m_awaitingPong) {
        // The bridge stopped answering; the socket stays as it is and pinging goes on.
        QPointer<WebSocketConnection> self(this);
        reportDown();
        if (!self || !m_webSocket)
            return;
    }
    m_awaitingPong = true;
    m_webSocket->ping();
}

void WebSocketConnection::send(const QString &text, SendCompletion completion)
{
    // The bridge answers every command, plain ones too: their replies must not reach a waiting request.
    transmitCommand(text, {}, std::move(completion));
}

void WebSocketConnection::sendData(const QByteArray &bytes, SendCompletion completion)
{
    transmit(OutgoingMessage{MessageKind::binary, bytes, std::move(completion)});
}

void WebSocketConnection::sendWithResponse(const QString &text, ReplyCompletion completion)
{
    if (!completion)
        completion = [](const LinkReply &) {};
    if (!m_webSocket || m_webSocket->state() == QAbstractSocket::UnconnectedState) {
        completion(LinkReply{{}, linkError(notConnectedText)});
        return;
    }
    transmitCommand(text, std::move(completion), {});
}

void WebSocketConnection::transmitCommand(const QString &text, ReplyCompletion completion,
                                          SendCompletion sent)
{
    QByteArray payload = (text + QStringLiteral("\r\n")).toUtf8();
    // A command that cannot go out at all gets no slot.
    if (!m_webSocket || m_webSocket->state() == QAbstractSocket::UnconnectedState) {
        transmit(OutgoingMessage{MessageKind::text, std::move(payload), std::move(sent)});
        return;
    }
    const quint64 id = m_nextRequestId++;
    const bool isRequest = bool(completion);
    m_waitingRequests.push_back(
        WaitingRequest{id, m_clock.elapsed() + scaledMs(replyTimeoutMs), std::move(completion)});
    if (isRequest)
        QTimer::singleShot(scaledMs(replyTimeoutMs), this, [this, id] { expireRequest(id); });
    pruneAwaitedReplies();
    QPointer<WebSocketConnection> self(this);
    SendCompletion onSent = [self, id, sent = std::move(sent)](const std::optional<LinkError> &error) {
        if (error && self)
            self->failRequest(id, *error);
        if (sent)
            sent(error);
    };
    transmit(OutgoingMessage{MessageKind::text, std::move(payload), std::move(onSent)});
}

void WebSocketConnection::transmit(OutgoingMessage message)
{
    if (!m_webSocket || m_webSocket->state() == QAbstractSocket::UnconnectedState) {
        if (message.completion)
            message.completion(linkError(notConnectedText));
        return;
    }
    if (m_webSocket->state() != QAbstractSocket::ConnectedState) {
        m_heldUntilOpen.push_back(std::move(message));
        return;
    }
    const std::optional<LinkError> error = sendNow(message);
    if (message.completion)
        message.completion(error);
}

std::optional<LinkError> WebSocketConnection::sendNow(const OutgoingMessage &message)
{
    const qint64 sent = message.kind == MessageKind::text
                            ? m_webSocket->sendTextMessage(QString::fromUtf8(message.payload))
                            : m_webSocket->sendBinaryMessage(message.payload);
    if (sent != message.payload.size())
        return linkError(sendFailedText);
    m_webSocket->flush();
    return std::nullopt;
}

void WebSocketConnection::onMessage(const QString &text)
{
    // One receiver for every message: the oldest command still owed a reply takes it; a plain command, or
    // a request that has timed out, drops it. With nothing owed it is dropped.
    if (m_waitingRequests.empty())
        return;
    ReplyCompletion completion = std::move(m_waitingRequests.front().completion);
    m_waitingRequests.pop_front();
    if (completion)
        completion(LinkReply{text, std::nullopt});
}

void WebSocketConnection::expireRequest(quint64 id)
{
    for (WaitingRequest &request : m_waitingRequests) {
        if (request.id != id)
            continue;
        ReplyCompletion completion = std::move(request.completion);
        request.completion = nullptr;
        if (completion)
            completion(LinkReply{{}, linkError(noReplyText)});
        return;
    }
}

void WebSocketConnection::failRequest(quint64 id, const LinkError &error)
{
    // The command never left, so no reply will come for it: its place goes too.
    for (auto it = m_waitingRequests.begin(); it != m_waitingRequests.end(); ++it) {
        if (it->id == id) {
            ReplyCompletion completion = std::move(it->completion);
            m_waitingRequests.erase(it);
            if (completion)
                completion(LinkReply{{}, error});
            return;
        }
    }
}

void WebSocketConnection::pruneAwaitedReplies()
{
    const qint64 now = m_clock.elapsed();
    while (m_waitingRequests.size() > size_t(maxAwaitedReplies)) {
        const WaitingRequest &oldest = m_waitingRequests.front();
        if (oldest.completion || now < oldest.deadlineMs)
            break;
        m_waitingRequests.pop_front();
    }
}

void WebSocketConnection::failPending(const QString &description, Delivery delivery)
{
    auto held = std::make_shared<std::deque<OutgoingMessage>>();
    held->swap(m_heldUntilOpen);
    auto requests = std::make_shared<std::deque<WaitingRequest>>();
    requests->swap(m_waitingRequests);
    // Only the moved-out copies are touched from here on: a completion may release the link.
    deliver(delivery, [held, requests, error = linkError(description)] {
        for (OutgoingMessage &message : *held) {
            if (message.completion)
                message.completion(error);
        }
        for (WaitingRequest &request : *requests) {
            if (request.completion)
                request.completion(LinkReply{{}, error});
        }
    });
}
