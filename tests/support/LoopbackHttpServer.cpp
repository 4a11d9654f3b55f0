/*
 * Serves HTTP/1.1 on loopback for tests. Each accepted socket gets a byte buffer in m_buffers;
 * onReadyRead appends to it, and takeRequest cuts complete requests off its front, each recorded
 * in m_requests and answered through the current responder. answer writes a status line and
 * headers, then sends the body at once, one byte per timer tick, or in topped-up chunks, and every
 * answered connection ends closed. A socket leaves m_buffers when it disconnects or when
 * closeConnections aborts it, and onReadyRead ignores sockets no longer there. m_bodyBytesSent
 * counts body bytes handed to sockets, not bytes the client read.
 */
#include "LoopbackHttpServer.h"

#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// A bound on what one test request may bring, so a runaway client cannot fill the memory.
constexpr qsizetype maxRequestBytes = 64 * 1024 * 1024;

} // namespace

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    // Linear search in arrival order, so with repeated names the first one wins.
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::withStatus(int status, const QByteArray &reason,
                                                                const QByteArray &body,
                                                                const Headers &headers)
{
    Reply reply;
    reply.status = status;
    reply.reason = reason;
    reply.body = body;
    reply.headers = headers;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::none()
{
    Reply reply;
    reply.answer = false;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::dripping(const QByteArray &body, int intervalMs)
{
    Reply reply = withStatus(200, "OK", body);
    reply.delivery = Delivery::drip;
    reply.dripIntervalMs = intervalMs;
    return reply;
}

LoopbackHttpServer::Reply LoopbackHttpServer::Reply::endless(qint64 capBytes, const Headers &headers)
{
    Reply reply = withStatus(200, "OK", {}, headers);
    reply.delivery = Delivery::endless;
    reply.endlessCapBytes = capBytes;
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent)
{
    // Default answer: status 200, reason OK and an empty body, so a test that sets nothing still
    // gets replies.
    m_responder = [](const Request &) { return Reply(); };
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    closeConnections();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port());
}

void LoopbackHttpServer::setReply(const Reply &reply)
{
    // The reply is captured by value, so later changes to the caller's Reply do not reach it.
    m_responder = [reply](const Request &) { return reply; };
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void LoopbackHttpServer::closeConnections()
{
    // The loop walks a copy of the keys, so it stays valid even if m_buffers changes while sockets
    // are aborted; the map is emptied afterwards anyway.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
    m_buffers.clear();
}

void LoopbackHttpServer::onNewConnection()
{
    // All pending connections are taken in one go, since one newConnection signal may stand for
    // several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        m_buffers.insert(socket, {});
        // The socket is captured by pointer; onReadyRead checks m_buffers before using it.
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Past 64 MiB buffered, the connection is aborted without an answer and the partial request is
    // not recorded.
    if (buffer.size() > maxRequestBytes) {
        socket->abort();
        return;
    }
    Request request;
    // Several pipelined requests from one read are each taken and answered; m_buffers is checked
    // again each round because answering may disconnect the socket, whose handler removes it.
    while (m_buffers.contains(socket) && takeRequest(m_buffers[socket], request)) {
        m_requests.append(request);
        answer(socket, request);
    }
}

bool LoopbackHttpServer::takeRequest(QByteArray &buffer, Request &request) const
{
    // Nothing is taken before the blank line that ends the head; the buffer stays as it is until
    // more bytes arrive.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // Split on single spaces into method, target and version; value() gives an empty array for a
    // missing part.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    Request parsed;
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    parsed.version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines were split on \n alone, so a trailing \r is cut from each header line.
        const QByteArray line = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with the colon first, are dropped; values are trimmed and
        // names kept as sent.
        if (colon > 0)
            parsed.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    qsizetype consumed = headEnd + 4;
    // Chunked coding wins over Content-Length when both are present.
    if (parsed.header("Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            const qsizetype sizeEnd = buffer.indexOf("\r\n", consumed);
            if (sizeEnd < 0)
                return false;
            bool ok = false;
            // The size is hex before any ';' extension: "1a;x=y" gives 26.
            const qsizetype size =
                buffer.mid(consumed, sizeEnd - consumed).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            // Takes nothing until the whole chunk and its CRLF are there: a 5-byte chunk needs the
            // size line, 2, 5 and 2 more bytes.
            if (buffer.size() < sizeEnd + 2 + size + 2)
                return false;
            if (size == 0) {
                // No trailers are expected from the clients under test.
                consumed = sizeEnd + 4;
                break;
            }
            body += buffer.mid(sizeEnd + 2, size);
            consumed = sizeEnd + 2 + size + 2;
        }
        parsed.body = body;
    } else {
        // A missing or unparsable Content-Length reads as 0, so the body is empty.
        const qsizetype length = parsed.header("Content-Length").toLongLong();
        if (buffer.size() < consumed + length)
            return false;
        parsed.body = buffer.mid(consumed, length);
        consumed += length;
    }
    // Only a complete request is cut from the buffer and written to request; every early return
    // above leaves both untouched.
    buffer.remove(0, consumed);
    request = parsed;
    return true;
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    const Reply reply = m_responder(request);
    if (!reply.answer)
        return;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool hasLength = false;
    for (const auto &header : reply.headers) {
        // A Content-Length from the caller is kept and none is added; an endless body gets none,
        // so the client reads until the close.
        hasLength = hasLength || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        bytes += header.first + ": " + header.second + "\r\n";
    }
    if (!hasLength && reply.delivery != Delivery::endless)
        bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    switch (reply.delivery) {
    case Delivery::whole:
        socket->write(bytes + reply.body);
        m_bodyBytesSent += reply.body.size();
        socket->flush();
        socket->disconnectFromHost();
        break;
    case Delivery::drip:
        socket->write(bytes);
        dripBody(socket, reply.body, reply.dripIntervalMs);
        break;
    case Delivery::endless:
        socket->write(bytes);
        sendEndlessBody(socket, reply.endlessCapBytes);
        break;
    }
}

void LoopbackHttpServer::dripBody(QTcpSocket *socket, const QByteArray &body, int intervalMs)
{
    // Owned by the socket: a client that goes away ends the drip.
    auto *timer = new QTimer(socket);
    // Held in a shared_ptr so that every tick of the lambda sees and advances the same count.
    auto sent = std::make_shared<qsizetype>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, sent] {
        // After the last byte the next tick closes: a 3-byte body at 100 ms ends about 400 ms
        // after the head.
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(*sent, 1));
        ++*sent;
        ++m_bodyBytesSent;
    });
    timer->start(intervalMs);
}

void LoopbackHttpServer::sendEndlessBody(QTcpSocket *socket, qint64 capBytes)
{
    // Kept a little ahead of the client, so the body goes as fast as the client takes it and no faster.
    constexpr qint64 chunkBytes = 256 * 1024;
    const QByteArray chunk(chunkBytes, ' ');
    auto sent = std::make_shared<qint64>(0);
    const auto topUp = [this, socket, chunk, sent, capBytes] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Keeps under 1 MiB queued, and bytesWritten calls this again as the queue drains. The cap
        // can be passed by up to one chunk: a cap of 100 still sends a full 256 KiB chunk.
        while (socket->bytesToWrite() < 4 * chunkBytes && *sent < capBytes) {
            socket->write(chunk);
            *sent += chunk.size();
            m_bodyBytesSent += chunk.size();
        }
        // Closes only once the queue is empty, so the last chunk is not cut off.
        if (*sent >= capBytes && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    // With the socket as context, the connection stops the top-ups when it is destroyed.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    // The first top-up runs now, since bytesWritten fires only after something has been written.
    topUp();
}
