/*
 * Sends a single AMCP command line on its own TCP connection and gathers the reply until a
 * caller-supplied completion rule accepts it. start builds a self-owned request, starts its
 * deadline and connects, and the socket signals then drive it: connected writes the line, and
 * readyRead, errors and disconnects all go through gather. gather appends bytes and checks the
 * completion rule and the size bound. Every end path funnels into finish, which a done flag keeps
 * to one run; finish tears the socket down, schedules deletion and hands the outcome and gathered
 * bytes to the callback.
 */
#include "AmcpOneShotRequest.h"

#include <QCoreApplication>

namespace {
// Each read takes at most this much, so that a reply is checked against its rule and bound in small steps.
constexpr qint64 readChunkBytes = 65536;
} // namespace

void AmcpOneShotRequest::start(const QString &host, quint16 port, const QString &command, int deadlineMs,
                               qsizetype maxReplyBytes, CompletionRule isComplete, Finished finished)
{
    // Owned by the application object so that nothing outlives it; deletes itself once finished.
    auto *request = new AmcpOneShotRequest((command + QStringLiteral("\r\n")).toUtf8(), deadlineMs,
                                           maxReplyBytes, std::move(isComplete), std::move(finished));
    // Reparenting to the application object means a request that is still running when the
    // application ends is destroyed with it; its destructor then disconnects the socket first, so
    // the callback never runs.
    request->setParent(QCoreApplication::instance());
    request->m_deadline.start();
    // Connection failure, including a failed host lookup, arrives through errorOccurred; the
    // deadline started just above covers lookup and connect too.
    request->m_socket.connectToHost(host, port);
}

AmcpOneShotRequest::AmcpOneShotRequest(QByteArray line, int deadlineMs, qsizetype maxReplyBytes,
                                       CompletionRule isComplete, Finished finished)
    : m_line(std::move(line)), m_maxReplyBytes(maxReplyBytes), m_isComplete(std::move(isComplete)),
      m_finished(std::move(finished))
{
    // Capping the socket's own buffer at one chunk keeps unread bytes from piling up inside the
    // socket beyond what one gather step handles.
    m_socket.setReadBufferSize(readChunkBytes);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(deadlineMs);
    QObject::connect(&m_deadline, &QTimer::timeout, this, [this] { finish(Outcome::timedOut); });
    QObject::connect(&m_socket, &QTcpSocket::connected, this, &AmcpOneShotRequest::onConnected);
    QObject::connect(&m_socket, &QTcpSocket::readyRead, this, &AmcpOneShotRequest::onReadyRead);
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, this, &AmcpOneShotRequest::onSocketError);
    QObject::connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        // Bytes may still be waiting when the peer closes; they are gathered first, and peerClosed
        // is reported only if they did not complete the reply or hit the bound.
        if (!gather())
            finish(Outcome::peerClosed);
    });
}

AmcpOneShotRequest::~AmcpOneShotRequest()
{
    // The socket is destroyed after this body; it must not reach the handlers of a half-destroyed object.
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
}

void AmcpOneShotRequest::onConnected()
{
    m_socket.write(m_line);
}

void AmcpOneShotRequest::onReadyRead()
{
    gather();
}

void AmcpOneShotRequest::onSocketError(QAbstractSocket::SocketError error)
{
    // As on disconnect, the bytes already received may complete the reply, so they take precedence
    // over the error.
    if (gather())
        return;
    // A remote close counts as peerClosed; every other socket error, such as refused or
    // unreachable, counts as failed.
    finish(error == QAbstractSocket::RemoteHostClosedError ? Outcome::peerClosed : Outcome::failed);
}

bool AmcpOneShotRequest::gather()
{
    if (m_done)
        return true;
    // An empty read ends the loop so that a socket reporting bytes it cannot deliver does not spin
    // here.
    while (m_socket.bytesAvailable() > 0) {
        const QByteArray bytes = m_socket.read(readChunkBytes);
        if (bytes.isEmpty())
            break;
        m_gathered += bytes;
        // The rule is checked before the size bound, so a reply that completes exactly at or past
        // the bound still counts as complete.
        if (m_isComplete && m_isComplete(m_gathered)) {
            finish(Outcome::complete);
            return true;
        }
        if (m_gathered.size() >= m_maxReplyBytes) {
            finish(Outcome::overflow);
            return true;
        }
    }
    return false;
}

void AmcpOneShotRequest::finish(Outcome outcome)
{
    if (m_done)
        return;
    // Set first, so that signals raised by the abort below or a later gather call see the request
    // as finished.
    m_done = true;
    m_deadline.stop();
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
    // Deletion is deferred, so the members used below stay valid for the rest of this call and for
    // the callback.
    deleteLater();
    // Moved into locals so the callback's data does not depend on members of an object already
    // scheduled for deletion.
    const Finished finished = std::move(m_finished);
    const QByteArray gathered = std::move(m_gathered);
    if (finished)
        finished(outcome, gathered);
}
