/*
 * Tests reading a Cue from JSON, writing it back and recomputing a playlist's duration. Reading
 * covers defaults, the accepted forms of each member and the values it refuses. A read row is
 * either a JSON text with nullptr and a check run on the result, or a JSON text with the name of
 * the key whose value must be refused. Writing leaves out optional members that are unset, and
 * every cue must survive a round trip.
 */
#include "model/Cue.h"

#include "JsonTestSupport.h"

#include <QTimeZone>

TEST(CueTest, ReadsByTheJsonRules)
{
    expectReadCases<Cue>({
        {"{}", nullptr,
         [](const Cue &c) {
             // An absent id is filled with a fresh non-null UUID; every other member takes the
             // default checked below.
             EXPECT_FALSE(c.id.isNull());
             EXPECT_EQ(c.title, "Cue");
             EXPECT_EQ(c.duration, 0);
             EXPECT_EQ(c.notes, "");
             EXPECT_EQ(c.cueType, CueType::talk);
             EXPECT_FALSE(c.autoAdvance);
             EXPECT_EQ(c.videoEndAction, VideoEndAction::freeze);
             EXPECT_FALSE(c.scheduledStartTime.has_value());
             EXPECT_FALSE(c.targetDeviceID.has_value());
             EXPECT_EQ(c.channel, 1);
             EXPECT_EQ(c.layer, 10);
             EXPECT_EQ(c.mediaName, "");
             EXPECT_EQ(c.localMediaPath, "");
             EXPECT_FALSE(c.localMediaLoop);
             EXPECT_TRUE(c.mediaItems.isEmpty());
             EXPECT_TRUE(c.deviceCommands.isEmpty());
             EXPECT_EQ(c.prompterScript, "");
             EXPECT_EQ(c.countdownBgVideo, "");
             EXPECT_EQ(c.countdownBgColor, "#1a1a2e");
             EXPECT_EQ(c.countdownAccentColor, "#E91E63");
             EXPECT_EQ(c.countdownMessage, "");
             EXPECT_EQ(c.countdownOverlay, 0.45);
             EXPECT_FALSE(c.preloadNext);
             EXPECT_FALSE(c.groupID.has_value());
             EXPECT_EQ(c.groupName, "");
             EXPECT_FALSE(c.targetServer.has_value());
         }},
        {R"j({"cueType": null, "mediaItems": null, "scheduledStartTime": null, "countdownOverlay": null})j",
         nullptr,
         [](const Cue &c) {
             // JSON null counts as absent, so each of these members falls back to its default.
             EXPECT_EQ(c.cueType, CueType::talk);
             EXPECT_TRUE(c.mediaItems.isEmpty());
             EXPECT_FALSE(c.scheduledStartTime.has_value());
             EXPECT_EQ(c.countdownOverlay, 0.45);
         }},
        {R"j({"cueType": "Playlist", "videoEndAction": "Stop (Clear)", "channel": 3.0,
             "scheduledStartTime": "2025-03-01T19:30:00+01:00", "groupID": "c0ffee00-1234-4abc-8def-0123456789ab",
             "mediaItems": [{}, {"name": "Clip 2"}], "deviceCommands": [{"action": "Cut"}]})j",
         nullptr,
         [](const Cue &c) {
             // Enum texts must match exactly: Playlist and Stop (Clear) are accepted, while
             // spreektijd, Talk and Freeze are refused in the rows below.
             EXPECT_EQ(c.cueType, CueType::playlist);
             EXPECT_EQ(c.videoEndAction, VideoEndAction::stop);
             // 3.0 is taken as the integer 3, while the text 2, true and the text 30 are refused
             // for number members.
             EXPECT_EQ(c.channel, 3);
             // An offset time is read as the same instant, compared here against its UTC form. A
             // space-separated time or an epoch number is refused.
             EXPECT_EQ(c.scheduledStartTime, QDateTime::fromString("2025-03-01T18:30:00Z", Qt::ISODate));
             // The upper-case text equals the value read, because QUuid compares by value.
             EXPECT_EQ(c.groupID, QUuid::fromString(QStringLiteral("C0FFEE00-1234-4ABC-8DEF-0123456789AB")));
             ASSERT_EQ(c.mediaItems.size(), 2);
             // An empty object item is accepted with its defaults. A non-object item or a bad
             // member inside an item fails the whole cue under mediaItems.
             EXPECT_EQ(c.mediaItems.at(1).name, "Clip 2");
             ASSERT_EQ(c.deviceCommands.size(), 1);
             EXPECT_EQ(c.deviceCommands.at(0).action, DeviceCommandAction::cut);
         }},
        {R"j({"cueType": "spreektijd"})j", "cueType"},
        {R"j({"cueType": "Talk"})j", "cueType"},
        {R"j({"videoEndAction": "Freeze"})j", "videoEndAction"},
        {R"j({"channel": "2"})j", "channel"},
        {R"j({"layer": true})j", "layer"},
        {R"j({"duration": "30"})j", "duration"},
        {R"j({"autoAdvance": "yes"})j", "autoAdvance"},
        {R"j({"targetServer": "Server A"})j", "targetServer"},
        {R"j({"groupID": "group-1"})j", "groupID"},
        {R"j({"scheduledStartTime": "2025-03-01 19:30"})j", "scheduledStartTime"},
        {R"j({"scheduledStartTime": 1740853800})j", "scheduledStartTime"},
        {R"j({"mediaItems": {}})j", "mediaItems"},
        {R"j({"mediaItems": [{}, "clip"]})j", "mediaItems"},
        {R"j({"mediaItems": [{}, {"templateData": {"f0": 1}}]})j", "mediaItems"},
        {R"j({"deviceCommands": [{"action": "Auto"}]})j", "deviceCommands"},
    });
    // Each read without an id gets its own new id.
    EXPECT_NE(Cue::fromJson(jsonValue("{}"))->id, Cue::fromJson(jsonValue("{}"))->id);
    // JSON that is not an object reads as no Cue.
    EXPECT_FALSE(Cue::fromJson(jsonValue("\"cue\"")).has_value());
}

TEST(CueTest, WritesOptionalsOnlyWhenSetAndReadsBack)
{
    Cue plain;
    const QJsonObject written = plain.toJson();
    // 22 keys with none of the four optionals set.
    EXPECT_EQ(written.size(), 22);
    for (const char *optionalKey : {"scheduledStartTime", "targetDeviceID", "groupID", "targetServer"})
        EXPECT_FALSE(written.contains(optionalKey)) << optionalKey;
    // mediaItems is written as an empty array, not left out.
    EXPECT_EQ(written.value("mediaItems"), QJsonValue(QJsonArray{}));
    expectRoundTrip(plain);

    Cue full;
    full.title = QStringLiteral("Opening");
    full.duration = 93.5;
    full.notes = QStringLiteral("Let op: \"intro\"\nmet muziek");
    full.cueType = CueType::countdown;
    full.autoAdvance = true;
    full.videoEndAction = VideoEndAction::stop;
    // A time at +01:00 with 700 ms; below it is written in UTC with Z and without the
    // milliseconds.
    full.scheduledStartTime = QDateTime(QDate(2025, 3, 1), QTime(19, 30, 15, 700), QTimeZone(3600));
    full.targetDeviceID = QUuid::createUuid();
    full.channel = 2;
    full.layer = 0;
    full.mediaName = QStringLiteral("COUNTDOWN_TIMER");
    full.localMediaPath = QStringLiteral("/media/a.mov");
    full.localMediaLoop = true;
    full.mediaItems = {MediaItem{},
                       recordWith<MediaItem>([](MediaItem &m) { m.name = QStringLiteral("Second"); })};
    full.deviceCommands = {recordWith<DeviceCommand>([](DeviceCommand &c) {
        c.action = DeviceCommandAction::kFrameSetXPT;
        c.inputIndex = 4;
    })};
    full.prompterScript = QStringLiteral("Goedenavond");
    full.countdownBgVideo = QStringLiteral("BG LOOP");
    full.countdownBgColor = QStringLiteral("#000000");
    full.countdownAccentColor = QStringLiteral("#FFFFFF");
    full.countdownMessage = QStringLiteral("We beginnen zo");
    full.countdownOverlay = 0.8;
    full.preloadNext = true;
    full.groupID = QUuid::createUuid();
    full.groupName = QStringLiteral("Blok 1");
    full.targetServer = ServerType::serverB;

    const QJsonObject fullJson = full.toJson();
    // QJsonObject returns its keys sorted, so the member order is sorted before comparing.
    // Equality shows that with every optional set, each member is written once.
    EXPECT_EQ(QStringList(fullJson.keys()), sortedCopy(Cue::jsonMemberOrder()));
    EXPECT_EQ(fullJson.value("scheduledStartTime"), QJsonValue("2025-03-01T18:30:15Z"));
    // The group id is written upper-case and without braces.
    EXPECT_EQ(fullJson.value("groupID").toString(), full.groupID->toString(QUuid::WithoutBraces).toUpper());
    expectRoundTrip(full);
}

TEST(CueTest, PlaylistDurationIsTheSumOfItsClips)
{
    const auto clips = [](std::initializer_list<double> durations) {
        QList<MediaItem> items;
        for (double duration : durations)
            items.append(recordWith<MediaItem>([&](MediaItem &m) { m.duration = duration; }));
        return items;
    };
    // Only playlists recompute: 10.5 + 20 gives 30.5 and an empty playlist gives 0, while
    // countdown and instart keep the 99 set before.
    const struct {
        CueType type;
        QList<MediaItem> items;
        double expected;
    } cases[] = {
        {CueType::playlist, clips({10.5, 20}), 30.5},
        {CueType::playlist, clips({}), 0},
        {CueType::countdown, clips({10.5, 20}), 99},
        {CueType::instart, clips({1}), 99},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.type).toStdString());
        Cue cue;
        cue.cueType = c.type;
        cue.duration = 99;
        cue.mediaItems = c.items;
        cue.updatePlaylistDuration();
        EXPECT_EQ(cue.duration, c.expected);
    }
}
