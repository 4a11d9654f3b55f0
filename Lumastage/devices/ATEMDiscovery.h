// Finds ATEM switchers on the local network by DNS-SD (Avahi), so that the settings editor can fill in a
// switcher's address without the operator typing it.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

class AvahiQtPoll;
class NetServiceResolver;
struct AvahiClient;
struct AvahiServiceBrowser;

// One switcher found: what the settings editor copies into an ATEM device.
struct DiscoveredATEM {
    // The service key: name, ".", type and domain (with its final dot) run together.
    QString id;
    QString name;
    // The IPv4 address in dotted form, or the service's host name.
    QString host;
    // The switcher control port, whatever port the service advertises.
    quint16 port = 9910;

    friend bool operator==(const DiscoveredATEM &, const DiscoveredATEM &) = default;
};

size_t qHash(const DiscoveredATEM &entry, size_t seed = 0);

// Lives on the GUI thread: Avahi's sockets and timers run in its event loop, so every handler runs there.
class ATEMDiscovery : public QObject {
    Q_OBJECT
public:
    explicit ATEMDiscovery(QObject *parent = nullptr);
    ~ATEMDiscovery() override;

    // Switchers of the current search, in the order their resolution finished.
    const QList<DiscoveredATEM> &discoveredDevices() const { return m_discoveredDevices; }
    // From a start until the search time has passed, or the browser failed or stopped.
    bool isSearching() const { return m_isSearching; }
    // Why the last search could not run (the system's DNS-SD service failed, e.g. no Avahi daemon), as the
    // library says it; empty while a search runs or ran.
    const QString &failureReason() const { return m_failureReason; }

    // Stops any earlier search, empties the list and browses anew.
    void startBrowsing();
    // Ends browsing and every pending resolution; the list stays.
    void stopBrowsing();

    static constexpr int searchTimeLimitMs = 10000;
    static constexpr int resolveTimeLimitMs = 5000;
    static constexpr quint16 switcherControlPort = 9910;
    static const QString &serviceType();

    // name + "." + type + domain; Avahi gives the domain without its final dot, which is added so that the
    // key reads as DNS-SD writes a fully qualified domain ("Studio._blackmagic._tcplocal.").
    static QString serviceKey(const QString &name, const QString &type, const QString &domain);
    // The host text of a resolved service: the first IPv4 address, else the host name; none without either.
    static std::optional<QString> hostText(const QList<QHostAddress> &addresses, const QString &hostName);

signals:
    void discoveredDevicesChanged();
    void isSearchingChanged();
    void failureReasonChanged();

private:
    // The library's callbacks, which hand their results to the members below.
    friend struct ATEMDiscoveryCallbacks;
    void browserFailed(const QString &error);
    void handleResult(int interface, int protocol, const QString &name, const QString &type,
                      const QString &domain);
    void handleResolved(const QString &key, const QString &name, const std::optional<QString> &host);
    void searchTimeLimitExpired();
    void setSearching(bool searching);
    void setFailureReason(const QString &reason);
    void releaseAvahi();

    QList<DiscoveredATEM> m_discoveredDevices;
    bool m_isSearching = false;
    QString m_failureReason;
    std::unique_ptr<AvahiQtPoll> m_poll;
    AvahiClient *m_client = nullptr;
    AvahiServiceBrowser *m_browser = nullptr;
    // Every service key seen in this search: a key is resolved at most once, also when that failed.
    std::map<QString, std::unique_ptr<NetServiceResolver>> m_resolvers;
    // Counts searches, so that answers of an earlier search that are still on their way are dropped.
    quint64 m_searchNumber = 0;
    // One check for the current search; a restart withdraws the earlier one.
    QTimer m_searchTimer;
};
