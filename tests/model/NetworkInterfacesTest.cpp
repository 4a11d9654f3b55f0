/*
 * Compares availableNetworkInterfaces with the IPv4 addresses that iproute2 reports, first on the
 * host and then inside a network namespace that the test builds. For the namespace case the test
 * binary runs itself again under unshare, through a shell script that sets up interfaces and then
 * execs the same test. The parent and child runs share one test body, told apart by an environment
 * variable. The child's verdict reaches the parent only as its exit code and merged output.
 */
#include "model/NetworkInterfaces.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

// Lets gtest print records by id, name and address in failure messages instead of raw bytes.
void PrintTo(const NetworkInterfaceInfo &info, std::ostream *out)
{
    *out << info.id.toStdString() << " (" << info.name.toStdString() << ", " << info.address.toStdString()
         << ")";
}

namespace {

// Set only in the environment given to the re-run child, which makes the namespace test take its
// checking branch.
const char *const namespaceChildVariable = "LUMASTAGE_NETNS_TEST_CHILD";

NetworkInterfaceInfo record(const QString &name, const QString &address)
{
    return {name + u'-' + address, name, address};
}

// What iproute2 reports: every IPv4 address with its interface label, in the kernel's order.
QList<NetworkInterfaceInfo> ipv4AddressesFromIproute()
{
    QProcess ip;
    ip.start(QStringLiteral("ip"),
             {QStringLiteral("-j"), QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("show")});
    ip.waitForFinished(30000);
    QList<NetworkInterfaceInfo> records;
    // ip -j prints an array of links, each with an addr_info array. If ip fails or prints nothing,
    // the array is empty and the test's assertion on an empty list reports it.
    for (const QJsonValue &link : QJsonDocument::fromJson(ip.readAllStandardOutput()).array()) {
        for (const QJsonValue &info : link[QStringLiteral("addr_info")].toArray()) {
            const QString name =
                info[QStringLiteral("label")].toString(link[QStringLiteral("ifname")].toString());
            if (info[QStringLiteral("family")].toString() == QStringLiteral("inet") &&
                name != QStringLiteral("lo"))
                records.append(record(name, info[QStringLiteral("local")].toString()));
        }
    }
    return records;
}

struct ProcessResult {
    bool started = false;
    int exitCode = -1;
    QByteArray output;
};

ProcessResult run(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot start gives started false and exit code -1; a crash also gives -1.
    if (!process.waitForStarted())
        return {};
    process.waitForFinished(60000);
    return {true, process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

} // namespace

TEST(NetworkInterfacesTest, ListsTheMachinesIPv4AddressesWithoutLoopback)
{
    const QList<NetworkInterfaceInfo> expected = ipv4AddressesFromIproute();
    ASSERT_FALSE(expected.isEmpty()) << "iproute2 reports no address besides loopback";
    EXPECT_EQ(availableNetworkInterfaces(), expected);
}

// In a network namespace of its own: one interface with two IPv4 addresses (added in descending order), one
// with only IPv6, and loopback up.
TEST(NetworkInterfacesTest, InAPrivateNamespaceListsEachAddressOfAnInterfaceInSystemOrder)
{
    // The addresses are expected in the order they were added, .9 before .3, not sorted. v1 is
    // absent because it has only IPv6, and lo is absent by the loopback rule.
    if (qEnvironmentVariableIsSet(namespaceChildVariable)) {
        const QList<NetworkInterfaceInfo> expected = {
            record(QStringLiteral("v0"), QStringLiteral("10.77.0.9")),
            record(QStringLiteral("v0"), QStringLiteral("10.77.0.3"))};
        EXPECT_EQ(availableNetworkInterfaces(), expected);
        return;
    }

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList unshare;
    // Tries a plain network namespace first, then a user namespace with root mapped, probing each
    // by running true under it.
    for (const QStringList &candidate :
         {QStringList{QStringLiteral("--net")},
          QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                      QStringLiteral("--net")}}) {
        if (run(QStringLiteral("unshare"), candidate + QStringList{QStringLiteral("true")}, environment)
                .exitCode == 0) {
            unshare = candidate;
            break;
        }
    }
    if (unshare.isEmpty())
        GTEST_SKIP() << "no network namespace can be made here";

    // A failure on the first line exits 77, before set -e applies. After that, any failing step
    // ends the shell nonzero. "$0" is the binary path passed after the script, and exec makes its
    // exit code the shell's.
    const QString setUp =
        QStringLiteral("ip link set lo up && ip link add v0 type veth peer name v1 || exit 77\n"
                       "set -e\n"
                       "ip addr add 10.77.0.9/24 dev v0\n"
                       "ip addr add 10.77.0.3/24 dev v0\n"
                       "ip -6 addr add fd77::1/64 dev v1 nodad\n"
                       "ip link set v0 up\n"
                       "ip link set v1 up\n"
                       "exec \"$0\" --gtest_filter=NetworkInterfacesTest.InAPrivateNamespace*\n");
    QProcessEnvironment childEnvironment = environment;
    childEnvironment.insert(QString::fromLatin1(namespaceChildVariable), QStringLiteral("1"));
    const ProcessResult result = run(QStringLiteral("unshare"),
                                     unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), setUp,
                                                           QCoreApplication::applicationFilePath()},
                                     childEnvironment);
    // 77 means only that the virtual interfaces could not be made, so the test is skipped. Any
    // other nonzero code is a failure shown with the child's output.
    if (result.exitCode == 77)
        GTEST_SKIP() << "no virtual interface can be made here: " << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}
