// The program's HTTP interface: control routes for button controllers and the phone remote, the status
// JSON, and the landing, remote, live and help pages, served one request per connection.
#pragma once

#include "CloudPush.h"
#include "DashboardFiles.h"
#include "engine/CueListViewModel.h"
#include "engine/EngineClock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <optional>

class QThread;
class WebDashboardConnections;
class WebDashboardStatusReply;
struct AtemNames;
struct WebDashboardReplies;
namespace WebDashboardStatus {
struct CueList;
}

// Lives on the GUI thread with the show model; the listener and every connection live on a thread of their
// own (WebDashboardConnections), which serves the status and the pages from replies this object publishes and
// hands the control routes here as high-priority events, so a GO runs ahead of anything queued behind it and
// in the same order as keyboard actions. No HTTP framework: the reply framing is fixed byte for byte, and
// only the request line and one header are read.
class WebDashboardServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char *defaultRemotePin = "7093";
    // The status is published again at most this often while nothing but time changes it (the engine's own
    // tick).
    static constexpr int statusRefreshMs = 100;
    // A show whose cues hold more text than this has its status cue list written on the thread pool; a
    // smaller one's is written at once, so its status never lags an edit.
    static constexpr qsizetype statusCueListInPlaceBytes = 256 * 1024;

    // Reads nothing from settings until loadSettings(); the clock is the show engine's (status times) and
    // must outlive the server.
    WebDashboardServer(QSettings *settings, EngineClock *clock, QObject *parent = nullptr);
    ~WebDashboardServer() override;

    bool isRunning() const { return m_isRunning; }
    const QString &localIP() const { return m_localIP; }
    quint16 port() const { return m_port; }
    // Takes effect at the next start; 0 picks a free port (tests), readable through listeningPort().
    void setPort(quint16 port);
    quint16 listeningPort() const;
    // Any address by default, so phones on the network reach it; tests and benchmarks bind to loopback.
    void setListenAddress(const QHostAddress &address) { m_listenAddress = address; }
    const QString &remotePin() const { return m_remotePin; }
    // Keeps digits only, at most four, and stores the result under "remotePIN"; empty opens the control
    // routes to anyone.
    void setRemotePin(const QString &pin);
    CueListViewModel *viewModel() const { return m_viewModel; }

    // Reads the cloud settings, then "remotePIN" (default "7093") through the same setter, so a stored
    // value is cleaned too.
    void loadSettings();

    // The cloud push and the dashboard files (CloudPush, DashboardFiles) live here for the settings view.
    CloudPush *cloudPush() const { return m_cloudPush; }
    DashboardFiles *dashboardFiles() const { return m_dashboardFiles; }
    bool isCloudPushEnabled() const { return m_cloudPush->isCloudPushEnabled(); }
    QString cloudPushURL() const { return m_cloudPush->cloudPushURL(); }
    void setCloudPushURL(const QString &url) { m_cloudPush->setCloudPushURL(url); }
    QString cloudPushSecret() const { return m_cloudPush->cloudPushSecret(); }
    void setCloudPushSecret(const QString &secret) { m_cloudPush->setCloudPushSecret(secret); }
    QString cloudPushStatus() const { return m_cloudPush->cloudPushStatus(); }
    QString uploadStatus() const { return m_dashboardFiles->uploadStatus(); }
    void startCloudPush() { m_cloudPush->startCloudPush(); }
    void stopCloudPush() { m_cloudPush->stopCloudPush(); }
    void pushStatus() { m_cloudPush->pushStatus(); }
    void uploadDashboardFiles() { m_dashboardFiles->uploadDashboardFiles(); }
    void uploadFile(const QString &content, const QString &fileName, const QString &baseAddress,
                    DashboardFiles::UploadCompletion completion = {})
    {
        m_dashboardFiles->uploadFile(content, fileName, baseAddress, std::move(completion));
    }
    void downloadDashboard() { m_dashboardFiles->downloadDashboard(); }
    static std::optional<QString> findDashboardDirectory()
    {
        return DashboardFiles::findDashboardDirectory();
    }

    // Keeps the model (weakly, also after stop) and listens; a running listener is closed first.
    void start(CueListViewModel *viewModel);
    // Closes the listener; connections being served finish on their own.
    void stop();

    // Pieces shared by the routes, the pages and the tests.
    static QString parseRequestPath(const QString &request);
    static QByteArray httpResponse(const QString &status, const QString &contentType, const QString &body);
    // A JSON error reply: {"ok":false,"error":error}.
    static QByteArray errorResponse(const QString &status, const QString &error);
    // GO, stop, reset, PIN check, cue select and media items: the routes that need the PIN.
    static bool isControlPath(const QString &path);
    // The first up, running, non-loopback interface's first IPv4 address, or none.
    static std::optional<QString> getLocalIPAddress();

    // Reply texts (WebDashboardServer_Routes.cpp, _Status.cpp). The status as the route answers it: the live
    // part of this moment over the cue list as last written.
    QByteArray statusResponse() const;
    QByteArray helpPage() const;
    QByteArray landingPage() const;
    QByteArray remotePage() const;
    QByteArray viewPage() const;
    // The status document written whole in one go, as the route and the cloud push put it together from its
    // parts (the push's never carries "atem").
    QString buildStatusJSON(CueListViewModel *viewModel) const;

signals:
    void isRunningChanged();
    void localIPChanged();
    void portChanged();
    void remotePinChanged();
    void isCloudPushEnabledChanged();
    void cloudPushURLChanged();
    void cloudPushSecretChanged();
    void cloudPushStatusChanged();
    void uploadStatusChanged();
    // A keychain call for the cloud secret got no answer.
    void keychainNotAnswering();

protected:
    // The control requests the server thread hands over.
    void customEvent(QEvent *event) override;

private:
    void setIsRunning(bool running);
    // The port the pages name: the one listened on, or the setting while stopped.
    quint16 shownPort() const { return m_listeningPort ? m_listeningPort : m_port; }
    void setLocalIP(const QString &ip);
    void attachModel(CueListViewModel *viewModel);
    // Builds the status (and the pages, when what they show changed) and hands them to the server thread.
    void publishReplies();
    void schedulePublish();
    void markPagesChanged();
    void stopServerThread();
    // The status reply of this moment, to be put together where it is served.
    std::shared_ptr<const WebDashboardStatusReply> statusReply() const;
    // The cloud push's document of this moment: its live part, to be put together with the cue list as last
    // written on the push's own thread. Never carries "atem"; none while no show is attached.
    CloudPush::StatusDocument pushedStatus() const;
    // The cue list as last written, or an empty one.
    std::shared_ptr<const WebDashboardStatus::CueList> writtenCueList() const;
    std::optional<AtemNames> atemNames() const;
    // Writes the status cue list again after a change of the show: at once for a small show, otherwise on
    // the thread pool from a copy of the cues (the status meanwhile lists the cues as they were).
    void writeCueList();

    // Routes (WebDashboardServer_Routes.cpp).
    QByteArray controlRoute(const QString &path);
    QByteArray handleCueSelect(const QString &path);
    QByteArray handleMediaItem(const QString &path, bool isStop);
    static QByteArray jsonResponse(QVariantMap values);

    QSettings *m_settings = nullptr;
    EngineClock *m_clock = nullptr;
    bool m_isRunning = false;
    QString m_localIP = QStringLiteral("\u2013");
    quint16 m_port = 8080;
    quint16 m_listeningPort = 0;
    QString m_remotePin = QString::fromLatin1(defaultRemotePin);
    QHostAddress m_listenAddress = QHostAddress::Any;
    QPointer<CueListViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_modelConnections;
    // Made at the first start; the thread ends only with this object, after every connection is closed.
    QThread *m_serverThread = nullptr;
    std::unique_ptr<WebDashboardConnections> m_connections;
    // Which listener a failure report is about: one stopped or replaced since says nothing of the current.
    int m_listenerGeneration = 0;
    std::shared_ptr<const WebDashboardReplies> m_published;
    // The status cue list as last written; replies still being sent keep the one they were made with.
    std::shared_ptr<const WebDashboardStatus::CueList> m_cueList;
    // Which writing of the cue list is the newest asked for and the newest taken, so a list written on the
    // pool never replaces a later one; and whether one is being written there, and another is owed after it.
    quint64 m_cueListGeneration = 0;
    quint64 m_cueListApplied = 0;
    bool m_cueListWriting = false;
    bool m_cueListWanted = false;
    bool m_publishPending = false;
    bool m_pagesChanged = true;
    qint64 m_lastPublishMs = 0;
    QTimer *m_refreshTimer = nullptr;
    // Children of the server.
    CloudPush *m_cloudPush = nullptr;
    DashboardFiles *m_dashboardFiles = nullptr;
};
