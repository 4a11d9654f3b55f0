// What the server puts into its pages: values escaped for where they land, the PIN never.
#include "WebDashboardFixture.h"

using WebDashboardServerPagesTest = WebDashboardFixture;

TEST_F(WebDashboardServerPagesTest, InsertedValuesCannotAddMarkupOrScript)
{
    // Holds a script end tag, a quote, an ampersand and U+2028, which is a line terminator in
    // JavaScript source.
    const QString hostile = QStringLiteral("</script><script>alert('x')</script>\"&\u2028");
    model->setShowName(hostile);
    Cue cue = makeCue(hostile, CueType::instart, QStringLiteral("clip"));
    MediaItem item = makeItem(QStringLiteral("<img src=x onerror=alert(1)>"), QStringLiteral("m<1>"));
    cue.mediaItems = {item};
    model->setCues({cue});

    const QByteArray landing = get(QStringLiteral("/")).body();
    // Only one script end tag may remain, so the inserted name closed none.
    EXPECT_EQ(landing.count("</script>"), 1);
    EXPECT_FALSE(landing.contains("alert('x')"));
    EXPECT_TRUE(landing.contains("\\u003c/script\\u003e\\u003cscript\\u003ealert(\\u0027x\\u0027)"));

    const QByteArray help = get(QStringLiteral("/api/help")).body();
    EXPECT_FALSE(help.contains("<script>"));
    EXPECT_FALSE(help.contains("<img"));
    // The help page is HTML, so item names come back as entities.
    EXPECT_TRUE(help.contains("&lt;img src=x onerror=alert(1)&gt;"));
    EXPECT_TRUE(help.contains("\"media\": \"m&lt;1&gt;\""));
    EXPECT_TRUE(help.contains("\"play\": \"/api/cue/0/play/0\", \"stop\": \"/api/cue/0/stop/0\""));
    // With one cue, the valid index range reads 0-0.
    EXPECT_TRUE(help.contains("(index 0-0)"));
    EXPECT_TRUE(help.contains("X-Remote-PIN"));
}

TEST_F(WebDashboardServerPagesTest, ThePinIsInNoPage)
{
    web->setRemotePin(QStringLiteral("4821"));
    // Checks the raw reply, headers included.
    for (const char *path : {"/", "/remote", "/view", "/api/help", "/api/status"})
        EXPECT_FALSE(get(QString::fromLatin1(path)).raw.contains("4821")) << path;
}

TEST_F(WebDashboardServerPagesTest, HelpAndLandingNameTheAddress)
{
    // The port is the one the system picked, since the fixture sets port 0.
    const QByteArray address = (web->localIP() + ":" + QString::number(web->listeningPort())).toUtf8();
    EXPECT_TRUE(get(QStringLiteral("/")).body().contains(address + " · Lumastage Live Dashboard"));
    EXPECT_TRUE(get(QStringLiteral("/api/help")).body().contains("<code>http://" + address + "</code>"));
}
