// The program's HTTP interface: control routes for button controllers and the phone remote, the status
// JSON, and the landing, remote, live and help pages, served one request per connection.
#pragma once

#include "CloudPush.h"
#include "DashboardFiles.h"
#include "engine/CueListViewModel.h"
#include "engine/EngineClock.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVariantMap>
#include <optional>

// Lives on the GUI thread: the listener and every connection are Qt sockets in its event loop, so routes run
// in the same order as keyboard actions and never in parallel with them. No HTTP framework: the reply
// framing is fixed byte for byte, and only the request line and one header are read.
class WebDashboardServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char *defaultRemotePin = "7093";
    // A request line (and header block) larger than this is cut here.
    static constexpr qsizetype maxRequestBytes = 65536;
    // A client that has not sent a complete request line by then is dropped.
    static constexpr int requestLineTimeoutMs = 5000;
    // Once the request line is in, the rest of the header block (where the PIN header may travel) gets
    // this long to arrive before the request is served with what came.
    static constexpr int headerGraceMs = 500;
    // A reply the client does not take within this time is dropped with its connection.
    static constexpr int replyTimeoutMs = 10000;
    static constexpr int maxOpenConnections = 128;
    // Wrong PINs from one address beyond this many are answered later and later.
    static constexpr int freePinFailures = 3;
    static constexpr int firstPinDelayMs = 1000;
    static constexpr int maxPinDelayMs = 30000;
    // An address whose last wrong PIN is older than this starts afresh.
    static constexpr int pinFailureMemoryMs = 10 * 60 * 1000;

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
    static std::optional<QString> findDashboardDirectory() { return DashboardFiles::findDashboardDirectory(); }

    // Keeps the model (weakly, also after stop) and listens; a running listener is closed first.
    void start(CueListViewModel *viewModel);
    // Closes the listener; connections being served finish on their own.
    void stop();

    // Pieces shared by the routes, the pages and the tests.
    static QString parseRequestPath(const QString &request);
    static QByteArray httpResponse(const QString &status, const QString &contentType, const QString &body);
    // The first up, running, non-loopback interface's first IPv4 address, or none.
    static std::optional<QString> getLocalIPAddress();

    // Reply texts (WebDashboardServer_Routes.cpp, _Status.cpp).
    QByteArray statusResponse() const;
    QByteArray helpPage() const;
    QByteArray landingPage() const;
    QByteArray remotePage() const;
    QByteArray viewPage() const;
    // The status document itself, for the cloud push: never carries "atem".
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

private:
    // One request being read; the socket is a child of the server.
    struct PendingRequest {
        QByteArray bytes;
        QTimer *deadline = nullptr;
        bool served = false;
    };
    // Wrong-PIN bookkeeping of one client address.
    struct PinFailures {
        int count = 0;
        qint64 lastFailureMs = 0;
        // Monotonic moment before which this address's next PIN attempt is not looked at.
        qint64 blockedUntilMs = 0;
    };
    enum class PinCheck { accepted, missing, wrong };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void serve(QTcpSocket *socket);
    void sendReply(QTcpSocket *socket, const QByteArray &reply);
    void drop(QTcpSocket *socket);
    void setIsRunning(bool running);
    // The port the pages name: the one listened on, or the setting while stopped.
    quint16 shownPort() const { return listeningPort() ? listeningPort() : m_port; }
    void setLocalIP(const QString &ip);

    // Routes (WebDashboardServer_Routes.cpp).
    void route(const QString &target, const QString &pinHeader, QTcpSocket *socket);
    QByteArray controlRoute(const QString &path);
    QByteArray handleCueSelect(const QString &path);
    QByteArray handleMediaItem(const QString &path, bool isStop);
    static QByteArray jsonResponse(QVariantMap values);
    PinCheck checkPin(const QString &sent) const;
    // How long an attempt from this address waits before its PIN is looked at (0: at once).
    int pinDelayMs(const QHostAddress &address);
    void notePinResult(const QHostAddress &address, PinCheck result);

    QSettings *m_settings = nullptr;
    EngineClock *m_clock = nullptr;
    bool m_isRunning = false;
    QString m_localIP = QStringLiteral("\u2013");
    quint16 m_port = 8080;
    QString m_remotePin = QString::fromLatin1(defaultRemotePin);
    QHostAddress m_listenAddress = QHostAddress::Any;
    QPointer<CueListViewModel> m_viewModel;
    // Owned through Qt parenthood; replaced on every start.
    QTcpServer *m_listener = nullptr;
    QHash<QTcpSocket *, PendingRequest> m_pending;
    // Every socket not yet deleted (reading, waiting on a PIN delay, or sending), for the connection bound.
    int m_openConnections = 0;
    QHash<QString, PinFailures> m_pinFailures;
    // Children of the server.
    CloudPush *m_cloudPush = nullptr;
    DashboardFiles *m_dashboardFiles = nullptr;
};
