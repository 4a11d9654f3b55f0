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

    // What to send back. A reply with `answer` false sends nothing and keeps the connection open, as a
    // server that hangs. "Content-Length" is added unless the headers carry one; the connection is closed
    // after the reply.
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        Headers headers;
        QByteArray body;
        bool answer = true;

        static Reply withStatus(int status, const QByteArray &reason, const QByteArray &body = {},
                                const Headers &headers = {});
        static Reply none();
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
    // Spins the event loop until that many requests have arrived or the time runs out.
    bool waitForRequests(int count, int timeoutMs = 5000) const;
    void closeConnections();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // One complete request at the front of the buffer is taken off it; false while it is incomplete.
    bool takeRequest(QByteArray &buffer, Request &request) const;
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    Responder m_responder;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_connectionCount = 0;
};
