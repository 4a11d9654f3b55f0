#include "model/TextRendering.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct TextCase {
    QString input;
    QString expected;
};

void expectRendering(const std::vector<TextCase> &cases, QString (*render)(const QString &))
{
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(render(c.input), c.expected);
    }
}

} // namespace

TEST(TextRenderingTest, FormatDurationTable)
{
    const struct {
        double seconds;
        const char *expected;
    } cases[] = {
        {0, "00:00"},
        {59.9, "00:59"},
        {61, "01:01"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {3661, "1:01:01"},
        {36000, "10:00:00"},
        {90000, "25:00:00"},
        {-0.5, "00:00"},
        {-5, "00:-5"},
        {-75, "-1:-15"},
        {-3661, "-1:-1"},
        // Outside what a show produces: must not crash, and reads as zero.
        {std::numeric_limits<double>::quiet_NaN(), "00:00"},
        {std::numeric_limits<double>::infinity(), "00:00"},
        {-std::numeric_limits<double>::infinity(), "00:00"},
        {1e300, "00:00"},
        {-1e300, "00:00"},
        {9223372036854775808.0, "00:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatDuration(c.seconds), QString::fromUtf8(c.expected));
    }
}

TEST(TextRenderingTest, HtmlEscape)
{
    expectRendering(
        {
            {QStringLiteral("a<b & \"c\""), QStringLiteral("a&lt;b &amp; &quot;c&quot;")},
            {QStringLiteral("it's"), QStringLiteral("it's")},
            {QStringLiteral("&amp;"), QStringLiteral("&amp;amp;")},
            {QStringLiteral("<script>"), QStringLiteral("&lt;script&gt;")},
            {QStringLiteral("Één"), QStringLiteral("Één")},
        },
        htmlEscape);
}

TEST(TextRenderingTest, JsonQuoted)
{
    expectRendering(
        {
            {QString(), QStringLiteral("\"\"")},
            {QStringLiteral("plain"), QStringLiteral("\"plain\"")},
            {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
            {QStringLiteral("C:\\clips"), QStringLiteral("\"C:\\\\clips\"")},
            {QStringLiteral("a\nb\rc\td\be\ff"), QStringLiteral("\"a\\nb\\rc\\td\\be\\ff\"")},
            {QString(QChar(0x01)) + QChar(0x1F), QStringLiteral("\"\\u0001\\u001F\"")},
            {QStringLiteral("Één €/"), QStringLiteral("\"Één €/\"")},
        },
        jsonQuoted);
}

TEST(TextRenderingTest, AmcpQuotedKeepsTheArgumentOnOneLine)
{
    expectRendering(
        {
            {QStringLiteral("CLIP A"), QStringLiteral("\"CLIP A\"")},
            {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
            {QStringLiteral("folder\\clip"), QStringLiteral("\"folder\\\\clip\"")},
            {QStringLiteral("line1\nline2"), QStringLiteral("\"line1\\nline2\"")},
            {QStringLiteral("a\r\nb"), QStringLiteral("\"a\\nb\"")},
            {QStringLiteral("a\tb") + QChar(0x7F) + QChar(0x00) + QStringLiteral("c"),
             QStringLiteral("\"abc\"")},
            {QStringLiteral("Één"), QStringLiteral("\"Één\"")},
        },
        amcpQuoted);
}

TEST(TextRenderingTest, TemplateDataPairsAreValidJsonMembers)
{
    EXPECT_TRUE(templateDataPairs({}).isEmpty());
    EXPECT_EQ(templateDataPairs({{QStringLiteral("minutes"), QStringLiteral("5")}}),
              QStringList{QStringLiteral("\"minutes\": \"5\"")});

    const QMap<QString, QString> data{
        {QStringLiteral("name"), QStringLiteral("Jan \"de\" Vries")},
        {QStringLiteral("path"), QStringLiteral("C:\\gfx\\")},
        {QStringLiteral("lines"), QStringLiteral("one\r\ntwo\tthree")},
        {QStringLiteral("key \"quoted\""), QStringLiteral("x")},
        {QStringLiteral("empty"), QString()},
    };
    const QStringList pairs = templateDataPairs(data);
    ASSERT_EQ(pairs.size(), data.size());
    const QByteArray text = ('{' + pairs.join(QStringLiteral(", ")) + '}').toUtf8();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << text.constData();
    QMap<QString, QString> parsed;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        parsed.insert(it.key(), it.value().toString());
    EXPECT_EQ(parsed, data);
}
