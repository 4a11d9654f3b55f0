#include "TCPConnection.h"

#include "model/OffGuiThread.h"
#include "model/TimerScale.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString notConnectedText = QStringLiteral("Not connected");
const QString disconnectedText = QStringLiteral("Disconnected");
const QString noReplyText = QStringLiteral("No reply within 5 s");
const QString repliesNotReadText = QStringLiteral("Replies are not read on this link");
const QString lineTooLongText = QStringLiteral("Reply line exceeded 1 MiB");
const QString replyTooLongText = QStringLiteral("Reply exceeded 64 MiB");

// The return code of an AMCP status line: three digits at its start (after blanks), then a blank or the end.
std::optional<int> returnCode(QByteArrayView line)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    if (line.size() - start < 3)
        return std::nullopt;
    int code = 0;
    for (qsizetype i = start; i < start + 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return std::nullopt;
        code = code * 10 + (line[i] - '0');
    }
    if (line.size() > start + 3 && line[start + 3] != ' ' && line[start + 3] != '\t')
        return std::nullopt;
    return code;
}

} // namespace

TCPConnection::TCPConnection(const ServerSettings &settings, ReplyFraming framing, QObject *parent)
    : ServerConnection(parent), m_settings(settings), m_framing(framing)
{
    m_restartTimer.setSingleShot(true);
    QObject::connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        if (m_socket)
            startAttempt();
    });
    m_clock.start();
}

TCPConnection::~TCPConnection()
{
    // A released link calls no callback; its open requests are answered from the event loop.
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        delete m_socket;
    }
    failPending(disconnectedText, Delivery::fromEventLoop);
}

void TCPConnection::connect()
{
    if (m_socket)
        return;
    if (m_settings.port < 0 || m_settings.port > 65535) {
        if (onError)
            onError(QStringLiteral("Invalid port: %1").arg(m_settings.port));
        if (onStateChanged)
            onStateChanged(false);
        return;
    }
    m_socket = new QTcpSocket(this);
    // Qt reads no further while this much is unread, so one turn of the event loop frames at most this
    // much of a long list and the window keeps running while the rest arrives.
    m_socket->setReadBufferSize(readChunkBytes);
    QObject::connect(m_socket, &QAbstractSocket::stateChanged, this, &TCPConnection::onSocketStateChanged);
    QObject::connect(m_socket, &QAbstractSocket::connected, this, &TCPConnection::onConnected);
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, &TCPConnection::onSocketError);
    QObject::connect(m_socket, &QIODevice::readyRead, this, &TCPConnection::onReadyRead);
    QObject::connect(m_socket, &QIODevice::bytesWritten, this, &TCPConnection::completeFlushedWrites);
    startAttempt();
}

void TCPConnection::startAttempt()
{
    m_restartTimer.stop();
    m_socket->abort();
    m_attemptFailed = false;
    m_reportedConnecting = false;
    m_bytesQueued = 0;
    resetFraming();

    auto protocol = QAbstractSocket::AnyIPProtocol;
    if (!m_settings.networkInterface.isEmpty()) {
        const QHostAddress local(m_settings.networkInterface);
        if (local.isNull()) {
            fail(QStringLiteral("Invalid local address: %1").arg(m_settings.networkInterface));
            return;
        }
        // A failed bind reports through errorOccurred; fail() also covers a Qt that stays silent.
        if (!m_socket->bind(local, 0)) {
            fail(m_socket->errorString());
            return;
        }
        protocol = local.protocol() == QAbstractSocket::IPv6Protocol ? QAbstractSocket::IPv6Protocol
                                                                     : QAbstractSocket::IPv4Protocol;
    }
    m_socket->connectToHost(m_settings.host, quint16(m_settings.port), QIODevice::ReadWrite, protocol);
}

void TCPConnection::disconnect()
{
    m_restartTimer.stop();
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    QPointer<TCPConnection> self(this);
    if (onStateChanged)
        onStateChanged(false);
    if (self)
        failPending(disconnectedText);
}

void TCPConnection::onSocketStateChanged(QAbstractSocket::SocketState state)
{
    const bool preparing =
        state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
    if (!preparing || m_reportedConnecting)
        return;
    m_reportedConnecting = true;
    if (onError)
        onError(QStringLiteral("Connecting to %1:%2...").arg(m_settings.host).arg(m_settings.port));
}

void TCPConnection::onConnected()
{
    // Commands are small and follow each other closely (a GO may send several): none waits for an ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QPointer<TCPConnection> self(this);
    if (onError)
        onError(std::nullopt);
    if (self && onStateChanged)
        onStateChanged(true);
}

void TCPConnection::onSocketError()
{
    if (m_socket)
        fail(m_socket->errorString());
}

void TCPConnection::fail(const QString &reason)
{
    if (m_attemptFailed || !m_socket)
        return;
    m_attemptFailed = true;
    // The socket is not torn down here: Qt may still be inside its own error handling. The restart
    // aborts it, and nothing it reads in the meantime is taken.
    m_restartTimer.start(scaledMs(restartDelayMs));
    QPointer<TCPConnection> self(this);
    if (onError)
        onError(QStringLiteral("Failed: ") + reason);
    if (self && onStateChanged)
        onStateChanged(false);
    if (self)
        failPending(reason);
}

bool TCPConnection::isUsable() const
{
    return m_socket && !m_attemptFailed && m_socket->state() != QAbstractSocket::UnconnectedState;
}

void TCPConnection::send(const QString &text, SendCompletion completion)
{
    if (!isUsable()) {
        if (completion)
            completion(linkError(notConnectedText));
        return;
    }
    if (m_framing == ReplyFraming::amcp)
        m_awaitedReplies.push_back(ReplySlot{m_nextSlotId++, replyDeadlineMs(), {}});
    if (!write((text + QStringLiteral("\r\n")).toUtf8(), std::move(completion)) &&
        m_framing == ReplyFraming::amcp)
        m_awaitedReplies.pop_back();
    pruneAwaitedReplies();
}

void TCPConnection::sendData(const QByteArray &bytes, SendCompletion completion)
{
    if (!isUsable()) {
        if (completion)
            completion(linkError(notConnectedText));
        return;
    }
    write(bytes, std::move(completion));
}

void TCPConnection::sendWithResponse(const QString &text, ReplyCompletion completion)
{
    if (!completion)
        completion = [](const LinkReply &) {};
    if (!isUsable()) {
        completion(LinkReply{{}, linkError(notConnectedText)});
        return;
    }
    if (m_framing == ReplyFraming::none) {
        completion(LinkReply{{}, linkError(repliesNotReadText)});
        return;
    }
    const quint64 id = m_nextSlotId++;
    m_awaitedReplies.push_back(ReplySlot{id, replyDeadlineMs(), std::move(completion)});
    if (!write((text + QStringLiteral("\r\n")).toUtf8(), {})) {
        ReplySlot slot = std::move(m_awaitedReplies.back());
        m_awaitedReplies.pop_back();
        slot.completion(LinkReply{{}, linkError(m_socket->errorString())});
        return;
    }
    QTimer::singleShot(scaledMs(replyTimeoutMs), this, [this, id] { expireRequest(id); });
    pruneAwaitedReplies();
}

bool TCPConnection::write(const QByteArray &bytes, SendCompletion completion)
{
    if (m_socket->write(bytes) != bytes.size()) {
        if (completion)
            completion(linkError(m_socket->errorString()));
        return false;
    }
    m_bytesQueued += bytes.size();
    m_pendingWrites.push_back(PendingWrite{m_bytesQueued, std::move(completion)});
    // Out now, not on a later pass of the event loop: the time from call to wire matters.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
    completeFlushedWrites();
    return true;
}

void TCPConnection::completeFlushedWrites()
{
    // Qt does not report bytesWritten for writes made from inside its own bytesWritten emission, so what
    // left is counted from what is still buffered.
    if (m_completingWrites)
        return;
    m_completingWrites = true;
    QPointer<TCPConnection> self(this);
    while (self && m_socket && !m_pendingWrites.empty() &&
           m_pendingWrites.front().endOffset <= m_bytesQueued - m_socket->bytesToWrite()) {
        SendCompletion completion = std::move(m_pendingWrites.front().completion);
        m_pendingWrites.pop_front();
        if (completion)
            completion(std::nullopt);
    }
    if (self)
        m_completingWrites = false;
}

void TCPConnection::expireRequest(quint64 id)
{
    for (ReplySlot &slot : m_awaitedReplies) {
        if (slot.id != id)
            continue;
        // The slot stays in line: its late reply must still be consumed so later replies keep their match.
        ReplyCompletion completion = std::move(slot.completion);
        slot.completion = nullptr;
        if (completion)
            completion(LinkReply{{}, linkError(noReplyText)});
        return;
    }
}

qint64 TCPConnection::replyDeadlineMs() const
{
    return m_clock.elapsed() + scaledMs(replyTimeoutMs);
}

void TCPConnection::pruneAwaitedReplies()
{
    const qint64 now = m_clock.elapsed();
    while (m_awaitedReplies.size() > size_t(maxAwaitedReplies)) {
        const ReplySlot &oldest = m_awaitedReplies.front();
        if (oldest.completion || now < oldest.deadlineMs)
            break;
        m_awaitedReplies.pop_front();
    }
}

void TCPConnection::onReadyRead()
{
    if (!m_socket)
        return;
    // At most the read buffer's size: what follows is read on a later turn of the event loop.
    const QByteArray bytes = m_socket->readAll();
    if (m_attemptFailed || m_framing == ReplyFraming::none)
        return;
    if (m_awaitedReplies.empty())
        return;
    m_receiveBuffer += bytes;
    deliverReplies();
}

void TCPConnection::resetFraming()
{
    m_receiveBuffer.clear();
    m_reply.clear();
    m_replyLinesToFollow = noReplyStarted;
}

void TCPConnection::deliverReplies()
{
    // Lines are looked at once each, as they complete, so that a list of many megabytes arriving in small
    // reads costs time in proportion to its size.
    qsizetype scanned = 0;
    while (!m_awaitedReplies.empty()) {
        const qsizetype lineEnd = m_receiveBuffer.indexOf('\n', scanned);
        if (lineEnd < 0)
            break;
        QByteArrayView line(m_receiveBuffer.constData() + scanned, lineEnd - scanned);
        scanned = lineEnd + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() > maxReceiveBufferBytes) {
            failOversized(lineTooLongText);
            return;
        }
        if (m_replyLinesToFollow == noReplyStarted) {
            // 200 runs up to and including an empty line, 201 and 400 carry one more line, every other
            // code is one line. A line without a return code cannot start a reply and is dropped, so that
            // stray text does not shift every later reply onto the wrong command.
            const std::optional<int> code = returnCode(line);
            if (!code)
                continue;
            m_replyLinesToFollow = *code == 200 ? upToEmptyLine : (*code == 201 || *code == 400) ? 1 : 0;
        } else if (m_replyLinesToFollow > 0) {
            --m_replyLinesToFollow;
        } else if (line.isEmpty()) {
            m_replyLinesToFollow = 0;
        }
        m_reply += line;
        m_reply += "\r\n";
        if (m_reply.size() > maxReplyBytes) {
            failOversized(replyTooLongText);
            return;
        }
        if (m_replyLinesToFollow != 0)
            continue;

        m_receiveBuffer.remove(0, scanned);
        scanned = 0;
        m_replyLinesToFollow = noReplyStarted;
        ReplySlot slot = std::move(m_awaitedReplies.front());
        m_awaitedReplies.pop_front();
        if (!handOver(std::move(slot), std::exchange(m_reply, {})))
            return;
    }
    if (m_awaitedReplies.empty()) {
        resetFraming();
        return;
    }
    // Only the line still open stays in the buffer; it must not grow without end either.
    m_receiveBuffer.remove(0, scanned);
    if (m_receiveBuffer.size() > maxReceiveBufferBytes)
        failOversized(lineTooLongText);
}

bool TCPConnection::handOver(ReplySlot slot, QByteArray reply)
{
    // A reply nobody waits for any more is dropped undecoded.
    if (!slot.completion)
        return true;
    const quint64 id = slot.id;
    if (reply.size() <= decodeOnGuiThreadBytes) {
        m_framedReplies->push_back(
            FramedReply{id, std::move(slot.completion), LinkReply{QString::fromUtf8(reply), std::nullopt}});
        return completeFramedReplies();
    }
    // Decoding tens of megabytes would hold the window; the reply waits in line meanwhile, and every reply
    // after it waits behind it, so that the order of completions stays the order of the commands. The
    // application is the context: the reply completes also when the link has gone by then.
    m_framedReplies->push_back(FramedReply{id, std::move(slot.completion), std::nullopt});
    runOffGuiThread(
        QCoreApplication::instance(), [bytes = std::move(reply)] { return QString::fromUtf8(bytes); },
        [line = m_framedReplies, id](QString text) {
            for (FramedReply &framed : *line) {
                if (framed.id == id) {
                    framed.outcome = LinkReply{std::move(text), std::nullopt};
                    completeInOrder(*line, [] { return true; });
                    return;
                }
            }
        });
    return true;
}

bool TCPConnection::completeFramedReplies()
{
    QPointer<TCPConnection> self(this);
    // The line is held here: a completion may take it from the link, or release the link.
    const std::shared_ptr<FramedReplies> line = m_framedReplies;
    completeInOrder(*line, [&self] { return !self.isNull(); });
    return !self.isNull();
}

void TCPConnection::completeInOrder(FramedReplies &line, const std::function<bool()> &keepGoing)
{
    while (!line.empty() && line.front().outcome && keepGoing()) {
        FramedReply framed = std::move(line.front());
        line.pop_front();
        if (framed.completion)
            framed.completion(std::move(*framed.outcome));
    }
}

void TCPConnection::failOversized(const QString &reason)
{
    if (!m_socket)
        return;
    m_socket->abort();
    fail(reason);
}

void TCPConnection::failPending(const QString &description, Delivery delivery)
{
    auto writes = std::make_shared<std::deque<PendingWrite>>();
    writes->swap(m_pendingWrites);
    // Replies that arrived in full complete as received (those still being decoded once their text is there);
    // the commands still awaiting theirs follow with the error, so the order stays the order of the commands.
    const LinkError error = linkError(description);
    const std::shared_ptr<FramedReplies> line =
        std::exchange(m_framedReplies, std::make_shared<FramedReplies>());
    for (ReplySlot &slot : m_awaitedReplies) {
        if (slot.completion)
            line->push_back(FramedReply{slot.id, std::move(slot.completion), LinkReply{{}, error}});
    }
    m_awaitedReplies.clear();
    resetFraming();
    m_bytesQueued = 0;

    // Only the moved-out copies are touched from here on: a completion may release the link.
    deliver(delivery, [writes, line, error] {
        for (PendingWrite &pending : *writes) {
            if (pending.completion)
                pending.completion(error);
        }
        completeInOrder(*line, [] { return true; });
    });
}
