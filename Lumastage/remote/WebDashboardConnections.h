// The HTTP server's own thread: the listener and every connection, the request limits, the read-only replies
// and the wrong-PIN slow-down. Only a control route with an accepted PIN leaves this thread, for the GUI.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QSocketNotifier;
class QTcpServer;
class WebDashboardStatusReply;

// What the GUI thread publishes for this thread to serve as it stands: complete replies (the status as the
// pieces of one moment, put together as they are sent), never changed once published, so one can be written
// while the next is being built.
struct WebDashboardReplies {
    std::shared_ptr<const WebDashboardStatusReply> status;
    QByteArray landing;
    QByteArray remote;
    QByteArray view;
    QByteArray help;
    // "/view" is the live page only while a show is attached; otherwise the landing page.
    bool hasShow = false;
};

// Lives on the server thread: listen(), closeListener() and shutdown() are called there (the GUI thread
// reaches them through blocking calls); publish(), setPin() and answerControl() from any thread.
//
// Connections are plain non-blocking descriptors in one epoll set, watched by a single socket notifier: a
// request costs the kernel's accept, read, write and close and no socket object. Each turn takes everything
// that is ready at once (new connections are accepted and read in the same turn, as their request is
// usually there already), hands the control requests on first and only then writes the read-only replies,
// looking for new connections every few replies, so a GO is never queued behind a crowd of status polls.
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
    // Connections of one address that hold a slot without a complete request, so that a client that opens
    // connections and sends nothing never locks out another: one more is closed at once. A connection whose
    // request is complete is served whatever else its address has open, so a controller that polls the
    // status over many connections never loses a GO.
    static constexpr int maxConnectionsPerAddress = 16;
    // Room in the total that one address never takes, so that a flood of complete requests from one address
    // still leaves another's GO a connection.
    static constexpr int reservedForOtherAddresses = maxConnectionsPerAddress;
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
    // The reply to a control request, once the GUI thread has run it: written at this thread's next look,
    // ahead of read-only replies, without waiting for its event queue.
    void answerControl(quint64 id, const QByteArray &reply);

signals:
    void listenerFailed(int generation, const QString &error);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    enum class Stage { reading, awaitingControl, sending };
    struct Connection {
        int fd = -1;
        // Tells this connection from a later one that got the same descriptor.
        quint64 serial = 0;
        QHostAddress address;
        QByteArray bytes;
        Stage stage = Stage::reading;
        // The epoll events watched; 0 while not in the set (a request read whole at once never is).
        quint32 events = 0;
        int timerId = 0;
        qint64 deadlineMs = 0;
        // Where the line being read starts, and from where the search for its end goes on, so bytes that
        // arrive one at a time are not searched again and again.
        qsizetype lineStart = 0;
        qsizetype scanFrom = 0;
        int completeLines = 0;
        qsizetype requestLineBytes = 0;
        qsizetype headEnd = -1;
        QString target;
        bool controlPath = false;
        // Counted among its address's connections without a complete request.
        bool incomplete = false;
        // The last read found the kernel's buffer empty: closing after the reply cannot turn into a reset
        // over unread bytes.
        bool inputDrained = false;
        quint64 controlId = 0;
        // The reply's pieces, sent one after the other: how many have gone whole, and how much of the next.
        QList<QByteArray> reply;
        qsizetype replyPiece = 0;
        qsizetype replySent = 0;
        // Keeps what the pieces point into (the status cue list) while they are sent.
        std::shared_ptr<const void> replyOwner;
    };
    // A request read whole in this turn, to be served once everything ready has been read.
    struct Ready {
        int fd;
        quint64 serial;
        bool control;
    };
    // Wrong-PIN bookkeeping of one client address.
    struct PinFailures {
        int count = 0;
        qint64 lastFailureMs = 0;
        // Monotonic moment before which no PIN from this address is looked at.
        qint64 blockedUntilMs = 0;
    };
    enum class Limit { none, requestLine, headerBlock };

    void onEvents();
    void sendAnswers();
    void acceptPending(std::vector<Ready> &ready);
    bool admit(const QHostAddress &address);
    // Counts a connection whose first read left its request incomplete against its address; false when the
    // address already has its share of them.
    bool holdIncomplete(Connection &connection);
    // Takes a connection out of its address's count once its request is complete, answered or gone.
    void settle(Connection &connection);
    void readFrom(Connection &connection, std::vector<Ready> &ready);
    // Reads and drops what the client sent beyond its request.
    void discardInput(Connection &connection);
    // Finds the line ends among the new bytes; says which limit the request broke, if any.
    Limit scan(Connection &connection);
    void serveReady(std::vector<Ready> &ready);
    void serve(Connection &connection);
    void serveControl(Connection &connection);
    void sendReadOnly(Connection &connection, const QString &path);
    void sendReply(Connection &connection, const QByteArray &reply);
    void sendPieces(Connection &connection, QList<QByteArray> pieces, std::shared_ptr<const void> owner);
    void sendRest(Connection &connection);
    // Closes the connection and gives up its slots; the connection is gone afterwards.
    void release(Connection &connection);
    void watch(Connection &connection, quint32 events);
    void startTimer(Connection &connection, qint64 deadlineMs);
    void stopTimer(Connection &connection);
    void stopListening();
    void notePinFailure(const QHostAddress &address, qint64 now);

    ControlHandler m_controlHandler;
    // Made by the first listen(), on this thread.
    int m_epoll = -1;
    QSocketNotifier *m_epollNotifier = nullptr;
    // Qt opens the port (addresses, options, error texts); the connections are accepted here.
    QTcpServer *m_listener = nullptr;
    int m_listenerFd = -1;
    int m_listenerGeneration = 0;
    std::atomic<quint16> m_listeningPort = 0;
    std::unordered_map<int, Connection> m_connections;
    quint64 m_nextSerial = 0;
    QHash<int, int> m_timers;
    QHash<quint64, int> m_awaitingControl;
    // Answers from the GUI thread; the event descriptor, in the epoll set, wakes this thread for them.
    QMutex m_answersMutex;
    std::vector<std::pair<quint64, QByteArray>> m_answers;
    std::atomic<bool> m_answersWaiting = false;
    int m_answerWakeup = -1;
    quint64 m_nextControlId = 0;
    int m_openConnections = 0;
    QHash<QHostAddress, int> m_connectionsPerAddress;
    QHash<QHostAddress, int> m_incompletePerAddress;
    QHash<QHostAddress, PinFailures> m_pinFailures;

    // Written by the GUI thread, read here per request.
    mutable QMutex m_publishedMutex;
    std::shared_ptr<const WebDashboardReplies> m_replies;
    QString m_pin;
};
