// Switcher discovery against the avahi-daemon that scripts/services/40-avahi.sh starts on a private system
// bus, with services announced by avahi-publish.
#include "devices/ATEMDiscovery.h"
#include "support/StdoutCapture.h"
#include "support/TimerScaleGuard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// One avahi-publish process: a service, or an address record for a host name; withdrawn when destroyed.
class Publication {
public:
    // Merged channels let established() find the daemon's message whichever stream avahi-publish
    // writes it to. start() does not wait for the process.
    explicit Publication(const QStringList &arguments)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("avahi-publish"), arguments);
    }
    // terminate() lets avahi-publish withdraw its record before exiting; the wait is capped at 5
    // s.
    ~Publication()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Waits until the daemon has announced the name (several publications may wait at the same time).
    bool established()
    {
        // Each poll appends whatever is new to m_output, so output() still holds everything for
        // failure messages after the wait.
        return QTest::qWaitFor(
            [&] { return m_output.append(m_process.readAll()).contains("Established under name"); }, 5000);
    }
    QString output() const { return QString::fromUtf8(m_output); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Announces a switcher service with class=AtemSwitcher in its text record. The default port 9910
// may differ from the advertised one, to show that discovery ignores it.
std::unique_ptr<Publication> publishSwitcher(const QString &name, const QString &host = {},
                                             quint16 port = 9910)
{
    QStringList arguments{QStringLiteral("-s")};
    // Without -H the service belongs to the machine's own host name.
    if (!host.isEmpty())
        arguments << QStringLiteral("-H") << host;
    arguments << name << QStringLiteral("_blackmagic._tcp") << QString::number(port)
              << QStringLiteral("class=AtemSwitcher");
    return std::make_unique<Publication>(arguments);
}

// Adds a bare address record for a host name, with -R so that no reverse entry is published for
// the address.
std::unique_ptr<Publication> publishAddress(const QString &host, const QString &address)
{
    return std::make_unique<Publication>(
        QStringList{QStringLiteral("-a"), QStringLiteral("-R"), host, address});
}

class ATEMDiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp skips the test body, so tests do not run against a system daemon.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS"))
            << "no private system bus: run the tests under scripts/with-test-services.sh";
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // Names unique to this test: other test processes announce on the same daemon at the same time.
    QString unique(const QString &prefix) const { return prefix + QLatin1Char('-') + tag; }
    // Linear search by display name over the current list; the first match wins.
    std::optional<DiscoveredATEM> entryNamed(const QString &name) const
    {
        for (const DiscoveredATEM &entry : discovery.discoveredDevices()) {
            if (entry.name == name)
                return entry;
        }
        return std::nullopt;
    }
    // qWaitFor spins the event loop, so discovery callbacks run while waiting.
    bool waitForEntry(const QString &name, int timeoutMs = 5000) const
    {
        return QTest::qWaitFor([&] { return entryNamed(name).has_value(); }, timeoutMs);
    }

    StdoutCapture capture;
    // The daemon's own query delays (tens to hundreds of milliseconds) must fit the scaled resolve limit.
    TimerScaleGuard timers{0.2};
    // Id128 gives 32 hex digits without braces or dashes; 8 of them keep names short and distinct
    // between processes.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    // Declared last, so it is destroyed first, while the capture still runs.
    ATEMDiscovery discovery;
};

} // namespace

TEST_F(ATEMDiscoveryTest, ListsSwitchersWithTheirIPv4AddressAndTheControlPort)
{
    const QString plain = unique(QStringLiteral("ATEM Mini"));
    const QString dual = unique(QStringLiteral("Studio ATEM"));
    const QString dualHost = unique(QStringLiteral("dual")) + QStringLiteral(".local");
    // The host gets both an IPv6 and an IPv4 address; the entry must choose the IPv4 one.
    auto ipv6 = publishAddress(dualHost, QStringLiteral("::1"));
    auto ipv4 = publishAddress(dualHost, QStringLiteral("127.0.0.2"));
    // The advertised port is not the control port.
    auto first = publishSwitcher(plain, {}, 1234);
    auto second = publishSwitcher(dual, dualHost);
    for (Publication *publication : {ipv6.get(), ipv4.get(), first.get(), second.get()})
        ASSERT_TRUE(publication->established()) << publication->output().toStdString();

    discovery.startBrowsing();
    EXPECT_TRUE(discovery.isSearching());
    EXPECT_TRUE(capture.contains(QStringLiteral("ATEM Bonjour browser ready")));
    ASSERT_TRUE(waitForEntry(plain));
    ASSERT_TRUE(waitForEntry(dual));
    // The key joins name, type and domain with no dot between type and domain, the same form the
    // serviceKey checks below expect.
    EXPECT_EQ(*entryNamed(plain), (DiscoveredATEM{plain + QStringLiteral("._blackmagic._tcplocal."), plain,
                                                  QStringLiteral("127.0.0.1"), 9910}));
    EXPECT_EQ(*entryNamed(dual), (DiscoveredATEM{dual + QStringLiteral("._blackmagic._tcplocal."), dual,
                                                 QStringLiteral("127.0.0.2"), 9910}));
}

TEST_F(ATEMDiscoveryTest, ASwitcherWithOnlyIPv6IsListedByItsHostName)
{
    const QString name = unique(QStringLiteral("ATEM V6"));
    const QString host = unique(QStringLiteral("v6only")) + QStringLiteral(".local");
    // Only an IPv6 address exists, so the entry falls back to the host name.
    auto address = publishAddress(host, QStringLiteral("::1"));
    auto service = publishSwitcher(name, host);
    ASSERT_TRUE(address->established() && service->established());

    discovery.startBrowsing();
    ASSERT_TRUE(waitForEntry(name));
    EXPECT_EQ(entryNamed(name)->host, host);
}

TEST_F(ATEMDiscoveryTest, AServiceThatDoesNotResolveIsNotTriedAgainInTheSameSearch)
{
    const QString name = unique(QStringLiteral("ATEM Lost"));
    const QString host = unique(QStringLiteral("nohost")) + QStringLiteral(".local");
    // The host has no address record, so resolving the service cannot finish.
    auto service = publishSwitcher(name, host);
    ASSERT_TRUE(service->established());
    const QString other = unique(QStringLiteral("ATEM Found"));
    // A resolvable service whose appearance shows that browsing has already delivered results.
    auto marker = publishSwitcher(other);
    ASSERT_TRUE(marker->established());

    discovery.startBrowsing();
    ASSERT_TRUE(waitForEntry(other));
    // Past the resolve limit: the host has no address yet.
    QTest::qWait(scaledMs(ATEMDiscovery::resolveTimeLimitMs) * 2);
    EXPECT_FALSE(entryNamed(name).has_value());

    // Announced again, now with an address: still not listed in this search.
    service.reset();
    auto address = publishAddress(host, QStringLiteral("127.0.0.4"));
    service = publishSwitcher(name, host);
    ASSERT_TRUE(address->established() && service->established());
    QTest::qWait(scaledMs(ATEMDiscovery::resolveTimeLimitMs) * 2);
    EXPECT_FALSE(entryNamed(name).has_value());

    // A new search empties the list at once and tries every service again.
    discovery.startBrowsing();
    // The list is emptied synchronously by startBrowsing.
    EXPECT_TRUE(discovery.discoveredDevices().isEmpty());
    EXPECT_TRUE(discovery.isSearching());
    ASSERT_TRUE(waitForEntry(name));
    // The new search resolves to the address published later.
    EXPECT_EQ(entryNamed(name)->host, QStringLiteral("127.0.0.4"));
    EXPECT_TRUE(waitForEntry(other));
}

TEST_F(ATEMDiscoveryTest, TheSearchFlagEndsButLaterSwitchersAreStillListedOnce)
{
    discovery.startBrowsing();
    ASSERT_TRUE(discovery.isSearching());
    // The searching flag clears on its own while browsing continues.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !discovery.isSearching(); }, 5000));

    const QString late = unique(QStringLiteral("ATEM Late"));
    auto service = publishSwitcher(late);
    ASSERT_TRUE(service->established());
    // Found after the flag has cleared, so browsing outlives the search period.
    ASSERT_TRUE(waitForEntry(late));
    EXPECT_FALSE(discovery.isSearching());

    // Withdrawn and announced again: it stays listed, once.
    service.reset();
    service = publishSwitcher(late);
    ASSERT_TRUE(service->established());
    QTest::qWait(200);
    // The second announcement of the same name adds no second entry.
    EXPECT_EQ(std::count_if(discovery.discoveredDevices().cbegin(), discovery.discoveredDevices().cend(),
                            [&](const DiscoveredATEM &entry) { return entry.name == late; }),
              1);

    // Stopping leaves the list as it is.
    discovery.stopBrowsing();
    EXPECT_FALSE(discovery.isSearching());
    EXPECT_TRUE(entryNamed(late).has_value());
}

// The D-Bus library reads the bus address once per process, so the search without a daemon runs in a child
// process of this test program, with an address where no bus listens.
TEST(ATEMDiscoveryChild, DISABLED_SearchWithoutADaemon)
{
    StdoutCapture capture;
    ATEMDiscovery discovery;
    discovery.startBrowsing();
    // Without a bus, the search ends within 1 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !discovery.isSearching(); }, 1000));
    // The reason stays for the settings card to show; a new search starts without it.
    EXPECT_EQ(discovery.failureReason(), QStringLiteral("Daemon not running"));
    // Written to stderr so that the parent's merged output contains the child's log lines.
    std::cerr << capture.text().toStdString();
}

TEST_F(ATEMDiscoveryTest, WithoutADaemonTheSearchEndsAtOnceWithALogLine)
{
    QProcess child;
    // A copy of the environment in which only the bus address points where no bus listens.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/bus"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this test binary, selecting only the disabled child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ATEMDiscoveryChild.*"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString output = QString::fromUtf8(child.readAll());
    // Exit code 0 means every expectation in the child passed.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ATEM Bonjour browser failed: Daemon not running\n")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("ATEM Bonjour browser ready"))) << output.toStdString();
}

TEST(ATEMDiscoveryHostTextTest, PrefersIPv4ThenTheHostName)
{
    const QHostAddress v4(QStringLiteral("192.168.10.240"));
    const QHostAddress v6(QStringLiteral("fe80::1"));
    struct Case {
        QList<QHostAddress> addresses;
        QString hostName;
        std::optional<QString> expected;
    };
    // IPv4 is chosen whatever its position; with only IPv6 or no address the host name is used;
    // with no host name the result is empty even when an IPv6 address exists.
    const QList<Case> cases = {
        {{v6, v4}, QStringLiteral("atem.local"), QStringLiteral("192.168.10.240")},
        {{v6}, QStringLiteral("atem.local"), QStringLiteral("atem.local")},
        {{}, QStringLiteral("atem.local"), QStringLiteral("atem.local")},
        {{v6}, QString(), std::nullopt},
        {{}, QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ATEMDiscovery::hostText(c.addresses, c.hostName), c.expected);
    // A domain with or without a trailing dot gives the same key.
    EXPECT_EQ(ATEMDiscovery::serviceKey(QStringLiteral("Studio ATEM"), QStringLiteral("_blackmagic._tcp"),
                                        QStringLiteral("local")),
              QStringLiteral("Studio ATEM._blackmagic._tcplocal."));
    EXPECT_EQ(ATEMDiscovery::serviceKey(QStringLiteral("Studio ATEM"), QStringLiteral("_blackmagic._tcp"),
                                        QStringLiteral("local.")),
              QStringLiteral("Studio ATEM._blackmagic._tcplocal."));
}
