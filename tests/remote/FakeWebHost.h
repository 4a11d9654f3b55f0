// A web host on 127.0.0.1 that records every HTTP request and answers it with a scripted status and body.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class FakeWebHost : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    explicit FakeWebHost(QObject *parent = nullptr);
    ~FakeWebHost() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:PORT" without a trailing slash.
    QString address() const;

    // The reply for every request whose path equals path; others get 200 with an empty body.
    void setReply(const QByteArray &path, Reply reply) { m_replies.insert(path, reply); }
    // While held, requests are recorded but not answered; releasing answers them all.
    void hold() { m_holding = true; }
    void release();

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsTo(const QByteArray &path) const;
    int heldCount() const { return int(m_held.size()); }

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &path);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    bool m_holding = false;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held;
};
