/*
 * Lists the machine's IPv4 addresses by walking the getifaddrs list. It skips entries with no
 * address or name, non-IPv4 entries and "lo", and turns each remaining address into numeric text.
 */
#include "NetworkInterfaces.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

QList<NetworkInterfaceInfo> availableNetworkInterfaces()
{
    ifaddrs *first = nullptr;
    if (getifaddrs(&first) != 0)
        return {};
    // From here on, freeifaddrs releases the list on every way out of the function.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, &freeifaddrs);

    QList<NetworkInterfaceInfo> result;
    for (const ifaddrs *entry = first; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const QString name = QString::fromUtf8(entry->ifa_name);
        if (name.isEmpty() || name == QLatin1String("lo"))
            continue;

        char host[NI_MAXHOST] = {};
        // NI_NUMERICHOST keeps this from doing any name lookup. host starts zeroed, so an entry
        // whose text stays empty is skipped below.
        getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr, 0, NI_NUMERICHOST);
        const QString address = QString::fromUtf8(host);
        if (address.isEmpty())
            continue;
        result.append({name + u'-' + address, name, address});
    }
    return result;
}
