/*
 * Browses mDNS through Avahi for the service type below and lists each switcher found once, with a
 * host text and the switcher control port. startBrowsing() tears down any earlier search, raises
 * the search number, then builds a poll, a client and a service browser. Each new browse result
 * gets one NetServiceResolver, kept by its service key, whose answer is posted through the event
 * loop and dropped if the search number has changed or the discovery object is gone. Failures from
 * Avahi's callbacks are posted the same way. The search timer only clears the searching flag;
 * browsing goes on until stopBrowsing() or destruction releases the resolvers, browser, client and
 * poll.
 */
#include "ATEMDiscovery.h"

#include "AvahiQtPoll.h"
#include "model/Log.h"
#include "model/TimerScale.h"

#include <QPointer>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <functional>

namespace {

QHostAddress toHostAddress(const AvahiAddress &address)
{
    // The buffer is zeroed and sized to Avahi's longest address text, so the printed address
    // always fits with its terminator; an IPv6 address gives an IPv6 QHostAddress.
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, &address);
    return QHostAddress(QString::fromLatin1(text));
}

} // namespace

// Resolves one service to a host text, once, within the time limit. Avahi resolves a service to one
// address of either family; when that is not IPv4, the host's IPv4 address is asked for in a second step,
// and the host name stands in when there is none.
class NetServiceResolver {
public:
    using Completion = std::function<void(const std::optional<QString> &host)>;

    // The time limit starts before the resolver is made, so a resolution Avahi never answers still
    // ends in finish(); a resolver that cannot be made finishes at once, calling the completion
    // from inside the constructor.
    NetServiceResolver(AvahiClient *client, AvahiIfIndex interface, AvahiProtocol protocol,
                       const QString &name, const QString &type, const QString &domain, Completion completion)
        : m_client(client), m_interface(interface), m_protocol(protocol), m_completion(std::move(completion))
    {
        m_limit.setSingleShot(true);
        QObject::connect(&m_limit, &QTimer::timeout, [this] { finish(); });
        m_limit.start(scaledMs(ATEMDiscovery::resolveTimeLimitMs));
        // AVAHI_PROTO_UNSPEC as the address protocol lets the answer be of either family, which is
        // why a second IPv4 step may follow.
        m_service = avahi_service_resolver_new(
            client, interface, protocol, name.toUtf8().constData(), type.toUtf8().constData(),
            domain.toUtf8().constData(), AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), serviceResolved, this);
        if (!m_service)
            finish();
    }
    ~NetServiceResolver() { stop(); }
    NetServiceResolver(const NetServiceResolver &) = delete;
    NetServiceResolver &operator=(const NetServiceResolver &) = delete;

    // Ends the resolution without an answer.
    void stop()
    {
        m_limit.stop();
        // The completion is cleared before the resolvers are freed, so nothing that reaches
        // finish() after stop() answers.
        m_completion = nullptr;
        freeResolvers();
    }

private:
    static void serviceResolved(AvahiServiceResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                                const char *, const char *, const char *, const char *hostName,
                                const AvahiAddress *address, uint16_t, AvahiStringList *,
                                AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<NetServiceResolver *>(userdata);
        if (event != AVAHI_RESOLVER_FOUND) {
            self->finish();
            return;
        }
        self->m_hostName = hostName ? QString::fromUtf8(hostName) : QString();
        if (address)
            self->m_addresses.append(toHostAddress(*address));
        // Done when the address is already IPv4, or when there is no host name to look up; an
        // IPv6-only answer with a host name goes on to the IPv4 lookup.
        if ((address && address->proto == AVAHI_PROTO_INET) || !hostName) {
            self->finish();
            return;
        }
        // Asks only for IPv4 (AVAHI_PROTO_INET) on the interface and protocol the service was seen
        // on; the first step's non-IPv4 address stays in m_addresses but hostText never picks it.
        self->m_host =
            avahi_host_name_resolver_new(self->m_client, self->m_interface, self->m_protocol, hostName,
                                         AVAHI_PROTO_INET, AvahiLookupFlags(0), hostResolved, self);
        if (!self->m_host)
            self->finish();
    }

    static void hostResolved(AvahiHostNameResolver *, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                             const char *, const AvahiAddress *address, AvahiLookupResultFlags,
                             void *userdata)
    {
        auto *self = static_cast<NetServiceResolver *>(userdata);
        // A failed or empty host lookup still finishes: hostText then falls back to the host name
        // from the first step.
        if (event == AVAHI_RESOLVER_FOUND && address)
            self->m_addresses.append(toHostAddress(*address));
        self->finish();
    }

    // Answers once, with what is known by now.
    void finish()
    {
        m_limit.stop();
        freeResolvers();
        // Moving the completion out and clearing the member before the call makes finish() answer
        // at most once, whether the timer, a callback or the constructor reaches it first.
        const Completion completion = std::move(m_completion);
        m_completion = nullptr;
        if (completion)
            completion(ATEMDiscovery::hostText(m_addresses, m_hostName));
    }

    // Avahi allows a resolver to be freed from inside its own callback.
    void freeResolvers()
    {
        if (m_service)
            avahi_service_resolver_free(m_service);
        m_service = nullptr;
        if (m_host)
            avahi_host_name_resolver_free(m_host);
        m_host = nullptr;
    }

    AvahiClient *m_client = nullptr;
    AvahiIfIndex m_interface = AVAHI_IF_UNSPEC;
    AvahiProtocol m_protocol = AVAHI_PROTO_UNSPEC;
    Completion m_completion;
    AvahiServiceResolver *m_service = nullptr;
    AvahiHostNameResolver *m_host = nullptr;
    QString m_hostName;
    QList<QHostAddress> m_addresses;
    QTimer m_limit;
};

// Static entry points for Avahi; userdata is the ATEMDiscovery passed when the client and the
// browser were made.
struct ATEMDiscoveryCallbacks {
    static void client(AvahiClient *client, AvahiClientState state, void *userdata)
    {
        // Only the failure state is acted on; every other client state is ignored.
        if (state == AVAHI_CLIENT_FAILURE)
            static_cast<ATEMDiscovery *>(userdata)->browserFailed(
                QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
    }

    static void browse(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                       AvahiLookupResultFlags, void *userdata)
    {
        auto *discovery = static_cast<ATEMDiscovery *>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW:
            discovery->handleResult(interface, protocol, QString::fromUtf8(name), QString::fromUtf8(type),
                                    QString::fromUtf8(domain));
            break;
        case AVAHI_BROWSER_FAILURE:
            discovery->browserFailed(QString::fromUtf8(
                avahi_strerror(avahi_client_errno(avahi_service_browser_get_client(browser)))));
            break;
        default:
            // Services that go away stay listed; nothing else is news.
            break;
        }
    }
};

// Combines all four fields with the seed, so entries that differ in any field hash apart.
size_t qHash(const DiscoveredATEM &entry, size_t seed)
{
    return qHashMulti(seed, entry.id, entry.name, entry.host, entry.port);
}

ATEMDiscovery::ATEMDiscovery(QObject *parent) : QObject(parent)
{
    m_searchTimer.setSingleShot(true);
    QObject::connect(&m_searchTimer, &QTimer::timeout, this, &ATEMDiscovery::searchTimeLimitExpired);
}

ATEMDiscovery::~ATEMDiscovery()
{
    releaseAvahi();
}

const QString &ATEMDiscovery::serviceType()
{
    static const QString type = QStringLiteral("_blackmagic._tcp");
    return type;
}

// The key names one service across browse events, so repeated reports of it start one resolver and
// list one entry.
QString ATEMDiscovery::serviceKey(const QString &name, const QString &type, const QString &domain)
{
    const QString qualified = domain.endsWith(QLatin1Char('.')) ? domain : domain + QLatin1Char('.');
    return name + QLatin1Char('.') + type + qualified;
}

// The first IPv4 address in list order wins; with none, the host name; with neither, nullopt,
// which handleResolved drops.
std::optional<QString> ATEMDiscovery::hostText(const QList<QHostAddress> &addresses, const QString &hostName)
{
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    if (!hostName.isEmpty())
        return hostName;
    return std::nullopt;
}

void ATEMDiscovery::startBrowsing()
{
    // Stopping first frees the previous search's Avahi objects, and the raised number marks its
    // still-queued answers stale.
    stopBrowsing();
    ++m_searchNumber;
    setFailureReason(QString());
    setSearching(true);
    // The signal goes out only when the list actually had entries to clear.
    if (!m_discoveredDevices.isEmpty()) {
        m_discoveredDevices.clear();
        emit discoveredDevicesChanged();
    }
    m_searchTimer.start(scaledMs(searchTimeLimitMs));

    // The poll runs Avahi on Qt's event loop; the client is built on it, so it must outlive the
    // client (releaseAvahi resets it last).
    m_poll = std::make_unique<AvahiQtPoll>();
    int error = 0;
    m_client =
        avahi_client_new(m_poll->poll(), AvahiClientFlags(0), ATEMDiscoveryCallbacks::client, this, &error);
    // With no client, m_client stays null and handleResult ignores any later result.
    if (!m_client) {
        browserFailed(QString::fromUtf8(avahi_strerror(error)));
        return;
    }
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                          serviceType().toUtf8().constData(), nullptr, AvahiLookupFlags(0),
                                          ATEMDiscoveryCallbacks::browse, this);
    if (!m_browser) {
        browserFailed(QString::fromUtf8(avahi_strerror(avahi_client_errno(m_client))));
        return;
    }
    logLine(QStringLiteral("ATEM Bonjour browser ready"));
}

void ATEMDiscovery::stopBrowsing()
{
    releaseAvahi();
    m_searchTimer.stop();
    setSearching(false);
}

void ATEMDiscovery::releaseAvahi()
{
    // Resolvers and browser belong to the client, and the client to the poll: freed in that order.
    m_resolvers.clear();
    if (m_browser)
        avahi_service_browser_free(m_browser);
    m_browser = nullptr;
    if (m_client)
        avahi_client_free(m_client);
    m_client = nullptr;
    m_poll.reset();
}

void ATEMDiscovery::browserFailed(const QString &error)
{
    logLine(QStringLiteral("ATEM Bonjour browser failed: ") + error);
    // Reported from inside the library's callbacks too: the flag changes (and its handlers run) from the
    // event loop.
    const QPointer<ATEMDiscovery> self(this);
    // The captured search number makes the queued report drop itself if startBrowsing ran
    // meanwhile, so an old failure cannot mark a new search failed.
    const quint64 search = m_searchNumber;
    QMetaObject::invokeMethod(
        this,
        [self, search, error] {
            if (self && self->m_searchNumber == search) {
                self->setFailureReason(error);
                self->setSearching(false);
            }
        },
        Qt::QueuedConnection);
}

void ATEMDiscovery::handleResult(int interface, int protocol, const QString &name, const QString &type,
                                 const QString &domain)
{
    const QString key = serviceKey(name, type, domain);
    // A key already in m_resolvers is ignored; resolvers stay stored after answering, so each
    // service is resolved once per search.
    if (m_resolvers.count(key) || !m_client)
        return;
    // The resolver is stored before it can answer: a resolution that fails at once still marks the key.
    auto &slot = m_resolvers[key];
    // The answer arrives from inside Avahi's own callbacks; it is handed on through the event loop, where a
    // handler may start a new search (and free the library's objects) safely. An answer for an earlier
    // search is dropped.
    const QPointer<ATEMDiscovery> self(this);
    const quint64 search = m_searchNumber;
    slot = std::make_unique<NetServiceResolver>(
        m_client, AvahiIfIndex(interface), AvahiProtocol(protocol), name, type, domain,
        [self, search, key, name](const std::optional<QString> &host) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, search, key, name, host] {
                    if (self && self->m_searchNumber == search)
                        self->handleResolved(key, name, host);
                },
                Qt::QueuedConnection);
        });
}

void ATEMDiscovery::handleResolved(const QString &key, const QString &name,
                                   const std::optional<QString> &host)
{
    // A service with neither an IPv4 address nor a host name is not listed.
    if (!host)
        return;
    // A key is listed once even if answers for it arrive twice.
    for (const DiscoveredATEM &entry : m_discoveredDevices) {
        if (entry.id == key)
            return;
    }
    m_discoveredDevices.append(DiscoveredATEM{key, name, *host, switcherControlPort});
    emit discoveredDevicesChanged();
}

void ATEMDiscovery::searchTimeLimitExpired()
{
    // The browser goes on: switchers that appear later are still listed.
    setSearching(false);
}

void ATEMDiscovery::setFailureReason(const QString &reason)
{
    // Both setters emit only on a real change, so stopBrowsing after the timer has expired sends
    // no second signal.
    if (m_failureReason == reason)
        return;
    m_failureReason = reason;
    emit failureReasonChanged();
}

void ATEMDiscovery::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    emit isSearchingChanged();
}
