// An HTTP/1.1 server on 127.0.0.1 that records every request and answers each with a scripted reply.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // One received request, as it came over the wire.
    struct Request {
        QByteArray method;
        // The request target: path and query, undecoded ("/cms.php?api=1&show=a%20b").
        QByteArray target;
        QByteArray version;
        // In arrival order, names as sent.
        Headers headers;
        // After chunked transfer coding is removed.
        QByteArray body;

        // The first header of that name (compared without case); empty when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    // How the body goes out.
    enum class Delivery {
        // At once.
        whole,
        // One byte every dripIntervalMs: the connection is never silent, yet the reply takes for ever.
        drip,
        // Blanks without a length until the client goes away (or endlessCapBytes have gone out, so that a
        // client that takes it all still ends).
        endless,
    };

    // What to send back. A reply with `answer` false sends nothing and keeps the connection open, as a
    // server that hangs. "Content-Length" is added unless the headers carry one (an endless body has none of
    // its own); the connection is closed after the reply.
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        Headers headers;
        QByteArray body;
        bool answer = true;
        Delivery delivery = Delivery::whole;
        int dripIntervalMs = 0;
        qint64 endlessCapBytes = 0;

        static Reply withStatus(int status, const QByteArray &reason, const QByteArray &body = {},
                                const Headers &headers = {});
        static Reply none();
        // Status 200 with body, one byte every intervalMs.
        static Reply dripping(const QByteArray &body, int intervalMs);
        // Status 200 with a body that does not end; headers may announce a length of their own.
        static Reply endless(qint64 capBytes, const Headers &headers = {});
    };
    using Responder = std::function<Reply(const Request &request)>;

    // Listens at once on an ephemeral port; answers 200 with no body until told otherwise.
    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:<port>" without a trailing slash.
    QString baseUrl() const;

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // The same reply to every request.
    void setReply(const Reply &reply);

    const QList<Request> &requests() const { return m_requests; }
    int connectionCount() const { return m_connectionCount; }
    // Body bytes handed to the sockets, over all replies.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }
    // What the loopback sockets buffer between the server's writes and the client's reads: bodyBytesSent may
    // run this far ahead of what a client took.
    static constexpr qint64 socketSlackBytes = 16 * 1024 * 1024;
    // Spins the event loop until that many requests have arrived or the time runs out.
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    void closeConnections();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // One complete request at the front of the buffer is taken off it; false while it is incomplete.
    bool takeRequest(QByteArray &buffer, Request &request) const;
    void answer(QTcpSocket *socket, const Request &request);
    void dripBody(QTcpSocket *socket, const QByteArray &body, int intervalMs);
    void sendEndlessBody(QTcpSocket *socket, qint64 capBytes);

    QTcpServer m_server;
    Responder m_responder;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_connectionCount = 0;
    qint64 m_bodyBytesSent = 0;
};
