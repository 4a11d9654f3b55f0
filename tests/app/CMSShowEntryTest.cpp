// The rundown server's show list as the picker gets it: which elements become entries, with which defaults,
// when the whole list is unusable, and the date text of a row (the tests run in Amsterdam time).
#include "app/CMSShowEntry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Parses JSON text into its top-level object; text that is not a JSON object yields an empty
// object.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(CMSShowEntryTest, MakesAnEntryOnlyFromAStringIdAndDefaultsTheRest)
{
    struct Case {
        const char *json;
        // nullopt means no entry may be made from the object.
        std::optional<CMSShowEntry> expected;
    };
    // Only id decides whether an entry is made: a string id, even an empty one, makes one, while a
    // number, null or missing id makes none. Other fields fall back to defaults when absent or of
    // the wrong type, and unknown fields are ignored. cueCount counts only as a whole number: 2.5
    // and true give 0, while 3.0 gives 3.
    const QList<Case> cases{
        {R"({"id":"gala","showName":"Gala","cueCount":12,"updatedAt":"2026-12-13T09:40:12Z","extra":true})",
         CMSShowEntry{"gala", "Gala", 12, QStringLiteral("2026-12-13T09:40:12Z")}},
        {R"({"id":"only"})", CMSShowEntry{"only", "Naamloos", 0, std::nullopt}},
        {R"({"id":""})", CMSShowEntry{"", "Naamloos", 0, std::nullopt}},
        {R"({"id":42,"showName":"Number id"})", std::nullopt},
        {R"({"showName":"No id"})", std::nullopt},
        {R"({"id":null})", std::nullopt},
        {R"({"id":"a","showName":7,"cueCount":"12","updatedAt":5})",
         CMSShowEntry{"a", "Naamloos", 0, std::nullopt}},
        {R"({"id":"b","cueCount":2.5})", CMSShowEntry{"b", "Naamloos", 0, std::nullopt}},
        {R"({"id":"c","cueCount":3.0})", CMSShowEntry{"c", "Naamloos", 3, std::nullopt}},
        {R"({"id":"d","cueCount":true})", CMSShowEntry{"d", "Naamloos", 0, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // The whole optional is compared, so every field of a made entry must match.
        EXPECT_EQ(parseCMSShowEntry(object(c.json)), c.expected);
    }
}

TEST(CMSShowEntryTest, AListIsUsableOnlyAsANonEmptyArrayOfObjects)
{
    struct Case {
        const char *body;
        // nullopt means the whole body is rejected; a number is the count of entries kept.
        std::optional<qsizetype> entries;
    };
    // A list with some bad elements keeps the good ones, and an array of objects none of which is
    // valid gives an empty list rather than nullopt; an empty array, a non-object element, a shows
    // value that is not an array, a missing shows key, a top-level array, HTML or an empty body
    // reject the whole list.
    const QList<Case> cases{
        {R"({"shows":[{"id":"a"},{"id":42},{"id":"b"}]})", 2},
        {R"({"shows":[{"id":1},{"name":"x"}]})", 0},
        {R"({"shows":[]})", std::nullopt},
        {R"({"shows":[{"id":"a"},"b"]})", std::nullopt},
        {R"({"shows":{"id":"a"}})", std::nullopt},
        {R"({"rows":[]})", std::nullopt},
        {R"([{"id":"a"}])", std::nullopt},
        {"<html>Not found</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const std::optional<QList<CMSShowEntry>> list = parseCMSShowList(c.body);
        // has_value is compared first, so a rejected list stops the case before size is read.
        ASSERT_EQ(list.has_value(), c.entries.has_value());
        if (list)
            EXPECT_EQ(list->size(), *c.entries);
    }
    const std::optional<QList<CMSShowEntry>> ordered =
        parseCMSShowList(R"({"shows":[{"id":"z"},{"id":"a"},{"id":"m"}]})");
    ASSERT_TRUE(ordered);
    EXPECT_EQ((QStringList{ordered->at(0).id, ordered->at(1).id, ordered->at(2).id}),
              (QStringList{"z", "a", "m"}))
        << "the server's order";
}

TEST(CMSShowEntryTest, InternetDateTimesReadInLocalTimeAndAnythingElseAsSent)
{
    // Every expected text depends on this time zone, so the test stops here if the environment set
    // another.
    ASSERT_EQ(qgetenv("TZ"), "Europe/Amsterdam");
    struct Case {
        QString updatedAt;
        QString shown;
    };
    // Only full internet date-times, with seconds and a Z or offset, are converted: the offset
    // places the moment, which is shown as day, short month and time in local time, and lowercase
    // t and z are accepted. For example, 08:00 at -05:00 is 13:00 UTC and 14:00 local winter time.
    // Anything else, including an impossible month 13, comes back as sent.
    const QList<Case> cases{
        {"2026-12-13T09:40:12.345Z", "13 dec. 10:40"},
        {"2026-12-13T09:40:12Z", "13 dec. 10:40"},
        // Summer time: two hours ahead of UTC.
        {"2026-07-01T22:15:00Z", "2 jul. 00:15"},
        {"2026-07-01T22:15:00+02:00", "1 jul. 22:15"},
        {"2026-03-05T08:00:00.123456789-05:00", "5 mrt. 14:00"},
        {"2026-12-13t09:40:12z", "13 dec. 10:40"},
        // Qt's own reader takes these; the server's list must use the internet form.
        {"2026-12-13 09:40", "2026-12-13 09:40"},
        {"2026-12-13T09:40:12", "2026-12-13T09:40:12"},
        {"2026-12-13 09:40:12Z", "2026-12-13 09:40:12Z"},
        {"2026-12-13T09:40Z", "2026-12-13T09:40Z"},
        {"2026-13-13T09:40:12Z", "2026-13-13T09:40:12Z"},
        {"gisteren", "gisteren"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.updatedAt.toStdString());
        EXPECT_EQ(formatCMSUpdatedAt(c.updatedAt), c.shown);
    }
}
