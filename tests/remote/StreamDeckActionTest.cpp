// Key actions: their labels, colours and stored JSON form, and the stored list of bindings.
#include "remote/StreamDeckButtonMapping.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Parses the text and returns its object as a JSON value; text that is not a JSON object gives an
// empty object.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(StreamDeckActionTest, LabelsColoursAndJsonOfEveryCase)
{
    // Each row pairs an action with its label, stored JSON and fill colour; none has no colour.
    // Labels count from one: selectCue(11) reads CUE 12, and playMediaItem(1, 0) reads 2.1 after
    // its mark.
    const struct {
        StreamDeckAction action;
        const char *label;
        const char *json;
        std::optional<QColor> colour;
    } cases[] = {
        {StreamDeckAction::none(), "", R"({"type":"none"})", std::nullopt},
        {StreamDeckAction::go(), "GO", R"({"type":"go"})", QColor(0, 160, 0)},
        {StreamDeckAction::stop(), "STOP", R"({"type":"stop"})", QColor(180, 0, 0)},
        {StreamDeckAction::selectCue(11), "CUE 12", R"({"type":"selectCue","index":11})", QColor(0, 90, 180)},
        {StreamDeckAction::playMediaItem(1, 0), "\u25B6 2.1",
         R"({"type":"playMediaItem","cueIndex":1,"itemIndex":0})", QColor(0, 130, 160)},
        {StreamDeckAction::stopMediaItem(9, 10), "\u25A0 10.11",
         R"({"type":"stopMediaItem","cueIndex":9,"itemIndex":10})", QColor(160, 90, 0)},
        {StreamDeckAction::resetPlayback(), "RESET", R"({"type":"resetPlayback"})", QColor(100, 100, 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.action.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(c.action.baseColor(), c.colour);
        // QJsonObject equality ignores member order, so the order of members in the expected text
        // does not matter.
        EXPECT_EQ(QJsonValue(c.action.toJson()), json(c.json));
        // fromJson returns an optional, which must hold an action equal to the row's.
        EXPECT_EQ(StreamDeckAction::fromJson(json(c.json)), c.action);
    }
}

TEST(StreamDeckActionTest, ReadingNamesUnknownTypesNoneAndRejectsMissingMembers)
{
    // An unknown type reads as none whatever its other members hold, while a known type with
    // missing or mistyped members is unreadable.
    EXPECT_EQ(StreamDeckAction::fromJson(json(R"({"type":"flash","index":"x"})")), StreamDeckAction::none());
    const char *unreadable[] = {
        R"({})",                                     // no type
        R"({"type":3})",                             // type is not a text
        R"({"type":"selectCue"})",                   // no index
        R"({"type":"selectCue","index":"2"})",       // index is not a number
        R"({"type":"selectCue","index":1.5})",       // nor an integer
        R"({"type":"playMediaItem","cueIndex":1})",  // no item index
        R"({"type":"stopMediaItem","itemIndex":1})", // no cue index
    };
    for (const char *text : unreadable)
        EXPECT_EQ(StreamDeckAction::fromJson(json(text)), std::nullopt) << text;
    // A bare JSON string rather than an object is unreadable too.
    EXPECT_EQ(StreamDeckAction::fromJson(QJsonValue(QStringLiteral("go"))), std::nullopt);
}

TEST(StreamDeckActionTest, ActionsAreEqualByCaseAndTheirOwnIndices)
{
    EXPECT_EQ(StreamDeckAction::selectCue(2), StreamDeckAction::selectCue(2));
    EXPECT_NE(StreamDeckAction::selectCue(2), StreamDeckAction::selectCue(3));
    // The same indices under a different case still make unequal actions.
    EXPECT_NE(StreamDeckAction::playMediaItem(1, 2), StreamDeckAction::stopMediaItem(1, 2));
    EXPECT_NE(StreamDeckAction::playMediaItem(1, 2), StreamDeckAction::playMediaItem(1, 3));
}

TEST(StreamDeckButtonMappingTest, ListReadsWholeOrNotAtAll)
{
    const QList<StreamDeckButtonMapping> mappings{{4, StreamDeckAction::playMediaItem(0, 1)},
                                                  {0, StreamDeckAction::go()},
                                                  {2, StreamDeckAction::none()}};
    // Order survives encoding and decoding: ids 4, 0, 2 come back unsorted.
    EXPECT_EQ(StreamDeckButtonMapping::decodeList(StreamDeckButtonMapping::encodeList(mappings)), mappings);

    // A type that names no action reads as none; the entry stays.
    const auto unknown = StreamDeckButtonMapping::decodeList(
        R"([{"id":0,"action":{"type":"go"}},{"id":4,"action":{"type":"blink"}}])");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->at(1), (StreamDeckButtonMapping{4, StreamDeckAction::none()}));

    // One bad entry makes the whole list unreadable, as do an entry without id or action, a
    // top-level object in place of an array, and text that is not JSON.
    const char *unreadable[] = {
        R"([{"id":0,"action":{"type":"go"}},{"id":1,"action":{}}])",
        R"([{"id":0,"action":{"type":"selectCue"}}])",
        R"([{"action":{"type":"go"}}])",
        R"([{"id":0}])",
        R"({"id":0,"action":{"type":"go"}})",
        "not json",
    };
    for (const char *text : unreadable)
        EXPECT_EQ(StreamDeckButtonMapping::decodeList(QByteArray(text)), std::nullopt) << text;
}
