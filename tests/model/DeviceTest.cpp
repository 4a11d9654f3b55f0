/*
 * Checks how a Device record is read from JSON, written back, compared and hashed, and how a list
 * of devices is stored; it also checks ServerSettings' stricter reading and the play line
 * CasparCGCommand renders. fullDevice builds a record with every field moved off the defaults that
 * reading "{}" yields, so the write, equality and list tests catch any field that gets lost. Read
 * cases go through expectReadCases, which requires each rejected text to name the offending key,
 * in quotes, in the error.
 */
#include "model/Device.h"
#include "model/CasparCGCommand.h"
#include "model/ServerSettings.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>
#include <QSet>

namespace {

// Every field is set away from its default (isEnabled false against the default true, port 65535
// against 5250), so a field that is dropped on write, compare or hash cannot pass by matching a
// default.
Device fullDevice()
{
    Device device;
    device.id = QUuid::fromString(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e9f-a0b1c2d3e4f5"));
    device.name = QStringLiteral("Playout 1");
    device.deviceType = DeviceType::localOutput;
    device.host = QStringLiteral("10.0.0.10");
    device.port = 65535;
    device.connectionType = ConnectionType::webSocket;
    device.isEnabled = false;
    device.networkInterface = QStringLiteral("10.0.0.2");
    device.screenIndex = 2;
    device.scalingMode = ScalingMode::stretch;
    device.smbSharePath = QStringLiteral("smb://10.0.0.10/media");
    device.smbUsername = QStringLiteral("caspar");
    device.smbMediaSubfolder = QStringLiteral("clips");
    device.audioOutputDeviceID = QStringLiteral("alsa_output.hdmi");
    return device;
}

} // namespace

TEST(DeviceTest, ReadsByTheJsonRules)
{
    // Each case is a JSON text, then the member the error must name or nullptr when the text must
    // read, then an optional check of the record read.
    expectReadCases<Device>({
        {"{}", nullptr,
         [](const Device &d) {
             EXPECT_FALSE(d.id.isNull());
             EXPECT_EQ(d.name, "Device");
             EXPECT_EQ(d.deviceType, DeviceType::casparCG);
             EXPECT_EQ(d.host, "localhost");
             EXPECT_EQ(d.port, 5250);
             EXPECT_EQ(d.connectionType, ConnectionType::tcp);
             EXPECT_TRUE(d.isEnabled);
             EXPECT_EQ(d.networkInterface, "");
             EXPECT_EQ(d.screenIndex, 0);
             EXPECT_EQ(d.scalingMode, ScalingMode::aspectFit);
             EXPECT_EQ(d.smbSharePath, "");
             EXPECT_EQ(d.smbUsername, "");
             EXPECT_EQ(d.smbMediaSubfolder, "");
             EXPECT_EQ(d.audioOutputDeviceID, "");
         }},
        {R"j({"isEnabled": null, "name": null, "port": null})j", nullptr,
         [](const Device &d) {
             // An explicit null counts as an absent key, so each of these three gets its default
             // back.
             EXPECT_TRUE(d.isEnabled);
             EXPECT_EQ(d.name, "Device");
             EXPECT_EQ(d.port, 5250);
         }},
        {R"j({"isEnabled": false, "deviceType": "Blackmagic ATEM", "unknownKey": [1, 2]})j", nullptr,
         [](const Device &d) {
             // Unknown keys are ignored, and an enum is matched by its stored text, not by its
             // enumerator name.
             EXPECT_FALSE(d.isEnabled);
             EXPECT_EQ(d.deviceType, DeviceType::atem);
         }},
        {R"j({"id": "6f1c2d3e-4a5b-4c6d-8e9f-a0b1c2d3e4f5"})j", nullptr,
         [](const Device &d) {
             EXPECT_EQ(d.id, QUuid::fromString(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E9F-A0B1C2D3E4F5")));
         }},
        // Whole numbers in floating-point form are integers; fractions and out-of-range numbers are not.
        {R"j({"port": 2.0, "screenIndex": -1})j", nullptr,
         [](const Device &d) {
             // 2.0 reads as the integer 2, while 2.5 and 1e19 (beyond the 64-bit integer range)
             // are rejected below; a negative screenIndex is accepted, so there is no lower bound
             // at zero.
             EXPECT_EQ(d.port, 2);
             EXPECT_EQ(d.screenIndex, -1);
         }},
        {R"j({"port": 2.5})j", "port"},
        {R"j({"port": 1e19})j", "port"},
        {R"j({"port": "5250"})j", "port"},
        {R"j({"deviceType": "ATEM"})j", "deviceType"},
        {R"j({"deviceType": "casparcg"})j", "deviceType"},
        {R"j({"connectionType": 0})j", "connectionType"},
        {R"j({"scalingMode": "Fit"})j", "scalingMode"},
        {R"j({"isEnabled": "true"})j", "isEnabled"},
        {R"j({"name": 7})j", "name"},
        {R"j({"id": "not-a-uuid"})j", "id"},
        {R"j({"id": "{6f1c2d3e-4a5b-4c6d-8e9f-a0b1c2d3e4f5}"})j", "id"},
        {R"j({"id": "6f1c2d3e4a5b4c6d8e9fa0b1c2d3e4f5"})j", "id"},
        {R"j({"smbUsername": {}})j", "smbUsername"},
    });
    // A top-level value that is not an object gives no record.
    EXPECT_FALSE(Device::fromJson(jsonValue("[]")).has_value());
    // Two reads of "{}" each generate their own id, so they differ.
    EXPECT_NE(Device::fromJson(jsonValue("{}"))->id, Device::fromJson(jsonValue("{}"))->id);
}

TEST(DeviceTest, WritesEveryKeyAndReadsBackEqual)
{
    // With name and host cleared the writer must still emit empty strings rather than drop the
    // keys; 14 is one key per field, the same count as the edits listed in the next test.
    const QJsonObject empty = recordWith<Device>([](Device &d) {
                                  d.name.clear();
                                  d.host.clear();
                              }).toJson();
    EXPECT_EQ(empty.size(), 14);
    EXPECT_EQ(empty.value("name"), QJsonValue(""));
    EXPECT_EQ(empty.value("smbUsername"), QJsonValue(""));

    const Device device = fullDevice();
    const QJsonObject written = device.toJson();
    // The id is written in upper case, without braces.
    EXPECT_EQ(written.value("id"), QJsonValue("6F1C2D3E-4A5B-4C6D-8E9F-A0B1C2D3E4F5"));
    EXPECT_EQ(written.value("deviceType"), QJsonValue("Lokale Output"));
    EXPECT_EQ(written.value("connectionType"), QJsonValue("WebSocket (SuperConductor)"));
    EXPECT_EQ(written.value("scalingMode"), QJsonValue("Stretch"));
    // keys() comes back sorted, so the member order is sorted before comparing; equality means no
    // key is missing and none is extra.
    EXPECT_EQ(QStringList(written.keys()), sortedCopy(Device::jsonMemberOrder()));
    EXPECT_EQ(Device::fromJson(written), device);
}

TEST(DeviceTest, EqualityAndHashCoverEveryField)
{
    const Device base = fullDevice();
    // One edit per field, each to a value that differs from fullDevice's, so every edited copy
    // must compare unequal.
    const std::vector<std::pair<const char *, std::function<void(Device &)>>> changes{
        {"id", [](Device &d) { d.id = QUuid::createUuid(); }},
        {"name", [](Device &d) { d.name += 'x'; }},
        {"deviceType", [](Device &d) { d.deviceType = DeviceType::kFrame; }},
        {"host", [](Device &d) { d.host += 'x'; }},
        {"port", [](Device &d) { d.port += 1; }},
        {"connectionType", [](Device &d) { d.connectionType = ConnectionType::udp; }},
        {"isEnabled", [](Device &d) { d.isEnabled = !d.isEnabled; }},
        {"networkInterface", [](Device &d) { d.networkInterface += 'x'; }},
        {"screenIndex", [](Device &d) { d.screenIndex += 1; }},
        {"scalingMode", [](Device &d) { d.scalingMode = ScalingMode::aspectFill; }},
        {"smbSharePath", [](Device &d) { d.smbSharePath += 'x'; }},
        {"smbUsername", [](Device &d) { d.smbUsername += 'x'; }},
        {"smbMediaSubfolder", [](Device &d) { d.smbMediaSubfolder += 'x'; }},
        {"audioOutputDeviceID", [](Device &d) { d.audioOutputDeviceID += 'x'; }},
    };
    QSet<size_t> hashes{qHash(base)};
    for (const auto &[field, change] : changes) {
        SCOPED_TRACE(field);
        Device changed = base;
        change(changed);
        EXPECT_NE(changed, base);
        hashes.insert(qHash(changed));
    }
    EXPECT_EQ(hashes.size(), qsizetype(changes.size() + 1));
    Device copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(qHash(copy), qHash(base));
    // Equal records must also hash equal under a nonzero seed, not just the default one.
    EXPECT_EQ(qHash(copy, 7), qHash(base, 7));
}

TEST(DeviceTest, StoredListIsACompactArrayThatFailsAsAWhole)
{
    // The default Device carries a generated id, which must survive the round trip too.
    const QList<Device> devices{fullDevice(), Device{}};
    const QByteArray bytes = devicesToJson(devices);
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_TRUE(QJsonDocument::fromJson(bytes).isArray());
    // The list reads back equal, element by element and in order.
    EXPECT_EQ(devicesFromJson(bytes), devices);
    EXPECT_EQ(devicesFromJson("[]"), QList<Device>{});

    // One element of the wrong type, a non-object element, an object wrapper instead of an array,
    // truncated text and empty bytes: each must fail the whole read, giving no partial list and a
    // non-empty error.
    for (const QByteArray &bad : {QByteArray(R"j([{}, {"port": "5250"}])j"), QByteArray(R"j([{}, 3])j"),
                                  QByteArray(R"j({"devices": []})j"), QByteArray("[{"), QByteArray()}) {
        SCOPED_TRACE(bad.constData());
        QString error;
        EXPECT_FALSE(devicesFromJson(bad, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(DeviceTest, ServerSettingsNeedAllFourKeys)
{
    const char *complete =
        R"j({"host": "10.0.0.5", "port": 5250, "connectionType": "UDP", "networkInterface": ""})j";
    // Unlike Device, ServerSettings has no defaults to fall back on, so this complete text sets
    // every key.
    const std::optional<ServerSettings> settings = ServerSettings::fromJson(jsonValue(complete));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->host, "10.0.0.5");
    EXPECT_EQ(settings->port, 5250);
    EXPECT_EQ(settings->connectionType, ConnectionType::udp);
    // The round trip is compared through toJson, since no equality operator on ServerSettings is
    // used here.
    EXPECT_EQ(ServerSettings::fromJson(settings->toJson())->toJson(), settings->toJson());

    // Each case drops, nulls or mistypes one key. A null networkInterface fails even though ""
    // passes, so here null is not treated as absent, and "udp" fails where "UDP" reads.
    expectReadCases<ServerSettings>({
        {R"j({"port": 5250, "connectionType": "UDP", "networkInterface": ""})j", "host"},
        {R"j({"host": "h", "connectionType": "UDP", "networkInterface": ""})j", "port"},
        {R"j({"host": "h", "port": 1, "networkInterface": ""})j", "connectionType"},
        {R"j({"host": "h", "port": 1, "connectionType": "UDP"})j", "networkInterface"},
        {R"j({"host": "h", "port": 1, "connectionType": "UDP", "networkInterface": null})j",
         "networkInterface"},
        {R"j({"host": "h", "port": "1", "connectionType": "UDP", "networkInterface": ""})j", "port"},
        {R"j({"host": "h", "port": 1, "connectionType": "udp", "networkInterface": ""})j", "connectionType"},
    });
}

TEST(DeviceTest, CasparCGCommandRendersAPlayLine)
{
    const struct {
        qint64 channel;
        qint64 layer;
        const char *mediaName;
        const char *expected;
    } cases[] = {
        {2, 20, "CLIP A", R"j(PLAY 2-20 "CLIP A")j"},
        {1, 10, "", R"j(PLAY 1-10 "")j"},
        {1, 10, R"j(say "hi")j", R"j(PLAY 1-10 "say \"hi\"")j"},
        {1, 10, "a\r\nb", R"j(PLAY 1-10 "a\nb")j"},
    };
    // The form is PLAY channel-layer "name": with 2, 20 and CLIP A this gives PLAY 2-20 "CLIP A".
    // Inner quotes are escaped with a backslash, and a carriage return plus line feed becomes the
    // two characters \n.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const CasparCGCommand command{QUuid::createUuid(), c.channel, c.layer,
                                      QString::fromUtf8(c.mediaName)};
        EXPECT_EQ(command.amcpString(), QString::fromUtf8(c.expected));
    }
}
