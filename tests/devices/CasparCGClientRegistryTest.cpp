/*
 * Tests the device registry of CasparCGClient: on construction it reads the "devices" entry from
 * settings or, failing that, builds the list from the legacy serverASettings and serverBSettings
 * keys or from two defaults, and writes the result back at once. An unreadable "devices" value is
 * copied to "devicesUnreadable" with one log line before being replaced. The later tests cover
 * setDevices storing and signalling, the filtered lists, and the lookups by ID. The helpers read
 * the store through a reopened settings object, which shows what a later run of the program would
 * find.
 */
#include "devices/CasparCGClient.h"
#include "model/ServerSettings.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Only these fields vary between cases; device type, enabled state, network interface and ID are
// checked against fixed expectations in the loop.
struct Expected {
    QString name;
    QString host;
    qint64 port = 0;
    ConnectionType connectionType = ConnectionType::tcp;
};

// Serialises one server in the legacy per-server format through ServerSettings::toJson, as a test
// would find it under serverASettings or serverBSettings.
QByteArray legacyJson(const QString &host, qint64 port, ConnectionType type, const QString &networkInterface)
{
    return QJsonDocument(ServerSettings{host, port, type, networkInterface}.toJson()).toJson();
}

Device makeDevice(const QString &name, DeviceType type, bool enabled = true)
{
    Device device;
    device.name = name;
    device.deviceType = type;
    device.isEnabled = enabled;
    return device;
}

// What a later run of the program finds under "devices".
std::optional<QList<Device>> storedDevices(const TempSettings &store)
{
    const auto reopened = store.reopen();
    const QVariant value = reopened->value(QStringLiteral("devices"));
    // A value stored as a string, such as the "[]x" case, is reported as nothing stored; only byte
    // arrays are handed to devicesFromJson.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return devicesFromJson(value.toByteArray());
}

QStringList names(const QList<Device> &devices)
{
    QStringList result;
    for (const Device &device : devices)
        result.append(device.name);
    return result;
}

// A hub started on the store, with the lines it logged while starting.
std::unique_ptr<CasparCGClient> startHub(const TempSettings &store, QStringList &lines)
{
    // The capture spans only the constructor, so the lines returned are exactly those logged while
    // loading or migrating.
    StdoutCapture capture;
    auto hub = std::make_unique<CasparCGClient>(store.settings());
    lines = capture.lines();
    return hub;
}

// The list expected when nothing usable is stored: two TCP servers on localhost, on ports 5250 and
// 5251.
const QList<Expected> defaultPair = {
    {QStringLiteral("CasparCG Video"), QStringLiteral("localhost"), 5250, ConnectionType::tcp},
    {QStringLiteral("CasparCG GFX"), QStringLiteral("localhost"), 5251, ConnectionType::tcp},
};

} // namespace

TEST(CasparCGClientRegistryTest, StartupLoadsOrMigratesAndStoresTheListAtOnce)
{
    struct Case {
        const char *name;
        std::function<void(QSettings *)> prepare;
        QList<Expected> expected;
    };
    // Returns a preparer that writes the bytes under the key; the two-key cases call two of them
    // in turn on the same settings.
    const auto put = [](const char *key, const QByteArray &bytes) {
        return [key, bytes](QSettings *settings) { settings->setValue(QString::fromLatin1(key), bytes); };
    };
    const QByteArray serverA = legacyJson("10.0.0.1", 5260, ConnectionType::tcp, "10.0.0.9");
    const QByteArray serverB = legacyJson("gfx.local", 6000, ConnectionType::webSocket, "10.0.0.9");
    const QList<Case> cases = {
        {"nothing stored", [](QSettings *) {}, defaultPair},
        {"only server B",
         put("serverBSettings", serverB),
         {{QStringLiteral("CasparCG GFX"), QStringLiteral("gfx.local"), 6000, ConnectionType::webSocket}}},
        {"both servers",
         [&](QSettings *settings) {
             put("serverASettings", serverA)(settings);
             put("serverBSettings", serverB)(settings);
         },
         {{QStringLiteral("CasparCG Video"), QStringLiteral("10.0.0.1"), 5260, ConnectionType::tcp},
          {QStringLiteral("CasparCG GFX"), QStringLiteral("gfx.local"), 6000, ConnectionType::webSocket}}},
        {"server A without its interface key, server B not JSON",
         [&](QSettings *settings) {
             // Server A lacks its networkInterface key and server B is not valid JSON, so neither
             // migrates and the defaults are used instead.
             put("serverASettings", R"({"host":"a","port":1,"connectionType":"UDP"})")(settings);
             put("serverBSettings", "{")(settings);
         },
         defaultPair},
        {"empty stored array beside legacy keys",
         [&](QSettings *settings) {
             // A stored empty array takes precedence over the legacy key: the hub starts with no
             // devices rather than migrating server A.
             put("devices", "[]")(settings);
             put("serverASettings", serverA)(settings);
         },
         {}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings store;
        c.prepare(store.settings());
        // Read before the hub starts, so the test can show that startup leaves the legacy key as
        // it was.
        const QVariant legacyA = store.settings()->value(QStringLiteral("serverASettings"));
        QStringList lines;
        const std::unique_ptr<CasparCGClient> built = startHub(store, lines);
        const CasparCGClient &hub = *built;

        ASSERT_EQ(hub.devices().size(), c.expected.size());
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            const Device &device = hub.devices().at(i);
            EXPECT_EQ(device.name, c.expected.at(i).name);
            EXPECT_EQ(device.host, c.expected.at(i).host);
            EXPECT_EQ(device.port, c.expected.at(i).port);
            EXPECT_EQ(device.connectionType, c.expected.at(i).connectionType);
            EXPECT_EQ(device.deviceType, DeviceType::casparCG);
            EXPECT_TRUE(device.isEnabled);
            EXPECT_TRUE(device.networkInterface.isEmpty());
            EXPECT_FALSE(device.id.isNull());
        }
        // The list is written at startup in every case, defaults and the empty list included.
        EXPECT_EQ(storedDevices(store), std::optional(hub.devices()));
        EXPECT_TRUE(hub.connectionIDs().isEmpty());
        EXPECT_TRUE(hub.connectionStates().isEmpty());
        // The legacy keys are only read, and a missing or empty list is nothing to keep aside.
        EXPECT_EQ(store.settings()->value(QStringLiteral("serverASettings")), legacyA);
        EXPECT_FALSE(store.settings()->contains(QStringLiteral("devicesUnreadable")));
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    }
}

TEST(CasparCGClientRegistryTest, UnreadableStoredListIsKeptAsideBeforeTheMigrationReplacesIt)
{
    Device valid = makeDevice(QStringLiteral("Kept"), DeviceType::atem);
    QByteArray badRecord = devicesToJson({valid});
    // Turning the port into a string keeps the JSON valid but makes this record fail to read; the
    // ASSERT_NE proves the replacement matched something.
    badRecord.replace("\"port\":5250", "\"port\":\"5250\"");
    ASSERT_NE(badRecord, devicesToJson({valid}));

    struct Case {
        const char *name;
        QVariant stored;
    };
    const QList<Case> cases = {
        {"not JSON", QByteArray("[{\"name\":")},
        {"a record with a port of the wrong type", badRecord},
        {"a JSON object instead of an array", QByteArray("{}")},
        {"text instead of data", QStringLiteral("[]x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings store;
        store.settings()->setValue(QStringLiteral("devices"), c.stored);
        store.settings()->setValue(QStringLiteral("serverASettings"),
                                   legacyJson("10.0.0.1", 5260, ConnectionType::tcp, ""));
        QStringList lines;
        const std::unique_ptr<CasparCGClient> built = startHub(store, lines);
        const CasparCGClient &hub = *built;

        EXPECT_EQ(names(hub.devices()), QStringList{QStringLiteral("CasparCG Video")});
        EXPECT_EQ(storedDevices(store), std::optional(hub.devices()));
        // The unreadable value is kept exactly as stored, QString or QByteArray, so nothing is
        // lost when the migration overwrites "devices".
        EXPECT_EQ(store.reopen()->value(QStringLiteral("devicesUnreadable")), c.stored);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Stored device list could not be read (")));
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("); kept under devicesUnreadable")));
    }
}

TEST(CasparCGClientRegistryTest, SecondStartReadsTheStoredListWithItsIdentifiers)
{
    TempSettings store;
    QList<Device> firstRun;
    {
        CasparCGClient hub(store.settings());
        firstRun = hub.devices();
    }
    const auto reopened = store.reopen();
    CasparCGClient hub(reopened.get());
    EXPECT_EQ(hub.devices(), firstRun);
}

TEST(CasparCGClientRegistryTest, NewListIsStoredAtOnceInItsOrder)
{
    TempSettings store;
    CasparCGClient hub(store.settings());
    const QList<Device> list = {makeDevice(QStringLiteral("A"), DeviceType::casparCG),
                                makeDevice(QStringLiteral("B"), DeviceType::kFrame),
                                makeDevice(QStringLiteral("C"), DeviceType::localOutput, false)};
    QSignalSpy changed(&hub, &CasparCGClient::devicesChanged);

    hub.setDevices(list);
    // No separate save call is made: setDevices writes the list itself.
    EXPECT_EQ(storedDevices(store), std::optional(list));

    const QList<Device> reordered = {list.at(2), list.at(0), list.at(1)};
    hub.setDevices(reordered);
    EXPECT_EQ(hub.devices(), reordered);
    EXPECT_EQ(storedDevices(store), std::optional(reordered));
    // One devicesChanged for each setDevices call, including the call that only reorders the
    // devices.
    EXPECT_EQ(changed.count(), 2);

    // An empty list is stored as an empty array rather than removed, so storedDevices still
    // returns a value.
    hub.setDevices({});
    EXPECT_EQ(storedDevices(store), std::optional(QList<Device>{}));
}

TEST(CasparCGClientRegistryTest, LookupsAndFilteredListsFollowTheListOrder)
{
    TempSettings store;
    CasparCGClient hub(store.settings());
    const Device a = makeDevice(QStringLiteral("A"), DeviceType::casparCG);
    const Device atem = makeDevice(QStringLiteral("Switcher"), DeviceType::atem, false);
    const Device local = makeDevice(QStringLiteral("L"), DeviceType::localOutput);
    const Device b = makeDevice(QStringLiteral("B"), DeviceType::casparCG, false);
    hub.setDevices({atem, a, local, b});

    // Playout devices are the CasparCG and local-output entries, disabled ones included, in list
    // order; the ATEM is left out.
    EXPECT_EQ(names(hub.playoutDevices()), (QStringList{"A", "L", "B"}));
    EXPECT_EQ(names(hub.casparCGDevices()), (QStringList{"A", "B"}));
    EXPECT_EQ(names(hub.localOutputDevices()), QStringList{"L"});

    const QUuid removed = QUuid::createUuid();
    EXPECT_EQ(hub.deviceName(local.id), QStringLiteral("L"));
    // An absent ID and an ID that matches no device both give an en dash.
    EXPECT_EQ(hub.deviceName(std::nullopt), QStringLiteral("\u2013"));
    EXPECT_EQ(hub.deviceName(removed), QStringLiteral("\u2013"));
    EXPECT_EQ(hub.device(b.id), std::optional(b));
    EXPECT_EQ(hub.device(std::nullopt), std::nullopt);

    // A cue without a target goes to the first device, whatever its kind or whether it is enabled.
    EXPECT_EQ(hub.resolveDeviceID(b.id), b.id);
    // An ID that matches no device is returned unchanged; only an absent ID is replaced.
    EXPECT_EQ(hub.resolveDeviceID(removed), removed);
    EXPECT_EQ(hub.resolveDeviceID(std::nullopt), atem.id);

    hub.setDevices({});
    // With no devices, an absent target resolves to a new non-null ID on each call, so two calls
    // never give the same ID.
    const QUuid nowhere = hub.resolveDeviceID(std::nullopt);
    EXPECT_FALSE(nowhere.isNull());
    EXPECT_NE(nowhere, hub.resolveDeviceID(std::nullopt));
    EXPECT_EQ(hub.deviceName(a.id), QStringLiteral("\u2013"));
}
