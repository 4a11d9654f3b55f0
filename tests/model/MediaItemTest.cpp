/*
 * Checks how MediaItem reads and writes JSON. A table of JSON texts goes through expectReadCases:
 * each case either checks the item read, or names the member whose value should be refused.
 * Default and fully set items are written, their members checked and read back. The last test
 * checks that templateData rendered as text parses back to the same map.
 */
#include "model/MediaItem.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

TEST(MediaItemTest, ReadsByTheJsonRules)
{
    // An empty object yields the defaults: name "Item", channel 1, layer 20, duration 0, and a
    // freshly made non-null id. The later cases expect a read to fail on a wrong JSON type, an
    // unknown server name, a bad UUID or a fractional channel.
    expectReadCases<MediaItem>({
        {"{}", nullptr,
         [](const MediaItem &m) {
             EXPECT_FALSE(m.id.isNull());
             EXPECT_EQ(m.name, "Item");
             EXPECT_EQ(m.mediaName, "");
             EXPECT_FALSE(m.targetDeviceID.has_value());
             EXPECT_EQ(m.channel, 1);
             EXPECT_EQ(m.layer, 20);
             EXPECT_EQ(m.duration, 0);
             EXPECT_FALSE(m.isTemplate);
             EXPECT_TRUE(m.templateData.isEmpty());
             EXPECT_EQ(m.localMediaPath, "");
             EXPECT_FALSE(m.localMediaLoop);
             EXPECT_FALSE(m.targetServer.has_value());
         }},
        {R"j({"targetDeviceID": null, "targetServer": null, "templateData": null, "layer": null})j", nullptr,
         [](const MediaItem &m) {
             // An explicit null counts as absent: both optionals stay empty, templateData stays
             // empty and layer keeps its default of 20.
             EXPECT_FALSE(m.targetDeviceID.has_value());
             EXPECT_FALSE(m.targetServer.has_value());
             EXPECT_TRUE(m.templateData.isEmpty());
             EXPECT_EQ(m.layer, 20);
         }},
        {R"j({"templateData": {"f0": "Jan", "f1": ""}, "targetServer": "Server B (GFX Fill/Key)",
             "targetDeviceID": "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d", "duration": 12.5})j",
         nullptr,
         [](const MediaItem &m) {
             // Empty string values are kept in templateData, targetServer is read from its full
             // display text, and duration may be fractional.
             EXPECT_EQ(m.templateData, (QMap<QString, QString>{{"f0", "Jan"}, {"f1", ""}}));
             EXPECT_EQ(m.targetServer, ServerType::serverB);
             EXPECT_EQ(m.targetDeviceID,
                       QUuid::fromString(QStringLiteral("a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d")));
             EXPECT_EQ(m.duration, 12.5);
         }},
        {R"j({"templateData": {"f0": 5}})j", "templateData"},
        {R"j({"templateData": ["a"]})j", "templateData"},
        {R"j({"targetServer": "Server C"})j", "targetServer"},
        {R"j({"targetDeviceID": "nope"})j", "targetDeviceID"},
        {R"j({"duration": "10"})j", "duration"},
        {R"j({"isTemplate": 1})j", "isTemplate"},
        {R"j({"channel": 1.5})j", "channel"},
    });
}

TEST(MediaItemTest, WritesOptionalsOnlyWhenSetAndReadsBack)
{
    MediaItem plain;
    const QJsonObject written = plain.toJson();
    // Unset optionals are left out rather than written as null, so twelve members minus these two
    // gives the ten counted below.
    EXPECT_FALSE(written.contains("targetDeviceID"));
    EXPECT_FALSE(written.contains("targetServer"));
    EXPECT_EQ(written.size(), 10);
    // An empty templateData is still written, as an empty object.
    EXPECT_EQ(written.value("templateData"), QJsonValue(QJsonObject{}));
    expectRoundTrip(plain);

    MediaItem full;
    full.name = QStringLiteral("Lower third");
    full.mediaName = QStringLiteral("LT/NAME");
    full.targetDeviceID = QUuid::createUuid();
    full.channel = 2;
    full.layer = 30;
    full.duration = 7.25;
    full.isTemplate = true;
    // A quote and a newline inside a value must survive the round trip.
    full.templateData = {{"f0", "Jan \"de\" Vries"}, {"f1", "line\nbreak"}};
    full.localMediaPath = QStringLiteral("/media/clip.mov");
    full.localMediaLoop = true;
    full.targetServer = ServerType::serverA;
    const QJsonObject fullJson = full.toJson();
    // QJsonObject keeps its keys sorted, so with every optional set the written keys equal the
    // sorted declared member order.
    EXPECT_EQ(QStringList(fullJson.keys()), sortedCopy(MediaItem::jsonMemberOrder()));
    // The UUID is written upper-case and without braces.
    EXPECT_EQ(fullJson.value("targetDeviceID").toString(),
              full.targetDeviceID->toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(fullJson.value("targetServer"), QJsonValue("Server A (Video/Audio)"));
    expectRoundTrip(full);
}

TEST(MediaItemTest, TemplateDataRendersAsAJsonObject)
{
    const struct {
        QMap<QString, QString> data;
        const char *expected;
    } cases[] = {
        {{}, "{}"},
        {{{"minutes", "5"}}, R"j({"minutes": "5"})j"},
        {{{"minutes", "5"}, {"seconds", "0"}}, R"j({"minutes": "5", "seconds": "0"})j"},
        {{{"quote", R"j(a "b" c)j"}}, R"j({"quote": "a \"b\" c"})j"},
        {{{"back\\slash", "C:\\x"}}, R"j({"back\\slash": "C:\\x"})j"},
        {{{"lines", "one\ntwo"}}, R"j({"lines": "one\ntwo"})j"},
    };
    // QMap iterates by key, so "minutes" comes before "seconds" whatever the insertion order. The
    // rendering puts one space after each colon and ", " between pairs.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        MediaItem item;
        item.templateData = c.data;
        const QString text = item.templateDataJSON();
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
        EXPECT_EQ(item.templateDataPairs().size(), c.data.size());

        // Parsing the text back proves the escaping of quotes, backslashes and newlines yields
        // valid JSON with the same values.
        const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
        EXPECT_EQ(parsed.size(), c.data.size());
        for (auto it = c.data.cbegin(); it != c.data.cend(); ++it)
            EXPECT_EQ(parsed.value(it.key()).toString(), it.value());
    }
}
