#include "WebDashboardServer.h"

#include "model/Log.h"
#include "model/TimerScale.h"

#include <QNetworkInterface>
#include <QStringDecoder>
#include <QUrlQuery>

namespace {

// The value of one header (name matched without regard to case) in the header block, or empty.
QString headerValue(const QByteArray &request, const QByteArray &name)
{
    const qsizetype end = request.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = (end < 0 ? request : request.left(end)).split('\n');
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

} // namespace

WebDashboardServer::WebDashboardServer(QSettings *settings, EngineClock *clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_cloudPush(new CloudPush(settings, this)),
      m_dashboardFiles(new DashboardFiles(m_cloudPush, this))
{
    // Nothing goes out before start() has handed over the show model.
    m_cloudPush->setStatusProvider([this] {
        return m_viewModel ? buildStatusJSON(m_viewModel).toUtf8() : QByteArray();
    });
    connect(m_cloudPush, &CloudPush::isCloudPushEnabledChanged, this,
            &WebDashboardServer::isCloudPushEnabledChanged);
    connect(m_cloudPush, &CloudPush::cloudPushURLChanged, this, &WebDashboardServer::cloudPushURLChanged);
    connect(m_cloudPush, &CloudPush::cloudPushSecretChanged, this, &WebDashboardServer::cloudPushSecretChanged);
    connect(m_cloudPush, &CloudPush::cloudPushStatusChanged, this, &WebDashboardServer::cloudPushStatusChanged);
    connect(m_dashboardFiles, &DashboardFiles::uploadStatusChanged, this, &WebDashboardServer::uploadStatusChanged);
    connect(m_cloudPush, &CloudPush::keychainNotAnswering, this, &WebDashboardServer::keychainNotAnswering);
}

WebDashboardServer::~WebDashboardServer() = default;

void WebDashboardServer::setPort(quint16 port)
{
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged();
}

quint16 WebDashboardServer::listeningPort() const
{
    return m_listener && m_listener->isListening() ? m_listener->serverPort() : 0;
}

void WebDashboardServer::setRemotePin(const QString &pin)
{
    QString digits;
    for (const QChar c : pin) {
        if (c.isNumber() && digits.size() < 4)
            digits.append(c);
    }
    // Surrogate pairs (numbers outside the basic plane) are not digits a keypad can send; they are dropped.
    if (digits != m_remotePin) {
        m_remotePin = digits;
        emit remotePinChanged();
    }
    if (m_settings)
        m_settings->setValue(QStringLiteral("remotePIN"), m_remotePin);
}

void WebDashboardServer::loadSettings()
{
    m_cloudPush->loadSettings();
    if (!m_settings)
        return;
    setRemotePin(
        m_settings->value(QStringLiteral("remotePIN"), QString::fromLatin1(defaultRemotePin)).toString());
}

void WebDashboardServer::setIsRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void WebDashboardServer::setLocalIP(const QString &ip)
{
    if (m_localIP == ip)
        return;
    m_localIP = ip;
    emit localIPChanged();
}

void WebDashboardServer::start(CueListViewModel *viewModel)
{
    m_viewModel = viewModel;
    // A second start would otherwise leave the first listener holding the port with nobody to stop it.
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
        setIsRunning(false);
    }
    auto *listener = new QTcpServer(this);
    // The bound is ours (maxOpenConnections); Qt's own queue limit would stall accepting under a burst.
    listener->setMaxPendingConnections(maxOpenConnections * 4);
    listener->setListenBacklogSize(maxOpenConnections * 4);
    if (!listener->listen(m_listenAddress, m_port)) {
        logLine(QStringLiteral("WebDashboard: Failed to create listener: ") + listener->errorString());
        delete listener;
        return;
    }
    m_listener = listener;
    connect(listener, &QTcpServer::newConnection, this, &WebDashboardServer::onNewConnection);
    connect(listener, &QTcpServer::acceptError, this, [this, listener](QAbstractSocket::SocketError) {
        if (listener != m_listener)
            return;
        setIsRunning(false);
        logLine(QStringLiteral("WebDashboard: Listener failed: ") + listener->errorString());
    });
    setIsRunning(true);
    setLocalIP(getLocalIPAddress().value_or(QStringLiteral("onbekend")));
    logLine(QStringLiteral("WebDashboard: Listening on port ") + QString::number(m_port));
}

void WebDashboardServer::stop()
{
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    setIsRunning(false);
}

void WebDashboardServer::onNewConnection()
{
    auto *listener = qobject_cast<QTcpServer *>(sender());
    if (!listener)
        return;
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        if (m_openConnections >= maxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Sockets belong to the server, not the listener, so a stop leaves requests in flight to finish.
        socket->setParent(this);
        ++m_openConnections;
        connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
        PendingRequest &pending = m_pending[socket];
        pending.deadline = new QTimer(socket);
        pending.deadline->setSingleShot(true);
        connect(pending.deadline, &QTimer::timeout, this, [this, socket] {
            auto it = m_pending.find(socket);
            if (it == m_pending.end())
                return;
            // Within the grace for the header block the request line is complete: serve it as it is.
            if (it->bytes.contains("\r\n"))
                serve(socket);
            else
                drop(socket);
        });
        pending.deadline->start(scaledMs(requestLineTimeoutMs));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_pending.contains(socket))
                drop(socket);
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void WebDashboardServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end()) {
        // Anything sent after the request (a second request on the same connection) is not served.
        socket->readAll();
        return;
    }
    it->bytes.append(socket->read(maxRequestBytes - it->bytes.size()));
    const bool lineComplete = it->bytes.contains("\r\n");
    if (it->bytes.contains("\r\n\r\n") || it->bytes.size() >= maxRequestBytes) {
        serve(socket);
        return;
    }
    if (lineComplete && it->deadline->remainingTime() > scaledMs(headerGraceMs))
        it->deadline->start(scaledMs(headerGraceMs));
}

void WebDashboardServer::serve(QTcpSocket *socket)
{
    const PendingRequest pending = m_pending.take(socket);
    if (pending.deadline)
        pending.deadline->stop();
    socket->readAll();
    if (pending.bytes.isEmpty() || !isValidUtf8(pending.bytes)) {
        drop(socket);
        return;
    }
    const QString path = parseRequestPath(QString::fromUtf8(pending.bytes));
    route(path, headerValue(pending.bytes, "X-Remote-PIN"), socket);
}

void WebDashboardServer::sendReply(QTcpSocket *socket, const QByteArray &reply)
{
    if (socket->state() != QAbstractSocket::ConnectedState) {
        drop(socket);
        return;
    }
    socket->write(reply);
    // Straight to the kernel: the reply usually fits its buffer, so the close below needs no further turn of
    // the event loop.
    socket->flush();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // A client that never takes the reply does not hold a connection slot for ever.
    QTimer::singleShot(scaledMs(replyTimeoutMs), socket, [socket] { socket->abort(); });
}

void WebDashboardServer::drop(QTcpSocket *socket)
{
    m_pending.remove(socket);
    socket->abort();
    socket->deleteLater();
}

QString WebDashboardServer::parseRequestPath(const QString &request)
{
    const QString requestLine = request.section(QStringLiteral("\r\n"), 0, 0);
    const QStringList pieces = requestLine.split(QLatin1Char(' '));
    return pieces.size() >= 2 ? pieces.at(1) : QStringLiteral("/");
}

QByteArray WebDashboardServer::httpResponse(const QString &status, const QString &contentType,
                                            const QString &body)
{
    const QByteArray bodyBytes = body.toUtf8();
    QByteArray reply;
    reply.reserve(bodyBytes.size() + 160);
    reply += "HTTP/1.1 " + status.toUtf8() + "\r\n";
    reply += "Content-Type: " + contentType.toUtf8() + "\r\n";
    reply += "Content-Length: " + QByteArray::number(bodyBytes.size()) + "\r\n";
    reply += "Access-Control-Allow-Origin: *\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += bodyBytes;
    return reply;
}

std::optional<QString> WebDashboardServer::getLocalIPAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                return entry.ip().toString();
        }
    }
    return std::nullopt;
}
