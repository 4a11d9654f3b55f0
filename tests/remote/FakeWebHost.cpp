/*
 * Runs a minimal HTTP server on the loopback address. Each connection's bytes collect in a
 * per-socket buffer until one whole request, headers plus a Content-Length body, is there. The
 * request is then recorded and either answered from the reply table or parked while hold is on.
 * Every answer closes the connection.
 */
#include "FakeWebHost.h"

#include <QHostAddress>

FakeWebHost::FakeWebHost(QObject *parent) : QObject(parent)
{
    // With no port given, the system picks a free one, which port and address read back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Dropping the buffer here keeps m_buffers from holding a pointer to a deleted
                // socket.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeWebHost::~FakeWebHost()
{
    // The sockets belong to the server, which outlives the bookkeeping their disconnect would touch.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        delete socket;
    }
}

QString FakeWebHost::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QList<FakeWebHost::Request> FakeWebHost::requestsTo(const QByteArray &path) const
{
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void FakeWebHost::release()
{
    m_holding = false;
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, path] : held) {
        if (socket)
            answer(socket, path);
    }
}

void FakeWebHost::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The headers are not complete yet, so the bytes are kept for the next readyRead.
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // Example: a header end at offset 40 with Content-Length 10 needs 54 buffered bytes. A shorter
    // buffer waits, and the headers are parsed again on the next call.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    m_requests.append(request);
    if (m_holding) {
        // The QPointer turns null if the socket is deleted while held, and release then skips it.
        m_held.append({QPointer<QTcpSocket>(socket), request.path});
        return;
    }
    answer(socket, request.path);
}

void FakeWebHost::answer(QTcpSocket *socket, const QByteArray &path)
{
    // A path with no reply set gets a default Reply: status 200 with an empty body.
    const Reply reply = m_replies.value(path);
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += reply.body;
    socket->write(bytes);
    socket->disconnectFromHost();
}
