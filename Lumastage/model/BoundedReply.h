// Reads an HTTP reply whole within a byte bound and a total deadline, so that a server that sends without
// end, or drips its answer a byte at a time, can neither fill the memory nor keep its caller waiting for
// ever.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <optional>

class QNetworkReply;

class BoundedReply : public QObject {
public:
    // The bound on an answer that is never read (the reply to an upload): a server's short reply fits many
    // times over.
    static constexpr qint64 unreadAnswerMaxBytes = 64 * 1024;

    struct Bounds {
        // The most body bytes taken; a reply that announces or brings more is aborted. The network layer
        // holds no more than that either, however long the GUI thread is busy.
        qint64 maxBytes = 0;
        // From the start of the request to its last byte, before timer scaling. The request's transfer
        // time-out only measures silence, which a dripping server never lets run out.
        int deadlineMs = 0;
    };

    enum class Outcome {
        // The server's whole answer came in: httpStatus says what it was.
        answered,
        // No complete answer: no connection, a broken transfer, or silence beyond the transfer time-out.
        failed,
        tooLarge,
        timedOut,
    };

    struct Result {
        Outcome outcome = Outcome::failed;
        // As the server sent it, also on a failed transfer that had a status line.
        std::optional<int> httpStatus;
        // The whole body, only when answered.
        QByteArray body;
        // Why the request did not end in a whole answer, or what Qt says of an answer with an error status;
        // empty for a successful status.
        QString errorText;

        bool isOk() const { return outcome == Outcome::answered && httpStatus == 200; }
        // No status to go by: the request failed before the server's status line came, or broke a bound. A
        // transfer that broke after the status line is reported by that status.
        bool isTransportFailure() const
        {
            return outcome == Outcome::tooLarge || outcome == Outcome::timedOut ||
                   (outcome == Outcome::failed && !httpStatus);
        }
    };
    using Finished = std::function<void(const Result &result)>;

    // Takes over a reply that has just been sent (it is deleted once done) and calls finished exactly once,
    // from the event loop of the GUI thread, with the body or the reason. Nothing is called when context is
    // gone by then.
    static void read(QNetworkReply *reply, const Bounds &bounds, QObject *context, Finished finished);

    static QString tooLargeText(qint64 maxBytes);
    static QString timedOutText();

private:
    BoundedReply(QNetworkReply *reply, const Bounds &bounds, QObject *context, Finished finished);

    void refuseAnnouncedLength();
    void takeAvailable();
    void onFinished();
    // Aborts the transfer and completes with that outcome.
    void stop(Outcome outcome, const QString &errorText);
    void complete(const Result &result);

    QNetworkReply *m_reply = nullptr;
    Bounds m_bounds;
    // Without a context the completion always runs.
    bool m_hasContext = false;
    QPointer<QObject> m_context;
    Finished m_finished;
    QByteArray m_body;
    QTimer m_deadline;
    bool m_done = false;
};
