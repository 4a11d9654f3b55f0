/*
 * Checks the transport under the rundown exchange. It covers the address built from a base URL and
 * an optional show ID, the X-Push-Secret header, which statuses count as success, caps on answer
 * size and time, and reading the push secret from the keychain. The download and upload helpers
 * call downloadRundownDocument and uploadDraaiboek, wait for the one completion and check it never
 * comes inside the call. The fixture's TimerScaleGuard makes each time limit run at a hundredth of
 * its length for the whole test.
 */
#include "documents/RundownServer.h"
#include "DraaiboekTestSupport.h"
#include "model/KeychainHelper.h"
#include "model/TextFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/TimerScaleGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

using namespace draaiboek_test;
using Reply = LoopbackHttpServer::Reply;

namespace {

// Download results are compared byte for byte with this body.
const QByteArray rundownBody = R"({"showName":"Gala","rows":[{"type":"Instart","title":"Open"}]})";

class RundownServerTest : public ::testing::Test {
protected:
    // Waits for the one completion of a download; fails when it never comes or comes twice.
    std::optional<QByteArray> download(const QString &base, const QString &secret,
                                       const std::optional<QString> &showID = std::nullopt)
    {
        // Counting calls, plus a short wait after the first, lets a second completion show up as a
        // failure.
        int calls = 0;
        std::optional<QByteArray> body;
        downloadRundownDocument(network, base, secret, showID, [&](const std::optional<QByteArray> &result) {
            ++calls;
            body = result;
        });
        EXPECT_EQ(calls, 0) << "completed inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
        QTest::qWait(10);
        EXPECT_EQ(calls, 1);
        return body;
    }

    bool upload(const QString &base, const QString &secret, const QString &showName, const QList<Cue> &cues)
    {
        std::optional<bool> result;
        uploadDraaiboek(network, base, secret, showName, cues, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value()) << "completed inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        return result.value_or(false);
    }

    // The 60 s limit runs in 600 ms: short enough for the no-answer cases, long enough for a loaded machine.
    TimerScaleGuard scale{0.01};
    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

// Each case gives the base, the show ID and the secret, and the exact request target they must
// produce.
TEST_F(RundownServerTest, DownloadAsksTheAddressMadeFromBaseAndShowWithTheSecretWhenThereIsOne)
{
    server.setReply(Reply::withStatus(200, "OK", rundownBody));
    const QString base = server.baseUrl();
    struct Case {
        QString base;
        std::optional<QString> showID;
        QString secret;
        QByteArray target;
    };
    const QList<Case> cases = {
        {"  " + base + "/ \n", std::nullopt, "s3cret", "/draaiboek.php?api=1"},
        {base, QString(), "", "/draaiboek.php?api=1"},
        {base, QStringLiteral("42"), "s3cret", "/cms.php?api=1&show=42"},
        {base, QStringLiteral("a b&show=7#x/\u00e9"), "s3cret",
         "/cms.php?api=1&show=a%20b%26show%3D7%23x%2F%C3%A9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const qsizetype before = server.requests().size();
        EXPECT_EQ(download(c.base, c.secret, c.showID), rundownBody);
        ASSERT_EQ(server.requests().size(), before + 1);
        const LoopbackHttpServer::Request &request = server.requests().last();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, c.target);
        // The header is sent exactly when the secret is not empty.
        EXPECT_EQ(request.hasHeader("X-Push-Secret"), !c.secret.isEmpty());
        EXPECT_EQ(request.header("X-Push-Secret"), c.secret.toUtf8());
    }
}

TEST(RundownAddressTest, BaseLosesSpacesAndOneTrailingSlash)
{
    const QList<QPair<QString, QString>> cases = {
        {" https://host.example/rundown/ \n", "https://host.example/rundown/draaiboek.php?api=1"},
        {"https://host.example//", "https://host.example//draaiboek.php?api=1"},
        {"https://host.example", "https://host.example/draaiboek.php?api=1"},
    };
    for (const auto &[base, address] : cases) {
        const std::optional<QUrl> url = normalizedRundownBase(base, QStringLiteral("/draaiboek.php?api=1"));
        ASSERT_TRUE(url.has_value()) << base.toStdString();
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), address);
    }
    // No show ID and an empty show ID give the same path.
    EXPECT_EQ(rundownDownloadPath(std::nullopt), QStringLiteral("/draaiboek.php?api=1"));
    EXPECT_EQ(rundownDownloadPath(QString()), QStringLiteral("/draaiboek.php?api=1"));
}

TEST_F(RundownServerTest, SecretOfSpacesIsSentNotDropped)
{
    server.setReply(Reply::withStatus(200, "OK", rundownBody));
    // A secret of spaces is not trimmed to nothing, so the header is still sent.
    ASSERT_TRUE(download(server.baseUrl(), QStringLiteral("   ")).has_value());
    EXPECT_TRUE(server.requests().last().hasHeader("X-Push-Secret"));
}

TEST_F(RundownServerTest, DownloadGivesTheBodyOnlyForStatus200)
{
    struct Case {
        const char *name;
        Reply reply;
        bool gives;
    };
    // Only 200 gives the body. 204 with a body, 401 and 500 give nothing, and so does a server
    // that never answers, once the deadline passes.
    const QList<Case> cases = {
        {"200", Reply::withStatus(200, "OK", rundownBody), true},
        {"401", Reply::withStatus(401, "Unauthorized", rundownBody), false},
        {"204 with a body", Reply::withStatus(204, "No Content", rundownBody), false},
        {"500", Reply::withStatus(500, "Internal Server Error", rundownBody), false},
        {"no answer", Reply::none(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.reply);
        const std::optional<QByteArray> body = download(server.baseUrl(), QStringLiteral("s"));
        EXPECT_EQ(body.has_value(), c.gives);
        if (c.gives) {
            EXPECT_EQ(*body, rundownBody);
        }
    }
}

TEST_F(RundownServerTest, UnusableBaseFailsWithoutARequest)
{
    // Empty, whitespace only, a space in the host and a bare slash are refused before any
    // connection. The helpers still see the failure come through the event loop.
    const QStringList bases = {QString(), QStringLiteral(" \t\n"), QStringLiteral("http://exa mple.com"),
                               QStringLiteral("/")};
    for (const QString &base : bases) {
        EXPECT_FALSE(download(base, QStringLiteral("s")).has_value()) << base.toStdString();
        EXPECT_FALSE(upload(base, QStringLiteral("s"), QStringLiteral("Gala"), sampleShow()))
            << base.toStdString();
    }
    // No connection was made for any of the eight calls.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(RundownServerTest, UploadPostsTheRowsAsJsonWithTheSecret)
{
    server.setReply(Reply::withStatus(200, "OK"));
    // A trailing slash on the base does not change the target.
    ASSERT_TRUE(upload(server.baseUrl() + QStringLiteral("/"), QStringLiteral("s3cret"),
                       QStringLiteral("Gala"), sampleShow()));
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request &request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/draaiboek.php?api=1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("X-Push-Secret"), "s3cret");
    const QJsonObject document = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(document.value(QStringLiteral("showName")).toString(), QStringLiteral("Gala"));
    const QJsonArray rows = document.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 4);
    // The opening cue's 125 seconds are sent as the minutes string "2".
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("durationMin")), QJsonValue(QStringLiteral("2")));
    EXPECT_EQ(rows.at(0).toObject().value(QStringLiteral("autoAdvance")), QJsonValue(true));
    // The speaker comes from the talk's first lower third.
    EXPECT_EQ(rows.at(1).toObject().value(QStringLiteral("speaker")),
              QJsonValue(QStringLiteral("Anna de Vries")));
    EXPECT_EQ(rows.at(3).toObject().value(QStringLiteral("type")), QJsonValue(QStringLiteral("Overig")));
}

TEST_F(RundownServerTest, UploadSucceedsOnlyOnStatus200)
{
    const QList<QPair<Reply, bool>> cases = {
        {Reply::withStatus(200, "OK", "stored"), true},
        {Reply::withStatus(204, "No Content", "stored"), false},
        {Reply::withStatus(401, "Unauthorized"), false},
        {Reply::none(), false},
    };
    for (const auto &[reply, ok] : cases) {
        server.setReply(reply);
        // A 204 fails even with a body, and an empty secret sends no header on upload either.
        EXPECT_EQ(upload(server.baseUrl(), QString(), QStringLiteral("Gala"), {}), ok) << reply.status;
        EXPECT_FALSE(server.requests().last().hasHeader("X-Push-Secret"));
    }
}

TEST_F(RundownServerTest, AnAnswerBeyondItsSizeOrDeadlineEndsTheExchange)
{
    // A show may be as large as a show file; an upload's answer is never read. A client that keeps reading
    // takes all the server sends, which stops only at the cap.
    const qint64 socketSlackBytes = LoopbackHttpServer::socketSlackBytes;
    // Three times the document limit, so a client reading without a cap would take far more than
    // the limit.
    const qint64 cap = 3 * documentMaxBytes;
    struct Case {
        const char *name;
        Reply reply;
    };
    const QList<Case> cases = {
        {"announces more than a show file",
         Reply::endless(cap, {{"Content-Length", QByteArray::number(cap)}})},
        {"sends without end", Reply::endless(cap)},
        {"drips, never silent for long", Reply::dripping(rundownBody + QByteArray(10000, ' '), 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.reply);
        // The byte count is cumulative, so each exchange is measured as a difference.
        qint64 sentBefore = server.bodyBytesSent();
        EXPECT_FALSE(download(server.baseUrl(), QStringLiteral("s")).has_value());
        // The download stops reading near documentMaxBytes. The slack allows for bytes already in
        // the sockets.
        EXPECT_LT(server.bodyBytesSent() - sentBefore, documentMaxBytes + socketSlackBytes);
        // Closing the connections ends the server's sending before the next exchange is measured.
        server.closeConnections();

        sentBefore = server.bodyBytesSent();
        EXPECT_FALSE(upload(server.baseUrl(), QStringLiteral("s"), QStringLiteral("Gala"), sampleShow()));
        // An upload's answer is never read, so the server gets to send no more than
        // unreadAnswerMaxBytes plus slack.
        EXPECT_LT(server.bodyBytesSent() - sentBefore, BoundedReply::unreadAnswerMaxBytes + socketSlackBytes);
        server.closeConnections();
    }
}

// Runs against the test session's keyring (scripts/services/10-keyring.sh), never the user's.
TEST(RundownSecretTest, SecretIsReadFromTheCloudKeychainItem)
{
    const QString service = QString::fromLatin1(cloudSecretService);
    const QString account = QString::fromLatin1(cloudSecretAccount);
    // The spaces around the secret must come back unchanged.
    ASSERT_TRUE(KeychainHelper::save(QStringLiteral(" s3cret "), service, account))
        << "no keychain reachable";
    // Each load waits up to 30 seconds. "no answer" separates a timeout from an empty secret.
    const auto load = [] {
        QObject context;
        std::optional<QString> secret;
        loadCloudPushSecret(&context, [&](const QString &found) { secret = found; });
        EXPECT_FALSE(secret) << "the keychain's answer comes later, through the event loop";
        EXPECT_TRUE(QTest::qWaitFor([&] { return secret.has_value(); }, 30000));
        return secret.value_or(QStringLiteral("no answer"));
    };
    EXPECT_EQ(load(), QStringLiteral(" s3cret "));
    KeychainHelper::deleteItem(service, account);
    // With the item deleted, the loader hands back an empty string.
    EXPECT_EQ(load(), QString());
}

} // namespace
