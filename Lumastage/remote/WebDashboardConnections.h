// The HTTP server's own thread: the listener and every connection, the request limits, the read-only replies
// and the wrong-PIN slow-down. Only a control route with an accepted PIN leaves this thread, for the GUI.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <functional>
#include <memory>

// What the GUI thread publishes for this thread to serve as it stands: complete replies, never changed once
// published, so one can be written while the next is being built.
struct WebDashboardReplies {
    QByteArray status;
    QByteArray landing;
    QByteArray remote;
    QByteArray view;
    QByteArray help;
    // "/view" is the live page only while a show is attached; otherwise the landing page.
    bool hasShow = false;
};

// Lives on the server thread: listen(), closeListener(), shutdown() and answerControl() are called there
// (the GUI thread reaches them through queued or blocking calls); publish() and setPin() from any thread.
class WebDashboardConnections : public QObject {
    Q_OBJECT
public:
    // A complete control request whose PIN was accepted (or none is set). Called on this thread; it must only
    // hand the request on. The answer comes back through answerControl(id, ...).
    using ControlHandler = std::function<void(quint64 id, const QString &path)>;

    // A request line longer than this gets 414; a header block that ends beyond it gets 431.
    static constexpr qsizetype maxRequestBytes = 65536;
    // More header lines than this are no request a controller or browser sends: 431.
    static constexpr int maxHeaderLines = 100;
    // A client that has not sent a complete request line by then is dropped; a control request whose header
    // block has not ended by then gets 408.
    static constexpr int requestLineTimeoutMs = 5000;
    // Once the request line of a read-only route is in, the rest of its header block gets this long to arrive
    // before the request is served with what came.
    static constexpr int headerGraceMs = 500;
    // A reply the client does not take within this time is dropped with its connection.
    static constexpr int replyTimeoutMs = 10000;
    static constexpr int maxOpenConnections = 128;
    // So that the connections of one address never lock out another.
    static constexpr int maxConnectionsPerAddress = 16;
    // After this many wrong PINs from one address, the next PIN from it is looked at only after a delay that
    // doubles with every further wrong one.
    static constexpr int freePinFailures = 3;
    static constexpr int firstPinDelayMs = 1000;
    static constexpr int maxPinDelayMs = 30000;
    // An address whose last wrong PIN is older than this starts afresh.
    static constexpr int pinFailureMemoryMs = 10 * 60 * 1000;

    explicit WebDashboardConnections(ControlHandler controlHandler);
    ~WebDashboardConnections() override;

    void publish(std::shared_ptr<const WebDashboardReplies> replies);
    void setPin(const QString &pin);

    // generation comes back with a failure report of this listener.
    bool listen(const QHostAddress &address, quint16 port, int generation, QString *error);
    quint16 listeningPort() const { return m_listeningPort.load(); }
    // Requests being served finish on their own.
    void closeListener();
    // Closes the listener and every connection: nothing is answered or handed on afterwards.
    void shutdown();
    void answerControl(quint64 id, const QByteArray &reply);

signals:
    void listenerFailed(int generation, const QString &error);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Stage { reading, awaitingControl, sending };
    struct Connection {
        QHostAddress address;
        QByteArray bytes;
        Stage stage = Stage::reading;
        int timerId = 0;
        qint64 deadlineMs = 0;
        // Where the line being read starts, and from where the search for its end goes on, so bytes that
        // arrive one at a time are not searched again and again.
        qsizetype lineStart = 0;
        qsizetype scanFrom = 0;
        int completeLines = 0;
        qsizetype requestLineBytes = 0;
        qsizetype headEnd = -1;
        bool controlPath = false;
    };
    // Wrong-PIN bookkeeping of one client address.
    struct PinFailures {
        int count = 0;
        qint64 lastFailureMs = 0;
        // Monotonic moment before which no PIN from this address is looked at.
        qint64 blockedUntilMs = 0;
    };
    enum class Limit { none, requestLine, headerBlock };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // Finds the line ends among the new bytes; says which limit the request broke, if any.
    Limit scan(Connection &connection);
    void serve(QTcpSocket *socket, Connection &connection);
    void serveControl(QTcpSocket *socket, Connection &connection, const QString &target,
                      const QByteArray &head);
    QByteArray readOnlyReply(const QString &path) const;
    void sendReply(QTcpSocket *socket, const QByteArray &reply);
    // Forgets the connection and gives up its slots; abort for a connection left unanswered.
    void release(QTcpSocket *socket, bool abort);
    void startTimer(Connection &connection, QTcpSocket *socket, int ms);
    void stopTimer(Connection &connection);
    void notePinFailure(const QHostAddress &address, qint64 now);

    ControlHandler m_controlHandler;
    QTcpServer *m_listener = nullptr;
    std::atomic<quint16> m_listeningPort = 0;
    QHash<QTcpSocket *, Connection> m_connections;
    QHash<int, QTcpSocket *> m_timers;
    QHash<quint64, QTcpSocket *> m_awaitingControl;
    quint64 m_nextControlId = 0;
    // Counted from the accept on, also while Qt still holds the socket as pending.
    int m_openConnections = 0;
    QHash<QHostAddress, int> m_connectionsPerAddress;
    QHash<QHostAddress, PinFailures> m_pinFailures;

    // Written by the GUI thread, read here per request.
    mutable QMutex m_publishedMutex;
    std::shared_ptr<const WebDashboardReplies> m_replies;
    QString m_pin;
};
