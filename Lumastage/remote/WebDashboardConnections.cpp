#include "WebDashboardConnections.h"

#include "WebDashboardServer.h"
#include "WebDashboardStatus.h"
#include "model/TimerScale.h"

#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTimerEvent>
#include <QUrlQuery>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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

// Errors of accept() that concern only the one connection being taken (a client that gave up, a network
// error passed on): the next one is taken as usual.
bool isConnectionError(int error)
{
    switch (error) {
    case ECONNABORTED:
    case EINTR:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENETUNREACH:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case EOPNOTSUPP:
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// More than any request carries; what a client sends beyond its request is read in pieces of this size and
// dropped, up to this many pieces per turn.
constexpr size_t readChunkBytes = 16384;
constexpr int maxDiscardedChunks = 64;
// Read-only replies written between two looks for new connections.
constexpr int newArrivalCheckInterval = 4;

} // namespace

WebDashboardConnections::WebDashboardConnections(ControlHandler controlHandler)
    : m_controlHandler(std::move(controlHandler)), m_answerWakeup(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

WebDashboardConnections::~WebDashboardConnections()
{
    // shutdown() has normally run on the server thread already; descriptors are all that could be left.
    for (const auto &[fd, connection] : m_connections)
        ::close(fd);
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_answerWakeup >= 0)
        ::close(m_answerWakeup);
}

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
    if (m_epoll < 0) {
        // The wake-up for answers is in the set from the start, or there is no set.
        const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = m_answerWakeup;
        if (epoll < 0 || m_answerWakeup < 0 ||
            ::epoll_ctl(epoll, EPOLL_CTL_ADD, m_answerWakeup, &event) != 0) {
            *error = systemError(epoll < 0 || m_answerWakeup >= 0 ? errno : EMFILE);
            if (epoll >= 0)
                ::close(epoll);
            return false;
        }
        m_epoll = epoll;
        m_epollNotifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
        connect(m_epollNotifier, &QSocketNotifier::activated, this, &WebDashboardConnections::onEvents);
    }
    auto *listener = new QTcpServer(this);
    // The bounds are ours; a burst waits in the kernel's queue rather than being refused.
    listener->setListenBacklogSize(maxOpenConnections * 4);
    if (!listener->listen(address, port)) {
        *error = listener->errorString();
        delete listener;
        return false;
    }
    // Accepted here, not by Qt.
    listener->pauseAccepting();
    const int fd = int(listener->socketDescriptor());
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        *error = systemError(errno);
        delete listener;
        return false;
    }
    m_listener = listener;
    m_listenerFd = fd;
    m_listenerGeneration = generation;
    m_listeningPort = listener->serverPort();
    return true;
}

void WebDashboardConnections::stopListening()
{
    if (m_listenerFd >= 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listenerFd, nullptr);
    m_listenerFd = -1;
}

void WebDashboardConnections::closeListener()
{
    m_listeningPort = 0;
    if (!m_listener)
        return;
    // A client whose connection was already made is served like the others in flight, not reset.
    if (m_listenerFd >= 0) {
        std::vector<Ready> ready;
        acceptPending(ready);
        serveReady(ready);
    }
    stopListening();
    delete m_listener;
    m_listener = nullptr;
}

void WebDashboardConnections::shutdown()
{
    m_listeningPort = 0;
    stopListening();
    delete m_listener;
    m_listener = nullptr;
    while (!m_connections.empty())
        release(m_connections.begin()->second);
    m_awaitingControl.clear();
    {
        const QMutexLocker lock(&m_answersMutex);
        m_answers.clear();
        m_answersWaiting = false;
    }
    // Now, not later: the thread's event loop ends next.
    delete m_epollNotifier;
    m_epollNotifier = nullptr;
    if (m_epoll >= 0)
        ::close(m_epoll);
    m_epoll = -1;
}

void WebDashboardConnections::onEvents()
{
    epoll_event events[64];
    int count = 0;
    do {
        count = ::epoll_wait(m_epoll, events, int(std::size(events)), 0);
    } while (count < 0 && errno == EINTR);
    std::vector<Ready> ready;
    bool listenerReady = false;
    for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_listenerFd) {
            listenerReady = true;
            continue;
        }
        if (fd == m_answerWakeup) {
            eventfd_t wakeups = 0;
            ::eventfd_read(m_answerWakeup, &wakeups);
            continue;
        }
        const auto it = m_connections.find(fd);
        if (it == m_connections.end())
            continue;
        if (it->second.stage == Stage::sending)
            sendRest(it->second);
        else
            readFrom(it->second, ready);
    }
    // New connections last, so that a descriptor closed above and handed out again gets no event meant for
    // the connection before.
    if (listenerReady)
        acceptPending(ready);
    sendAnswers();
    serveReady(ready);
}

void WebDashboardConnections::acceptPending(std::vector<Ready> &ready)
{
    // Bounded, so a flood of connections refused at once still leaves this thread's other work its turn.
    for (int taken = 0; taken < maxOpenConnections * 4 && m_listenerFd >= 0; ++taken) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listenerFd, reinterpret_cast<sockaddr *>(&peer), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            if (isConnectionError(error))
                continue;
            // Out of descriptors or memory: accepting again at once would only fail again.
            stopListening();
            emit listenerFailed(m_listenerGeneration, systemError(error));
            return;
        }
        const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
        // Over a bound the connection is closed without a word.
        if (!admit(address)) {
            ::close(fd);
            continue;
        }
        Connection &connection = m_connections[fd];
        connection = Connection{};
        connection.fd = fd;
        const quint64 serial = connection.serial = ++m_nextSerial;
        connection.address = address;
        // Its request has usually arrived with it.
        readFrom(connection, ready);
        // One client that opens connections and sends nothing holds at most its own share: the others still
        // get in.
        const auto it = m_connections.find(fd);
        if (it != m_connections.end() && it->second.serial == serial && it->second.stage == Stage::reading &&
            it->second.headEnd < 0 && !holdIncomplete(it->second))
            release(it->second);
    }
}

bool WebDashboardConnections::admit(const QHostAddress &address)
{
    if (m_openConnections >= maxOpenConnections)
        return false;
    int &fromAddress = m_connectionsPerAddress[address];
    if (fromAddress >= maxOpenConnections - reservedForOtherAddresses)
        return false;
    ++fromAddress;
    ++m_openConnections;
    return true;
}

bool WebDashboardConnections::holdIncomplete(Connection &connection)
{
    int &incomplete = m_incompletePerAddress[connection.address];
    if (incomplete >= maxConnectionsPerAddress)
        return false;
    ++incomplete;
    connection.incomplete = true;
    return true;
}

void WebDashboardConnections::settle(Connection &connection)
{
    if (!connection.incomplete)
        return;
    connection.incomplete = false;
    const auto count = m_incompletePerAddress.find(connection.address);
    if (count != m_incompletePerAddress.end() && --*count <= 0)
        m_incompletePerAddress.erase(count);
}

void WebDashboardConnections::readFrom(Connection &connection, std::vector<Ready> &ready)
{
    if (connection.stage != Stage::reading) {
        // Anything sent after the request (a body, a second request on the same connection) is not served.
        discardInput(connection);
        return;
    }
    char chunk[readChunkBytes];
    bool closed = false;
    connection.inputDrained = false;
    for (;;) {
        // One byte past the limit shows that the limit was passed.
        const qsizetype room = maxRequestBytes + 1 - connection.bytes.size();
        if (room <= 0)
            break;
        const size_t wanted = size_t(std::min<qsizetype>(room, qsizetype(sizeof chunk)));
        const ssize_t count = ::read(connection.fd, chunk, wanted);
        if (count > 0) {
            connection.bytes.append(chunk, count);
            if (size_t(count) < wanted) {
                connection.inputDrained = true;
                break;
            }
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            connection.inputDrained = true;
            break;
        }
        closed = true;
        break;
    }
    const bool hadRequestLine = connection.completeLines > 0;
    switch (scan(connection)) {
    case Limit::requestLine:
        sendReply(connection, WebDashboardServer::errorResponse(QStringLiteral("414 URI Too Long"),
                                                                QStringLiteral("Request line too long")));
        return;
    case Limit::headerBlock:
        sendReply(connection,
                  WebDashboardServer::errorResponse(QStringLiteral("431 Request Header Fields Too Large"),
                                                    QStringLiteral("Header block too large")));
        return;
    case Limit::none:
        break;
    }
    if (!hadRequestLine && connection.completeLines > 0) {
        connection.target = WebDashboardServer::parseRequestPath(
            QString::fromUtf8(connection.bytes.constData(), connection.requestLineBytes));
        connection.controlPath = WebDashboardServer::isControlPath(pathOf(connection.target));
    }
    if (connection.headEnd >= 0) {
        settle(connection);
        ready.push_back({connection.fd, connection.serial, connection.controlPath});
        return;
    }
    if (closed) {
        // Gone before its request was complete.
        release(connection);
        return;
    }
    const qint64 now = steadyNowMs();
    if (connection.events == 0) {
        watch(connection, EPOLLIN);
        startTimer(connection, now + scaledMs(requestLineTimeoutMs));
    }
    // A read-only route needs nothing from the header block: a client that never ends it is served with what
    // came after a short grace. A control route waits for its whole block (where the PIN may travel) within
    // the request limit.
    if (!hadRequestLine && connection.completeLines > 0 && !connection.controlPath &&
        connection.deadlineMs - now > scaledMs(headerGraceMs)) {
        stopTimer(connection);
        startTimer(connection, now + scaledMs(headerGraceMs));
    }
}

void WebDashboardConnections::discardInput(Connection &connection)
{
    char chunk[readChunkBytes];
    for (int i = 0; i < maxDiscardedChunks; ++i) {
        const ssize_t count = ::read(connection.fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < qint64(sizeof chunk)) {
            // Empty, or the client has gone (which the reply's write will find out): nothing to watch for.
            if (count == 0 && connection.stage == Stage::awaitingControl)
                watch(connection, 0);
            break;
        }
    }
    connection.inputDrained = true;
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

void WebDashboardConnections::serveReady(std::vector<Ready> &ready)
{
    const auto serveEntry = [this](const Ready &entry) {
        const auto it = m_connections.find(entry.fd);
        if (it != m_connections.end() && it->second.serial == entry.serial &&
            it->second.stage == Stage::reading)
            serve(it->second);
    };
    // Control requests first: a GO that came in with a crowd of status polls does not wait for their replies.
    for (const Ready &entry : ready) {
        if (entry.control)
            serveEntry(entry);
    }
    // Nor does one that comes in while they are written: every few replies the answers of control requests
    // go out, and the new connections are taken, their control requests served at once and the rest queued
    // behind these.
    int written = 0;
    for (size_t i = 0; i < ready.size(); ++i) {
        if (ready[i].control)
            continue;
        serveEntry(ready[i]);
        if (++written % newArrivalCheckInterval != 0)
            continue;
        sendAnswers();
        if (m_listenerFd < 0 || ready.size() >= size_t(maxOpenConnections))
            continue;
        const size_t known = ready.size();
        acceptPending(ready);
        for (size_t j = known; j < ready.size(); ++j) {
            if (ready[j].control)
                serveEntry(ready[j]);
        }
    }
}

void WebDashboardConnections::serve(Connection &connection)
{
    stopTimer(connection);
    settle(connection);
    if (connection.headEnd >= 0)
        connection.bytes.truncate(connection.headEnd);
    if (connection.bytes.isEmpty() || !isValidUtf8(connection.bytes)) {
        release(connection);
        return;
    }
    if (!connection.controlPath) {
        sendReadOnly(connection, pathOf(connection.target));
        return;
    }
    serveControl(connection);
}

void WebDashboardConnections::sendReadOnly(Connection &connection, const QString &path)
{
    std::shared_ptr<const WebDashboardReplies> replies;
    {
        const QMutexLocker lock(&m_publishedMutex);
        replies = m_replies;
    }
    if (!replies) {
        sendReply(connection, {});
        return;
    }
    if (path == QLatin1String("/api/status")) {
        sendPieces(connection, replies->status->pieces(), replies->status);
        return;
    }
    if (path == QLatin1String("/api/help"))
        sendReply(connection, replies->help);
    else if (path == QLatin1String("/remote"))
        sendReply(connection, replies->remote);
    else if (path == QLatin1String("/view") && replies->hasShow)
        sendReply(connection, replies->view);
    else
        sendReply(connection, replies->landing);
}

void WebDashboardConnections::serveControl(Connection &connection)
{
    QString pin;
    {
        const QMutexLocker lock(&m_publishedMutex);
        pin = m_pin;
    }
    const QString &target = connection.target;
    const auto handOn = [&] {
        const quint64 id = ++m_nextControlId;
        connection.stage = Stage::awaitingControl;
        connection.controlId = id;
        // Nothing more is read from it until the answer goes out.
        watch(connection, 0);
        m_awaitingControl.insert(id, connection.fd);
        m_controlHandler(id, pathOf(target));
    };
    if (pin.isEmpty()) {
        handOn();
        return;
    }
    QString sentPin = headerValue(connection.bytes, "X-Remote-PIN");
    const qsizetype queryStart = target.indexOf(QLatin1Char('?'));
    if (sentPin.isEmpty() && queryStart >= 0) {
        sentPin =
            QUrlQuery(target.mid(queryStart + 1)).queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded);
    }
    if (sentPin.isEmpty()) {
        // No guess was made, so nothing counts against the address.
        sendReply(connection, WebDashboardServer::errorResponse(QStringLiteral("401 Unauthorized"),
                                                                QStringLiteral("PIN required")));
        return;
    }
    // Beyond its free attempts an address has one PIN looked at per delay step; every other attempt is
    // answered at once without a look, so parallel guesses gain nothing and nothing waits.
    const QHostAddress address = connection.address;
    const qint64 now = steadyNowMs();
    const auto failures = m_pinFailures.find(address);
    if (failures != m_pinFailures.end() && now < failures->blockedUntilMs) {
        sendReply(connection,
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
    sendReply(connection, WebDashboardServer::errorResponse(QStringLiteral("401 Unauthorized"),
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
    {
        const QMutexLocker lock(&m_answersMutex);
        m_answers.emplace_back(id, reply);
        m_answersWaiting = true;
    }
    ::eventfd_write(m_answerWakeup, 1);
}

void WebDashboardConnections::sendAnswers()
{
    if (!m_answersWaiting)
        return;
    std::vector<std::pair<quint64, QByteArray>> answers;
    {
        const QMutexLocker lock(&m_answersMutex);
        answers.swap(m_answers);
        m_answersWaiting = false;
    }
    for (const auto &[id, reply] : answers) {
        const auto it = m_connections.find(m_awaitingControl.take(id));
        if (it != m_connections.end() && it->second.stage == Stage::awaitingControl &&
            it->second.controlId == id) {
            it->second.inputDrained = false;
            sendReply(it->second, reply);
        }
    }
}

void WebDashboardConnections::sendReply(Connection &connection, const QByteArray &reply)
{
    sendPieces(connection, reply.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{reply}, nullptr);
}

void WebDashboardConnections::sendPieces(Connection &connection, QList<QByteArray> pieces,
                                         std::shared_ptr<const void> owner)
{
    stopTimer(connection);
    settle(connection);
    if (pieces.isEmpty()) {
        release(connection);
        return;
    }
    // Bytes left unread when the connection closes would make the close a reset, which can cost the client
    // the reply.
    if (!connection.inputDrained)
        discardInput(connection);
    connection.stage = Stage::sending;
    connection.bytes.clear();
    connection.reply = std::move(pieces);
    connection.replyOwner = std::move(owner);
    connection.replyPiece = 0;
    connection.replySent = 0;
    sendRest(connection);
}

void WebDashboardConnections::sendRest(Connection &connection)
{
    while (connection.replyPiece < connection.reply.size()) {
        const QByteArray &piece = connection.reply.at(connection.replyPiece);
        if (connection.replySent >= piece.size()) {
            ++connection.replyPiece;
            connection.replySent = 0;
            continue;
        }
        // More to come: the kernel need not send a short piece on its own.
        const int more = connection.replyPiece + 1 < connection.reply.size() ? MSG_MORE : 0;
        const ssize_t count = ::send(connection.fd, piece.constData() + connection.replySent,
                                     size_t(piece.size() - connection.replySent), MSG_NOSIGNAL | more);
        if (count > 0) {
            connection.replySent += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The rest goes out as the client makes room; one that never takes the reply does not hold a
            // connection slot for ever.
            if (connection.events != EPOLLOUT) {
                watch(connection, EPOLLOUT);
                startTimer(connection, steadyNowMs() + scaledMs(replyTimeoutMs));
            }
            return;
        }
        // The client has gone.
        break;
    }
    // All of it is with the kernel, which delivers it before the close.
    release(connection);
}

void WebDashboardConnections::release(Connection &connection)
{
    stopTimer(connection);
    settle(connection);
    --m_openConnections;
    const auto count = m_connectionsPerAddress.find(connection.address);
    if (count != m_connectionsPerAddress.end() && --*count <= 0)
        m_connectionsPerAddress.erase(count);
    if (connection.stage == Stage::awaitingControl)
        m_awaitingControl.remove(connection.controlId);
    // Closing takes it out of the epoll set too.
    const int fd = connection.fd;
    ::close(fd);
    m_connections.erase(fd);
}

void WebDashboardConnections::watch(Connection &connection, quint32 events)
{
    if (connection.events == events)
        return;
    epoll_event event{};
    event.events = events;
    event.data.fd = connection.fd;
    const int operation = connection.events == 0 ? EPOLL_CTL_ADD
                          : events == 0          ? EPOLL_CTL_DEL
                                                 : EPOLL_CTL_MOD;
    ::epoll_ctl(m_epoll, operation, connection.fd, &event);
    connection.events = events;
}

void WebDashboardConnections::startTimer(Connection &connection, qint64 deadlineMs)
{
    connection.deadlineMs = deadlineMs;
    connection.timerId =
        QObject::startTimer(int(std::max<qint64>(0, deadlineMs - steadyNowMs())), Qt::CoarseTimer);
    m_timers.insert(connection.timerId, connection.fd);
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
    const auto it = m_connections.find(m_timers.value(event->timerId(), -1));
    if (it == m_connections.end() || it->second.timerId != event->timerId()) {
        killTimer(event->timerId());
        m_timers.remove(event->timerId());
        return;
    }
    Connection &connection = it->second;
    stopTimer(connection);
    connection.inputDrained = false;
    if (connection.stage != Stage::reading) {
        release(connection);
        return;
    }
    if (connection.completeLines == 0) {
        // No complete request line in time: closed without a word.
        release(connection);
    } else if (connection.controlPath) {
        // Its header block did not end in time: not acted on, and no guess was made.
        sendReply(connection, WebDashboardServer::errorResponse(QStringLiteral("408 Request Timeout"),
                                                                QStringLiteral("Request incomplete")));
    } else {
        serve(connection);
    }
}
