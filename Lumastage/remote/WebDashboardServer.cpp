/*
 * Runs the HTTP interface from the GUI thread. start() creates a WebDashboardConnections object on
 * a thread of its own and opens its listener with a blocking cross-thread call. From then on this
 * object builds the reply texts and publishes them as one shared bundle that the server thread
 * serves from. Model signals mark the status or the pages stale; schedulePublish folds all changes
 * of one event-loop turn into a single publishReplies, and a refresh timer publishes again while
 * only time moves. Control requests come back as high-priority events, are routed in customEvent
 * and are answered after a fresh publish.
 */
#include "WebDashboardServer.h"

#include "WebDashboardConnections.h"
#include "WebDashboardStatus.h"
#include "model/Log.h"
#include "model/TimerScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QThread>

namespace {

// A control request from the server thread: run on this thread, answered back there.
class ControlRequestEvent : public QEvent {
public:
    // Registers the type once, on first use, and returns that same value to every later call, so
    // the posting side and customEvent agree on it.
    static QEvent::Type eventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    // The id lets the answer go back to the connection that asked; the path is what controlRoute
    // dispatches on.
    ControlRequestEvent(quint64 id, const QString &path) : QEvent(eventType()), id(id), path(path) {}
    const quint64 id;
    const QString path;
};

// Milliseconds since the first call, on a steady clock, so a change of the wall clock cannot
// disturb the refresh throttle.
qint64 monotonicNowMs()
{
    static QElapsedTimer since;
    if (!since.isValid())
        since.start();
    return since.elapsed();
}

} // namespace

// Both helpers are children of this object, so Qt deletes them with it; DashboardFiles is handed
// the CloudPush at construction.
WebDashboardServer::WebDashboardServer(QSettings *settings, EngineClock *clock, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_cloudPush(new CloudPush(settings, this)),
      m_dashboardFiles(new DashboardFiles(m_cloudPush, this))
{
    // Nothing goes out before start() has handed over the show model.
    m_cloudPush->setStatusProvider([this] { return pushedStatus(); });
    // The helpers' signals are forwarded as this object's own, so the settings view binds to the
    // server alone.
    connect(m_cloudPush, &CloudPush::isCloudPushEnabledChanged, this,
            &WebDashboardServer::isCloudPushEnabledChanged);
    connect(m_cloudPush, &CloudPush::cloudPushURLChanged, this, &WebDashboardServer::cloudPushURLChanged);
    connect(m_cloudPush, &CloudPush::cloudPushSecretChanged, this,
            &WebDashboardServer::cloudPushSecretChanged);
    connect(m_cloudPush, &CloudPush::cloudPushStatusChanged, this,
            &WebDashboardServer::cloudPushStatusChanged);
    connect(m_dashboardFiles, &DashboardFiles::uploadStatusChanged, this,
            &WebDashboardServer::uploadStatusChanged);
    connect(m_cloudPush, &CloudPush::keychainNotAnswering, this, &WebDashboardServer::keychainNotAnswering);
}

WebDashboardServer::~WebDashboardServer()
{
    // Before anything of this object goes: no connection may hand over a request from here on.
    stopServerThread();
}

// The order matters. First the connections shut down on their own thread while this thread waits.
// Then the thread's event loop ends and is joined. Only then is the connections object deleted
// here, when no thread runs it any more. Does nothing if start() never ran.
void WebDashboardServer::stopServerThread()
{
    if (!m_serverThread)
        return;
    WebDashboardConnections *connections = m_connections.get();
    QMetaObject::invokeMethod(
        connections, [connections] { connections->shutdown(); }, Qt::BlockingQueuedConnection);
    m_serverThread->quit();
    m_serverThread->wait();
    m_connections.reset();
    delete m_serverThread;
    m_serverThread = nullptr;
}

void WebDashboardServer::setPort(quint16 port)
{
    if (m_port == port)
        return;
    m_port = port;
    emit portChanged();
}

quint16 WebDashboardServer::listeningPort() const
{
    return m_listeningPort;
}

// Example: "70-93x1" keeps 7, 0, 9 and 3 and gives "7093"; "12" gives "12"; text with no digits
// gives an empty PIN. A running listener gets the new PIN at once, without a restart.
void WebDashboardServer::setRemotePin(const QString &pin)
{
    QString digits;
    for (const QChar c : pin) {
        if (c.isNumber() && digits.size() < 4)
            digits.append(c);
    }
    // Surrogate pairs (numbers outside the basic plane) are not digits a keypad can send; they are dropped.
    if (digits != m_remotePin) {
        m_remotePin = digits;
        if (m_connections)
            m_connections->setPin(m_remotePin);
        emit remotePinChanged();
    }
    // Saved on every call, also when unchanged, so loadSettings writes a cleaned value back over
    // the stored one.
    if (m_settings)
        m_settings->setValue(QStringLiteral("remotePIN"), m_remotePin);
}

void WebDashboardServer::loadSettings()
{
    m_cloudPush->loadSettings();
    if (!m_settings)
        return;
    setRemotePin(
        m_settings->value(QStringLiteral("remotePIN"), QString::fromLatin1(defaultRemotePin)).toString());
}

void WebDashboardServer::setIsRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

// The landing and help pages show the address, so they are rebuilt.
void WebDashboardServer::setLocalIP(const QString &ip)
{
    if (m_localIP == ip)
        return;
    m_localIP = ip;
    markPagesChanged();
    emit localIPChanged();
}

void WebDashboardServer::start(CueListViewModel *viewModel)
{
    attachModel(viewModel);
    if (!m_serverThread) {
        // The callback runs on the server thread; posting an event is how a request crosses over
        // to this thread.
        m_connections = std::make_unique<WebDashboardConnections>([this](quint64 id, const QString &path) {
            // Ahead of whatever else waits for this thread: a GO is not held back by a repaint or a tick.
            QCoreApplication::postEvent(this, new ControlRequestEvent(id, path), Qt::HighEventPriority);
        });
        m_connections->setPin(m_remotePin);
        // Failure reports arrive queued, tagged with the generation they listened under. Only a
        // report matching the current generation marks the server stopped.
        connect(m_connections.get(), &WebDashboardConnections::listenerFailed, this,
                [this](int generation, const QString &error) {
                    if (generation != m_listenerGeneration)
                        return;
                    setIsRunning(false);
                    logLine(QStringLiteral("WebDashboard: Listener failed: ") + error);
                });
        // The thread, the connections and the timer are made once and reused by every later stop
        // and start.
        m_serverThread = new QThread(this);
        m_serverThread->setObjectName(QStringLiteral("WebDashboard"));
        m_connections->moveToThread(m_serverThread);
        m_serverThread->start();
        m_refreshTimer = new QTimer(this);
        // Example with a scaled interval of 100 ms: a publish 80 ms ago skips this tick, while one
        // 90 ms ago or older publishes again.
        connect(m_refreshTimer, &QTimer::timeout, this, [this] {
            // While a cue runs the engine's tick has usually published already.
            if (monotonicNowMs() - m_lastPublishMs >= scaledMs(statusRefreshMs) * 9 / 10)
                publishReplies();
        });
    }
    // A second start would otherwise leave the first listener holding the port with nobody to stop it.
    stop();
    // The first request may come in as soon as the port is open.
    markPagesChanged();
    publishReplies();
    WebDashboardConnections *connections = m_connections.get();
    bool listening = false;
    QString error;
    quint16 port = 0;
    // The lambda captures locals by reference, which works because the call blocks until it has
    // run. The generation is the one stop() has just raised, so the new listener is tagged with
    // it.
    QMetaObject::invokeMethod(
        connections,
        [&, connections, generation = m_listenerGeneration] {
            listening = connections->listen(m_listenAddress, m_port, generation, &error);
            port = connections->listeningPort();
        },
        Qt::BlockingQueuedConnection);
    // stop() has already cleared isRunning, and the pages keep showing the configured port.
    if (!listening) {
        logLine(QStringLiteral("WebDashboard: Failed to create listener: ") + error);
        return;
    }
    // With port 0 this is the port the system picked.
    m_listeningPort = port;
    setIsRunning(true);
    // A fixed label is shown when no suitable IPv4 address is found.
    setLocalIP(getLocalIPAddress().value_or(QStringLiteral("onbekend")));
    // The pages name the port listened on.
    markPagesChanged();
    publishReplies();
    m_refreshTimer->start(scaledMs(statusRefreshMs));
    logLine(QStringLiteral("WebDashboard: Listening on port ") + QString::number(m_port));
}

// The generation is raised first, so any failure report still queued from the old listener is
// ignored. Closing waits for the server thread. The call also works before the first start or
// twice in a row.
void WebDashboardServer::stop()
{
    ++m_listenerGeneration;
    if (m_connections) {
        WebDashboardConnections *connections = m_connections.get();
        QMetaObject::invokeMethod(
            connections, [connections] { connections->closeListener(); }, Qt::BlockingQueuedConnection);
    }
    if (m_refreshTimer)
        m_refreshTimer->stop();
    // Pages are rebuilt only if a listening port was shown, since shownPort falls back to m_port.
    if (m_listeningPort) {
        m_listeningPort = 0;
        markPagesChanged();
    }
    setIsRunning(false);
}

// Drops every connection to the previous model, so a replaced model no longer triggers publishes.
// The written cue list is discarded only when the model really changes, so a restart with the same
// model keeps it. Null detaches.
void WebDashboardServer::attachModel(CueListViewModel *viewModel)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    if (viewModel != m_viewModel)
        m_cueList.reset();
    m_viewModel = viewModel;
    markPagesChanged();
    writeCueList();
    if (!viewModel)
        return;
    // These signals affect only the status, so the page texts are reused.
    const auto statusChanged = [this] { schedulePublish(); };
    const auto pagesChanged = [this] { markPagesChanged(); };
    for (const auto signal :
         {&CueListViewModel::currentCueIndexChanged, &CueListViewModel::elapsedTimeChanged,
          &CueListViewModel::isRunningChanged, &CueListViewModel::showStartTimeChanged,
          &CueListViewModel::showEndTimeChanged, &CueListViewModel::scheduledStartTimeChanged,
          &CueListViewModel::isScheduleActiveChanged, &CueListViewModel::currentPlaylistItemIndexChanged})
        m_modelConnections.append(connect(viewModel, signal, this, statusChanged));
    // The landing page names the show, the help page lists the cues.
    for (const auto signal : {&CueListViewModel::cuesChanged, &CueListViewModel::showNameChanged})
        m_modelConnections.append(connect(viewModel, signal, this, pagesChanged));
    // cuesChanged also triggers a page rebuild above; both are needed, since pages and status cue
    // list are written separately.
    m_modelConnections.append(
        connect(viewModel, &CueListViewModel::cuesChanged, this, [this] { writeCueList(); }));
    // The QPointer is null by the time the pages are rebuilt, so they show the fallback show name
    // and no cues.
    m_modelConnections.append(connect(viewModel, &QObject::destroyed, this, pagesChanged));
}

void WebDashboardServer::markPagesChanged()
{
    m_pagesChanged = true;
    schedulePublish();
}

// Returns while a publish is already queued, or before the first start. The queued lambda checks
// the flag again because a direct publishReplies (from the timer or a control request) may have
// done the work meanwhile.
void WebDashboardServer::schedulePublish()
{
    if (m_publishPending || !m_connections)
        return;
    m_publishPending = true;
    // Once for all the changes of one turn of the event loop (a GO changes several things at once).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_publishPending)
                publishReplies();
        },
        Qt::QueuedConnection);
}

// Page texts are rebuilt only when marked or before the first publish; otherwise the last bundle's
// are carried over. The status is rebuilt every time. Each publish makes a new bundle held as
// const, so replies still being sent keep a consistent set.
void WebDashboardServer::publishReplies()
{
    // Cleared first, so a queued publish that runs later finds nothing to do.
    m_publishPending = false;
    if (!m_connections)
        return;
    auto replies = std::make_shared<WebDashboardReplies>();
    if (m_pagesChanged || !m_published) {
        m_pagesChanged = false;
        replies->landing = landingPage();
        replies->remote = remotePage();
        replies->view = viewPage();
        replies->help = helpPage();
    } else {
        replies->landing = m_published->landing;
        replies->remote = m_published->remote;
        replies->view = m_published->view;
        replies->help = m_published->help;
    }
    replies->status = statusReply();
    replies->hasShow = !m_viewModel.isNull();
    m_published = replies;
    m_lastPublishMs = monotonicNowMs();
    m_connections->publish(std::move(replies));
}

// Other event types go to QObject. The route runs here, on the model's thread, and the answer goes
// back by the id the event carried.
void WebDashboardServer::customEvent(QEvent *event)
{
    if (event->type() != ControlRequestEvent::eventType()) {
        QObject::customEvent(event);
        return;
    }
    const auto *request = static_cast<ControlRequestEvent *>(event);
    const QByteArray reply = controlRoute(request->path);
    // Whoever reads the status after this reply sees what the route did.
    publishReplies();
    m_connections->answerControl(request->id, reply);
}

// Takes the line up to the first CRLF and returns its second space-separated field. Example: "GET
// /api/go HTTP/1.1" gives "/api/go", and a line without a space gives "/". A query string stays
// part of the path.
QString WebDashboardServer::parseRequestPath(const QString &request)
{
    const QString requestLine = request.section(QStringLiteral("\r\n"), 0, 0);
    const QStringList pieces = requestLine.split(QLatin1Char(' '));
    return pieces.size() >= 2 ? pieces.at(1) : QStringLiteral("/");
}

// Content-Length counts UTF-8 bytes, not characters: "é" counts 2. Every reply closes the
// connection, which is why one request per connection is served. The reserve leaves room for the
// headers.
QByteArray WebDashboardServer::httpResponse(const QString &status, const QString &contentType,
                                            const QString &body)
{
    const QByteArray bodyBytes = body.toUtf8();
    QByteArray reply;
    reply.reserve(bodyBytes.size() + 160);
    reply += "HTTP/1.1 " + status.toUtf8() + "\r\n";
    reply += "Content-Type: " + contentType.toUtf8() + "\r\n";
    reply += "Content-Length: " + QByteArray::number(bodyBytes.size()) + "\r\n";
    reply += "Access-Control-Allow-Origin: *\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += bodyBytes;
    return reply;
}

// QJsonDocument escapes any quote or backslash in the error text.
QByteArray WebDashboardServer::errorResponse(const QString &status, const QString &error)
{
    const QJsonObject body{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
    return httpResponse(status, QStringLiteral("application/json"),
                        QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

// Exact matches for the four fixed routes, a substring test for media items and a prefix test for
// cue select. So "/x/play/1" counts as a control path; controlRoute sends it to handleMediaItem,
// where the piece count fails and it gets a 400.
bool WebDashboardServer::isControlPath(const QString &path)
{
    return path == QLatin1String("/api/go") || path == QLatin1String("/api/stop") ||
           path == QLatin1String("/api/reset") || path == QLatin1String("/api/pin") ||
           path.contains(QLatin1String("/play/")) || path.contains(QLatin1String("/stop/")) ||
           path.startsWith(QLatin1String("/api/cue/"));
}

// The first qualifying address in allInterfaces order wins, so a host with only IPv6 addresses
// gets none.
std::optional<QString> WebDashboardServer::getLocalIPAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                return entry.ip().toString();
        }
    }
    return std::nullopt;
}
