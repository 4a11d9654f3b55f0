// One AMCP command over a TCP connection of its own: one line out, the reply read until it is complete.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

// Kept apart from the device's live link so that its reply never mixes with the replies waiting there.
// A request always finishes exactly once (reply complete, peer closed, error, size bound or deadline) and
// then deletes itself; only the end of the application can destroy it earlier, and then it stays silent.
class AmcpOneShotRequest : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        // The completion rule accepted the reply.
        complete,
        // The peer ended its side before the rule accepted the reply.
        peerClosed,
        // Refused, unreachable, or a send or receive error.
        failed,
        // The reply reached the size bound before the rule accepted it.
        overflow,
        // The deadline passed, whether or not the connection ever became ready.
        timedOut,
    };

    // Whether the bytes gathered so far make up the whole reply.
    using CompletionRule = std::function<bool(const QByteArray &gathered)>;
    // Runs on the GUI thread with everything gathered, status line included.
    using Finished = std::function<void(Outcome outcome, const QByteArray &gathered)>;

    // Sends command plus CR LF as UTF-8 to host:port. The deadline counts from this call. Finished may run
    // before start returns when the socket fails at once.
    static void start(const QString &host, quint16 port, const QString &command, int deadlineMs,
                      qsizetype maxReplyBytes, CompletionRule isComplete, Finished finished);

    ~AmcpOneShotRequest() override;

private:
    AmcpOneShotRequest(QByteArray line, int deadlineMs, qsizetype maxReplyBytes, CompletionRule isComplete,
                       Finished finished);

    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    // Appends what the socket holds; true when the request has finished because of it.
    bool gather();
    void finish(Outcome outcome);

    QTcpSocket m_socket;
    QTimer m_deadline;
    QByteArray m_line;
    QByteArray m_gathered;
    qsizetype m_maxReplyBytes = 0;
    CompletionRule m_isComplete;
    Finished m_finished;
    bool m_done = false;
};
