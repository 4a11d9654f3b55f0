#include "WebDashboardConnections.h"

#include "WebDashboardServer.h"
#include "model/TimerScale.h"

#include <QStringDecoder>
#include <QTimerEvent>
#include <QUrlQuery>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Decides on a new connection from its descriptor alone: one over a bound is closed before any socket object
// is made for it, so a flood of connections costs little more than the kernel's accept.
class BoundedListener : public QTcpServer {
public:
    BoundedListener(std::function<bool(const QHostAddress &)> admit, QObject *parent)
        : QTcpServer(parent), m_admit(std::move(admit))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        QHostAddress address;
        if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) == 0)
            address.setAddress(reinterpret_cast<const sockaddr *>(&peer));
        if (!m_admit(address)) {
            ::close(int(descriptor));
            return;
        }
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        addPendingConnection(socket);
    }

private:
    std::function<bool(const QHostAddress &)> m_admit;
};

qint64 steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The value of one header (name matched without regard to case) in the header block, or empty.
QString headerValue(const QByteArray &head, const QByteArray &name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Byte for byte, without an early exit, so the time taken says nothing about how much of a guess was right.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    const qsizetype length = std::max(a.size(), b.size());
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

QString pathOf(const QString &target)
{
    const qsizetype queryStart = target.indexOf(QLatin1Char('?'));
    return queryStart < 0 ? target : target.left(queryStart);
}

// The request line is in: is it one of the control routes? Only those wait for their whole header block.
bool requestLineIsControl(const QByteArray &bytes, qsizetype lineEnd)
{
    const QString target =
        WebDashboardServer::parseRequestPath(QString::fromUtf8(bytes.constData(), lineEnd));
    return WebDashboardServer::isControlPath(pathOf(target));
}

} // namespace

WebDashboardConnections::WebDashboardConnections(ControlHandler controlHandler)
    : m_controlHandler(std::move(controlHandler))
{
}

WebDashboardConnections::~WebDashboardConnections() = default;

void WebDashboardConnections::publish(std::shared_ptr<const WebDashboardReplies> replies)
{
    const QMutexLocker lock(&m_publishedMutex);
    m_replies = std::move(replies);
}

void WebDashboardConnections::setPin(const QString &pin)
{
    const QMutexLocker lock(&m_publishedMutex);
    m_pin = pin;
}

bool WebDashboardConnections::listen(const QHostAddress &address, quint16 port, int generation,
                                     QString *error)
{
    closeListener();
    // One client that opens connections and sends nothing holds at most its own share: the others still get
    // in.
    auto *listener = new BoundedListener(
        [this](const QHostAddress &address) {
            if (m_openConnections >= maxOpenConnections)
                return false;
            int &fromAddress = m_connectionsPerAddress[address];
            if (fromAddress >= maxConnectionsPerAddress)
                return false;
            ++fromAddress;
            ++m_openConnections;
            return true;
        },
        this);
    // The bounds are ours; Qt's own queue limit would stall accepting under a burst.
    listener->setMaxPendingConnections(maxOpenConnections * 4);
    listener->setListenBacklogSize(maxOpenConnections * 4);
    if (!listener->listen(address, port)) {
        *error = listener->errorString();
        delete listener;
        return false;
    }
    m_listener = listener;
    m_listeningPort = listener->serverPort();
    connect(listener, &QTcpServer::newConnection, this, &WebDashboardConnections::onNewConnection);
    connect(listener, &QTcpServer::acceptError, this,
            [this, listener, generation](QAbstractSocket::SocketError) {
                if (listener == m_listener)
                    emit listenerFailed(generation, listener->errorString());
            });
    return true;
}

void WebDashboardConnections::closeListener()
{
    m_listeningPort = 0;
    if (!m_listener)
        return;
    // A client whose connection was already made is served like the others in flight, not reset.
    m_listener->waitForNewConnection(0);
    m_listener->close();
    delete m_listener;
    m_listener = nullptr;
}

void WebDashboardConnections::shutdown()
{
    m_listeningPort = 0;
    delete m_listener;
    m_listener = nullptr;
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        release(socket, true);
        // Now, not later: the thread's event loop ends next.
        delete socket;
    }
    m_awaitingControl.clear();
}

void WebDashboardConnections::onNewConnection()
{
    while (QTcpSocket *socket = m_listener ? m_listener->nextPendingConnection() : nullptr) {
        const QHostAddress address = socket->peerAddress();
        // Sockets belong to this object, not the listener, so closing the listener leaves requests in flight
        // to finish.
        socket->setParent(this);
        Connection &connection = m_connections[socket];
        connection.address = address;
        startTimer(connection, socket, scaledMs(requestLineTimeoutMs));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const auto it = m_connections.constFind(socket);
            // A control request already handed on keeps its socket until its answer comes back.
            if (it != m_connections.constEnd() && it->stage != Stage::awaitingControl)
                release(socket, true);
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void WebDashboardConnections::onReadyRead(QTcpSocket *socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->stage != Stage::reading) {
        // Anything sent after the request (a body, a second request on the same connection) is not served.
        socket->readAll();
        return;
    }
    Connection &connection = *it;
    // One byte past the limit shows that the limit was passed.
    connection.bytes.append(socket->read(maxRequestBytes + 1 - connection.bytes.size()));
    const bool hadRequestLine = connection.completeLines > 0;
    switch (scan(connection)) {
    case Limit::requestLine:
        sendReply(socket, WebDashboardServer::errorResponse(QStringLiteral("414 URI Too Long"),
                                                            QStringLiteral("Request line too long")));
        return;
    case Limit::headerBlock:
        sendReply(socket,
                  WebDashboardServer::errorResponse(QStringLiteral("431 Request Header Fields Too Large"),
                                                    QStringLiteral("Header block too large")));
        return;
    case Limit::none:
        break;
    }
    if (connection.headEnd >= 0) {
        serve(socket, connection);
        return;
    }
    if (!hadRequestLine && connection.completeLines > 0) {
        const qsizetype lineEnd = connection.bytes.indexOf("\r\n");
        connection.controlPath = requestLineIsControl(connection.bytes, lineEnd);
        // A read-only route needs nothing from the header block: a client that never ends it is served with
        // what came after a short grace. A control route waits for its whole block (where the PIN may
        // travel) within the request limit.
        if (!connection.controlPath && connection.deadlineMs - steadyNowMs() > scaledMs(headerGraceMs)) {
            stopTimer(connection);
            startTimer(connection, socket, scaledMs(headerGraceMs));
        }
    }
}

WebDashboardConnections::Limit WebDashboardConnections::scan(Connection &connection)
{
    const QByteArray &bytes = connection.bytes;
    while (connection.headEnd < 0) {
        const qsizetype end = bytes.indexOf("\r\n", std::max(connection.lineStart, connection.scanFrom));
        if (end < 0) {
            connection.scanFrom = std::max(connection.lineStart, bytes.size() - 1);
            break;
        }
        if (end == connection.lineStart && connection.completeLines > 0)
            connection.headEnd = end + 2;
        else if (++connection.completeLines == 1)
            connection.requestLineBytes = end + 2;
        connection.lineStart = end + 2;
        connection.scanFrom = connection.lineStart;
        if (connection.completeLines > maxHeaderLines + 1)
            return Limit::headerBlock;
    }
    if (connection.completeLines == 0)
        return bytes.size() > maxRequestBytes ? Limit::requestLine : Limit::none;
    if (connection.requestLineBytes > maxRequestBytes)
        return Limit::requestLine;
    if (connection.headEnd > maxRequestBytes || (connection.headEnd < 0 && bytes.size() > maxRequestBytes))
        return Limit::headerBlock;
    return Limit::none;
}

void WebDashboardConnections::serve(QTcpSocket *socket, Connection &connection)
{
    stopTimer(connection);
    const QByteArray head =
        connection.headEnd >= 0 ? connection.bytes.left(connection.headEnd) : connection.bytes;
    connection.bytes.clear();
    socket->readAll();
    if (head.isEmpty() || !isValidUtf8(head)) {
        release(socket, true);
        return;
    }
    const QString target = WebDashboardServer::parseRequestPath(QString::fromUtf8(head));
    const QString path = pathOf(target);
    if (!WebDashboardServer::isControlPath(path)) {
        sendReply(socket, readOnlyReply(path));
        return;
    }
    serveControl(socket, connection, target, head);
}

QByteArray WebDashboardConnections::readOnlyReply(const QString &path) const
{
    std::shared_ptr<const WebDashboardReplies> replies;
    {
        const QMutexLocker lock(&m_publishedMutex);
        replies = m_replies;
    }
    if (!replies)
        return {};
    if (path == QLatin1String("/api/status"))
        return replies->status;
    if (path == QLatin1String("/api/help"))
        return replies->help;
    if (path == QLatin1String("/remote"))
        return replies->remote;
    if (path == QLatin1String("/view") && replies->hasShow)
        return replies->view;
    return replies->landing;
}

void WebDashboardConnections::serveControl(QTcpSocket *socket, Connection &connection, const QString &target,
                                           const QByteArray &head)
{
    QString pin;
    {
        const QMutexLocker lock(&m_publishedMutex);
        pin = m_pin;
    }
    const auto handOn = [&] {
        const quint64 id = ++m_nextControlId;
        connection.stage = Stage::awaitingControl;
        m_awaitingControl.insert(id, socket);
        m_controlHandler(id, pathOf(target));
    };
    if (pin.isEmpty()) {
        handOn();
        return;
    }
    QString sentPin = headerValue(head, "X-Remote-PIN");
    const qsizetype queryStart = target.indexOf(QLatin1Char('?'));
    if (sentPin.isEmpty() && queryStart >= 0) {
        sentPin =
            QUrlQuery(target.mid(queryStart + 1)).queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded);
    }
    if (sentPin.isEmpty()) {
        // No guess was made, so nothing counts against the address.
        sendReply(socket, WebDashboardServer::errorResponse(QStringLiteral("401 Unauthorized"),
                                                            QStringLiteral("PIN required")));
        return;
    }
    // Beyond its free attempts an address has one PIN looked at per delay step; every other attempt is
    // answered at once without a look, so parallel guesses gain nothing and nothing waits.
    const QHostAddress address = connection.address;
    const qint64 now = steadyNowMs();
    const auto failures = m_pinFailures.find(address);
    if (failures != m_pinFailures.end() && now < failures->blockedUntilMs) {
        sendReply(socket,
                  WebDashboardServer::errorResponse(QStringLiteral("429 Too Many Requests"),
                                                    QStringLiteral("Too many wrong PINs, try again later")));
        return;
    }
    if (constantTimeEquals(sentPin.toUtf8(), pin.toUtf8())) {
        if (failures != m_pinFailures.end())
            m_pinFailures.erase(failures);
        handOn();
        return;
    }
    notePinFailure(address, now);
    sendReply(socket, WebDashboardServer::errorResponse(QStringLiteral("401 Unauthorized"),
                                                        QStringLiteral("Wrong PIN")));
}

void WebDashboardConnections::notePinFailure(const QHostAddress &address, qint64 now)
{
    // Forget addresses that have been quiet for long, so the table cannot grow without end.
    if (m_pinFailures.size() > 4096) {
        for (auto it = m_pinFailures.begin(); it != m_pinFailures.end();) {
            if (now - it->lastFailureMs > scaledMs(pinFailureMemoryMs))
                it = m_pinFailures.erase(it);
            else
                ++it;
        }
    }
    PinFailures &failures = m_pinFailures[address];
    if (failures.count > 0 && now - failures.lastFailureMs > scaledMs(pinFailureMemoryMs))
        failures = PinFailures{};
    ++failures.count;
    failures.lastFailureMs = now;
    // After the free ones every wrong PIN doubles the wait before the next is looked at.
    if (failures.count >= freePinFailures) {
        const int doublings = std::min(failures.count - freePinFailures, 16);
        const qint64 delay = std::min<qint64>(qint64(firstPinDelayMs) << doublings, maxPinDelayMs);
        failures.blockedUntilMs = now + scaledMs(int(delay));
    }
}

void WebDashboardConnections::answerControl(quint64 id, const QByteArray &reply)
{
    QTcpSocket *socket = m_awaitingControl.take(id);
    if (socket && m_connections.contains(socket))
        sendReply(socket, reply);
}

void WebDashboardConnections::sendReply(QTcpSocket *socket, const QByteArray &reply)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    stopTimer(*it);
    if (reply.isEmpty() || socket->state() != QAbstractSocket::ConnectedState) {
        release(socket, true);
        return;
    }
    it->stage = Stage::sending;
    socket->write(reply);
    // Straight to the kernel: the reply usually fits its buffer, so the close below needs no further turn of
    // the event loop.
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        release(socket, false);
        return;
    }
    // A client that never takes the reply does not hold a connection slot for ever.
    startTimer(*it, socket, scaledMs(replyTimeoutMs));
}

void WebDashboardConnections::release(QTcpSocket *socket, bool abort)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    stopTimer(*it);
    --m_openConnections;
    const auto count = m_connectionsPerAddress.find(it->address);
    if (count != m_connectionsPerAddress.end() && --*count <= 0)
        m_connectionsPerAddress.erase(count);
    m_connections.erase(it);
    socket->disconnect(this);
    if (abort)
        socket->abort();
    socket->deleteLater();
}

void WebDashboardConnections::startTimer(Connection &connection, QTcpSocket *socket, int ms)
{
    connection.timerId = QObject::startTimer(ms, Qt::CoarseTimer);
    connection.deadlineMs = steadyNowMs() + ms;
    m_timers.insert(connection.timerId, socket);
}

void WebDashboardConnections::stopTimer(Connection &connection)
{
    if (connection.timerId == 0)
        return;
    killTimer(connection.timerId);
    m_timers.remove(connection.timerId);
    connection.timerId = 0;
}

void WebDashboardConnections::timerEvent(QTimerEvent *event)
{
    QTcpSocket *socket = m_timers.value(event->timerId());
    const auto it = socket ? m_connections.find(socket) : m_connections.end();
    if (it == m_connections.end()) {
        killTimer(event->timerId());
        m_timers.remove(event->timerId());
        return;
    }
    stopTimer(*it);
    if (it->stage != Stage::reading) {
        release(socket, true);
        return;
    }
    if (it->completeLines == 0) {
        // No complete request line in time: closed without a word.
        release(socket, true);
    } else if (it->controlPath) {
        // Its header block did not end in time: not acted on, and no guess was made.
        sendReply(socket, WebDashboardServer::errorResponse(QStringLiteral("408 Request Timeout"),
                                                            QStringLiteral("Request incomplete")));
    } else {
        serve(socket, *it);
    }
}
