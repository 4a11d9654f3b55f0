/*
 * Checks that LoopItem reads JSON with defaults for absent or null keys and rejects wrongly typed
 * values by naming the key. It also checks that unset optional targets are left out of the written
 * object, and that the stored list is written on one line and is rejected as a whole when any
 * element is bad.
 */
#include "model/LoopItem.h"

#include "JsonTestSupport.h"

TEST(LoopItemTest, ReadsByTheJsonRules)
{
    expectReadCases<LoopItem>({
        {"{}", nullptr,
         [](const LoopItem &l) {
             EXPECT_FALSE(l.id.isNull());
             EXPECT_EQ(l.name, "Loop");
             EXPECT_EQ(l.mediaName, "");
             // targetDeviceID and targetServer are optional and stay unset when absent.
             EXPECT_FALSE(l.targetDeviceID.has_value());
             EXPECT_EQ(l.channel, 1);
             EXPECT_EQ(l.layer, 50);
             EXPECT_FALSE(l.isPlaying);
             EXPECT_FALSE(l.targetServer.has_value());
         }},
        {R"j({"isPlaying": null, "layer": null})j", nullptr,
         [](const LoopItem &l) {
             EXPECT_FALSE(l.isPlaying);
             EXPECT_EQ(l.layer, 50);
         }},
        {R"j({"isPlaying": true, "layer": 0, "targetServer": "Server A (Video/Audio)"})j", nullptr,
         [](const LoopItem &l) {
             EXPECT_TRUE(l.isPlaying);
             // Layer 0 is accepted, so zero is not treated as unset.
             EXPECT_EQ(l.layer, 0);
             EXPECT_EQ(l.targetServer, ServerType::serverA);
         }},
        {R"j({"targetServer": "Server B"})j", "targetServer"},
        {R"j({"isPlaying": 1})j", "isPlaying"},
        {R"j({"layer": "50"})j", "layer"},
        {R"j({"mediaName": null, "name": false})j", "name"},
        {R"j({"targetDeviceID": 12})j", "targetDeviceID"},
    });
}

TEST(LoopItemTest, StoredListKeepsFlagsAndFailsAsAWhole)
{
    LoopItem playing;
    playing.name = QStringLiteral("Wachtscherm");
    playing.mediaName = QStringLiteral("LOOP/WAIT");
    playing.targetDeviceID = QUuid::createUuid();
    playing.layer = 60;
    playing.isPlaying = true;
    playing.targetServer = ServerType::serverB;
    LoopItem idle;
    // Unset optionals are left out entirely rather than written as null, so the idle item writes 6
    // keys, while playing, with both optionals set, writes every key in jsonMemberOrder.
    EXPECT_FALSE(idle.toJson().contains("targetDeviceID"));
    EXPECT_FALSE(idle.toJson().contains("targetServer"));
    EXPECT_EQ(idle.toJson().size(), 6);
    EXPECT_EQ(QStringList(playing.toJson().keys()), sortedCopy(LoopItem::jsonMemberOrder()));

    const QByteArray bytes = loopItemsToJson({playing, idle});
    EXPECT_FALSE(bytes.contains('\n'));
    const std::optional<QList<LoopItem>> readBack = loopItemsFromJson(bytes);
    ASSERT_TRUE(readBack.has_value());
    ASSERT_EQ(readBack->size(), 2);
    // Records are compared through toJson, since no equality operator on LoopItem is used here;
    // the flag and the missing target are then checked directly.
    EXPECT_EQ(readBack->at(0).toJson(), playing.toJson());
    EXPECT_TRUE(readBack->at(0).isPlaying);
    EXPECT_EQ(readBack->at(1).toJson(), idle.toJson());
    EXPECT_FALSE(readBack->at(1).targetDeviceID.has_value());

    // A mistyped element, a null element, an object instead of an array, and text that is not JSON
    // must each reject the whole list.
    for (const QByteArray &bad : {QByteArray(R"j([{}, {"layer": "x"}])j"), QByteArray(R"j([null])j"),
                                  QByteArray("{}"), QByteArray("not json")}) {
        SCOPED_TRACE(bad.constData());
        EXPECT_FALSE(loopItemsFromJson(bad).has_value());
    }
}
