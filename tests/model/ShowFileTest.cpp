#include "model/ShowFile.h"

#include "JsonTestSupport.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const char *const minimalMembers =
    R"j("showName": "Gala", "createdAt": "2025-03-01T18:00:00Z", "modifiedAt": "2025-03-01T18:00:00Z", "cues": [])j";

QByteArray documentWith(const char *extraMembers)
{
    QByteArray text = QByteArray("{") + minimalMembers;
    if (*extraMembers)
        text += QByteArray(", ") + extraMembers;
    return text + "}";
}

const char *const settingsA =
    R"j({"host": "10.0.0.1", "port": 5250, "connectionType": "Direct TCP (AMCP)", "networkInterface": ""})j";

ShowFile fullShow()
{
    ShowFile show;
    show.showName = QStringLiteral("Gala \"2025\"");
    show.createdAt = QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0), Qt::UTC);
    show.modifiedAt = show.createdAt;
    Cue cue;
    cue.title = QStringLiteral("Opening");
    cue.mediaItems = {recordWith<MediaItem>([](MediaItem &m) { m.templateData = {{"f0", "Jan"}}; })};
    cue.deviceCommands = {
        recordWith<DeviceCommand>([](DeviceCommand &c) { c.targetDeviceID = QUuid::createUuid(); })};
    cue.groupID = QUuid::createUuid();
    show.cues = {cue, Cue{}};
    show.devices = {recordWith<Device>([](Device &d) { d.name = QStringLiteral("Playout"); })};
    show.serverASettings = ServerSettings{QStringLiteral("10.0.0.1"), 5250, ConnectionType::tcp, QString()};
    show.serverBSettings =
        ServerSettings{QStringLiteral("10.0.0.2"), 5251, ConnectionType::webSocket, "10.0.0.9"};
    show.showStartTime = QDateTime(QDate(2025, 3, 1), QTime(20, 0, 0), QTimeZone(3600));
    show.showEndTime = QDateTime(QDate(2025, 3, 1), QTime(22, 15, 30), Qt::UTC);
    show.scheduledStartTime = QDateTime(QDate(2025, 3, 2), QTime(19, 0, 0), Qt::UTC);
    show.callsheetVersion = 4;
    show.plannedShowStartTime = QDateTime(QDate(2025, 3, 2), QTime(19, 0, 0), Qt::UTC);
    show.loopItems = {recordWith<LoopItem>([](LoopItem &l) { l.isPlaying = true; })};
    return show;
}

// Top-level member names in the order they appear in an indented document.
QStringList topLevelKeys(const QByteArray &text)
{
    static const QRegularExpression key(QStringLiteral("^    \"([^\"]+)\":"),
                                        QRegularExpression::MultilineOption);
    QStringList keys;
    for (auto it = key.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        keys.append(it.next().captured(1));
    return keys;
}

} // namespace

TEST(ShowFileTest, ReadsDefaultsAndRequiredMembers)
{
    const struct {
        QByteArray text;
        const char *failingMember; // nullptr: reads
    } cases[] = {
        {documentWith(""), nullptr},
        {documentWith(R"j("version": null, "devices": null, "loopItems": null, "showEndTime": null)j"),
         nullptr},
        {R"j({"createdAt": "2025-03-01T18:00:00Z", "modifiedAt": "2025-03-01T18:00:00Z", "cues": []})j",
         "showName"},
        {R"j({"showName": "x", "modifiedAt": "2025-03-01T18:00:00Z", "cues": []})j", "createdAt"},
        {R"j({"showName": "x", "createdAt": "2025-03-01T18:00:00Z", "cues": []})j", "modifiedAt"},
        {R"j({"showName": "x", "createdAt": "2025-03-01T18:00:00Z", "modifiedAt": "2025-03-01T18:00:00Z"})j",
         "cues"},
        {R"j({"showName": "x", "createdAt": "2025-03-01T18:00:00Z", "modifiedAt": "2025-03-01T18:00:00Z",
             "cues": null})j",
         "cues"},
        {documentWith(R"j("version": "1")j"), "version"},
        {documentWith(R"j("callsheetVersion": 1.5)j"), "callsheetVersion"},
        {documentWith(R"j("devices": {})j"), "devices"},
        {documentWith(R"j("showStartTime": "yesterday")j"), "showStartTime"},
        {documentWith(R"j("serverASettings": "10.0.0.1")j"), "serverASettings"},
        {documentWith(
             R"j("serverBSettings": {"host": "h", "port": 1, "connectionType": "Direct TCP (AMCP)"})j"),
         "serverBSettings"},
        // One bad element fails the whole document.
        {documentWith(R"j("loopItems": [{}, {"layer": "x"}])j"), "loopItems"},
        {documentWith(R"j("devices": [{}, {"deviceType": "ATEM"}])j"), "devices"},
        {R"j({"showName": "x", "createdAt": "2025-03-01T18:00:00Z", "modifiedAt": "2025-03-01T18:00:00Z",
             "cues": [{}, {"cueType": "spreektijd"}, {}]})j",
         "cues"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.constData());
        QString error;
        const std::optional<ShowFile> show = ShowFile::fromJson(c.text, &error);
        if (c.failingMember) {
            EXPECT_FALSE(show.has_value());
            EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.failingMember))))
                << error.toStdString();
            continue;
        }
        ASSERT_TRUE(show.has_value()) << error.toStdString();
        EXPECT_EQ(show->version, 1);
        EXPECT_EQ(show->showName, "Gala");
        EXPECT_EQ(show->createdAt, QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0), Qt::UTC));
        EXPECT_TRUE(show->cues.isEmpty());
        EXPECT_TRUE(show->devices.isEmpty());
        EXPECT_TRUE(show->loopItems.isEmpty());
        EXPECT_EQ(show->callsheetVersion, 1);
        EXPECT_FALSE(show->serverASettings || show->serverBSettings || show->showStartTime ||
                     show->showEndTime || show->scheduledStartTime || show->plannedShowStartTime);
    }

    for (const QByteArray &notAnObject : {QByteArray("[]"), QByteArray("{"), QByteArray()})
        EXPECT_FALSE(ShowFile::fromJson(notAnObject).has_value()) << notAnObject.constData();
}

TEST(ShowFileTest, KeepsVersionAndLegacySettingsAsRead)
{
    const QByteArray text =
        documentWith((QByteArray(R"j("version": 7, "devices": [], "serverASettings": )j") + settingsA +
                      R"j(, "serverBSettings": )j" + settingsA)
                         .constData());
    const std::optional<ShowFile> show = ShowFile::fromJson(text);
    ASSERT_TRUE(show.has_value());
    EXPECT_EQ(show->version, 7);
    EXPECT_TRUE(show->devices.isEmpty());
    ASSERT_TRUE(show->serverASettings && show->serverBSettings);
    EXPECT_EQ(show->serverBSettings->host, "10.0.0.1");
}

TEST(ShowFileTest, DatesAreInternetDateTimes)
{
    const struct {
        const char *text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2025-03-01T18:00:00Z", QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0), Qt::UTC)},
        {"2025-03-01T19:00:00+01:00", QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0), Qt::UTC)},
        {"2025-03-01T13:00:00-05:00", QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0), Qt::UTC)},
        {"2025-03-01t18:00:00.250z", QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0, 250), Qt::UTC)},
        {"2025-03-01T18:00:00", std::nullopt},
        {"2025-03-01", std::nullopt},
        {"2025-03-01 18:00:00Z", std::nullopt},
        {"2025-13-01T18:00:00Z", std::nullopt},
        {"2025-02-30T18:00:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text =
            documentWith((QByteArray(R"("showStartTime": ")") + c.text + "\"").constData());
        const std::optional<ShowFile> show = ShowFile::fromJson(text);
        ASSERT_EQ(show.has_value(), c.expected.has_value());
        if (show) {
            EXPECT_EQ(show->showStartTime, c.expected);
        }
    }
}

TEST(ShowFileTest, WritesOptionalsOnlyWhenSet)
{
    ShowFile show;
    show.showName = QStringLiteral("Leeg");
    show.createdAt = QDateTime(QDate(2025, 3, 1), QTime(18, 0, 0, 999), QTimeZone(7200));
    show.modifiedAt = show.createdAt;
    const QJsonObject object = show.toJsonObject();
    EXPECT_EQ(QStringList(object.keys()), (QStringList{"callsheetVersion", "createdAt", "cues", "devices",
                                                       "loopItems", "modifiedAt", "showName", "version"}));
    EXPECT_EQ(object.value("createdAt"), QJsonValue("2025-03-01T16:00:00Z"));
    EXPECT_EQ(object.value("version"), QJsonValue(1));
    EXPECT_EQ(object.value("cues"), QJsonValue(QJsonArray{}));

    const QJsonObject full = fullShow().toJsonObject();
    EXPECT_EQ(QStringList(full.keys()), sortedCopy(ShowFile::jsonMemberOrder()));
    EXPECT_EQ(full.value("showStartTime"), QJsonValue("2025-03-01T19:00:00Z"));
}

TEST(ShowFileTest, BothFileFormsReadBackFromDisk)
{
    const ShowFile show = fullShow();
    const QJsonObject expected = show.toJsonObject();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const struct {
        const char *name;
        bool sortedKeys;
    } forms[] = {{"export.brevantor", true}, {"autosave.brevantor", false}};
    for (const auto &form : forms) {
        SCOPED_TRACE(form.name);
        const QString path = dir.filePath(QString::fromUtf8(form.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(show.toJson(form.sortedKeys)), show.toJson(form.sortedKeys).size());
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains("\n    \"")) << "indented";

        QString error;
        const std::optional<ShowFile> readBack = ShowFile::fromJson(bytes, &error);
        ASSERT_TRUE(readBack.has_value()) << error.toStdString();
        EXPECT_EQ(readBack->toJsonObject(), expected);
        EXPECT_EQ(readBack->devices, show.devices);
        EXPECT_EQ(QJsonDocument::fromJson(bytes).object(), expected);

        const QStringList keys = topLevelKeys(bytes);
        EXPECT_EQ(keys,
                  form.sortedKeys ? sortedCopy(ShowFile::jsonMemberOrder()) : ShowFile::jsonMemberOrder());
    }
}

TEST(ShowFileTest, FieldOrderFormListsNestedMembersInFieldOrder)
{
    const QByteArray text = fullShow().toJson(false);
    // Cue members, a media item's, a device command's, a device's and a loop item's, each in field order.
    const std::vector<std::vector<const char *>> sequences{
        {R"("title": "Opening")", R"("duration":)", R"("cueType":)", R"("mediaItems":)",
         R"("deviceCommands":)", R"("prompterScript":)", R"("groupID":)", R"("groupName":)"},
        {R"("name": "Item")", R"("channel": 1,)", R"("layer": 20)", R"("templateData": {)", R"("f0": "Jan")",
         R"("localMediaLoop")"},
        {R"("targetDeviceID":)", R"("action": "Set Program Input")", R"("inputIndex":)",
         R"("rawCommand": "")"},
        {R"("name": "Playout")", R"("deviceType":)", R"("host":)", R"("port": 5250)",
         R"("audioOutputDeviceID")"},
        {R"("name": "Loop")", R"("layer": 50)", R"("isPlaying": true)"},
        {R"("host": "10.0.0.2")", R"("port": 5251)", R"j("connectionType": "WebSocket (SuperConductor)")j",
         R"j("networkInterface": "10.0.0.9")j"},
    };
    for (const auto &sequence : sequences) {
        SCOPED_TRACE(sequence.front());
        // Search each member after the previous one, inside the object that holds the first.
        const qsizetype first = text.indexOf(sequence.front());
        ASSERT_GE(first, 0);
        const qsizetype indent = first - (text.lastIndexOf('\n', first) + 1);
        const qsizetype objectEnd = text.indexOf('\n' + QByteArray(indent - 4, ' ') + '}', first);
        qsizetype previous = first;
        for (const char *member : sequence) {
            previous = text.indexOf(member, previous);
            EXPECT_TRUE(previous >= 0 && previous < objectEnd) << member;
            if (previous < 0)
                break;
        }
    }
}
