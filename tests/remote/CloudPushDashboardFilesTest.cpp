#include "FakeWebHost.h"
#include "model/KeychainHelper.h"
#include "model/TextFiles.h"
#include "remote/CloudPush.h"
#include "remote/DashboardFiles.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempSettings.h"
#include "support/TimerScaleGuard.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString indexContent = QStringLiteral("<!doctype html>\r\n<h1>Kelmor – Ünïcode ✓</h1>\n");
const QString updateContent = QStringLiteral("<?php\n// update \"status\"\n--not-a-boundary\r\n");
const QString uploadContent = QStringLiteral("<?php echo 'upload';\n");

struct Part {
    QString name;
    QString filename;
    QString contentType;
    QString payload;
    bool clean = false;
};

// Reads the request the way a server-side multipart parser does (Python's email package).
QList<Part> parseMultipart(const FakeWebHost::Request &request)
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(MULTIPART_PARTS_SCRIPT), QString::fromLatin1(request.headers.value("content-type"))});
    python.write(request.body);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QList<Part> parts;
    for (const QJsonValue &value : result.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject part = value.toObject();
        parts.append({part.value(QStringLiteral("name")).toString(),
                      part.value(QStringLiteral("filename")).toString(),
                      part.value(QStringLiteral("contentType")).toString(),
                      part.value(QStringLiteral("payload")).toString(),
                      part.value(QStringLiteral("defects")).toArray().isEmpty() &&
                          result.value(QStringLiteral("defects")).toArray().isEmpty()});
    }
    return parts;
}

// The push's and the transfers' time limits run at their real length: a redirected push makes two round
// trips, which a loaded machine does not finish within a limit scaled down to milliseconds. A test that wants
// a limit to pass scales the timers itself.
class DashboardFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeychainHelper::deleteItem(CloudPush::keychainService, CloudPush::keychainAccount);
        // The user's documents folder is one of the places searched for the dashboard.
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        cloud.setCloudPushURL(host.address() + QStringLiteral("/show/update.php"));
        cloud.setCloudPushSecret(QStringLiteral("upload-secret"));
        QObject::connect(&files, &DashboardFiles::uploadStatusChanged,
                         [this] { statusHistory.append(files.uploadStatus()); });
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        KeychainHelper::deleteItem(CloudPush::keychainService, CloudPush::keychainAccount);
    }

    QString dashboardFolder() const
    {
        return home.path() + QStringLiteral("/Documents/Brevantor/Kelmor Cloud Dashboard");
    }
    void writeDashboardFile(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(dashboardFolder());
        QFile file(dashboardFolder() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TempSettings settings;
    QTemporaryDir home;
    QByteArray savedHome;
    FakeWebHost host;
    CloudPush cloud{settings.settings()};
    DashboardFiles files{&cloud};
    QStringList statusHistory;
};

TEST_F(DashboardFilesTest, UploadsTheThreeFilesAsMultipartPartsAProperParserReads)
{
    writeDashboardFile(QStringLiteral("index.html"), indexContent.toUtf8());
    writeDashboardFile(QStringLiteral("update.php"), updateContent.toUtf8());
    writeDashboardFile(QStringLiteral("upload.php"), uploadContent.toUtf8());
    // Nothing else in the folder ever leaves the machine.
    writeDashboardFile(QStringLiteral("config.php"), "<?php $password = 'x';");

    ASSERT_EQ(DashboardFiles::findDashboardDirectory(), dashboardFolder());
    files.uploadDashboardFiles();
    EXPECT_EQ(statusHistory.value(0), QStringLiteral("Uploaden..."));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return files.uploadStatus() == QStringLiteral("Alle bestanden geüpload (3)");
    })) << files.uploadStatus().toStdString();

    ASSERT_EQ(host.requests().size(), 3);
    const QMap<QString, QPair<QString, QString>> expected{
        {QStringLiteral("index.html"), {QStringLiteral("text/html"), indexContent}},
        {QStringLiteral("update.php"), {QStringLiteral("application/x-php"), updateContent}},
        {QStringLiteral("upload.php"), {QStringLiteral("application/x-php"), uploadContent}},
    };
    const QRegularExpression contentType(QStringLiteral(
        "^multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
        "[0-9A-F]{12})$"));
    QSet<QString> boundaries;
    QSet<QString> sentNames;
    for (const FakeWebHost::Request &request : host.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/show/upload.php");
        EXPECT_EQ(request.headers.value("x-push-secret"), "upload-secret");
        const QRegularExpressionMatch match =
            contentType.match(QString::fromLatin1(request.headers.value("content-type")));
        ASSERT_TRUE(match.hasMatch()) << request.headers.value("content-type").toStdString();
        boundaries.insert(match.captured(1));
        EXPECT_TRUE(request.body.startsWith("--" + match.captured(1).toLatin1() + "\r\n"));
        EXPECT_TRUE(request.body.endsWith("\r\n--" + match.captured(1).toLatin1() + "--\r\n"));

        const QList<Part> parts = parseMultipart(request);
        ASSERT_EQ(parts.size(), 1);
        const Part &part = parts.first();
        EXPECT_TRUE(part.clean);
        EXPECT_EQ(part.name, QStringLiteral("file"));
        ASSERT_TRUE(expected.contains(part.filename)) << part.filename.toStdString();
        EXPECT_EQ(part.contentType, expected.value(part.filename).first);
        EXPECT_EQ(part.payload, expected.value(part.filename).second);
        sentNames.insert(part.filename);
    }
    EXPECT_EQ(boundaries.size(), 3);
    EXPECT_EQ(sentNames.size(), 3);
}

TEST_F(DashboardFilesTest, ReportsTheOutcomeOfEachKindOfBatch)
{
    files.uploadDashboardFiles();
    EXPECT_EQ(files.uploadStatus(), QStringLiteral("Dashboard bestanden niet gevonden"));

    // An index.html that is not UTF-8 still marks the folder, but nothing in it can be sent.
    writeDashboardFile(QStringLiteral("index.html"), QByteArray("<h1>\xff\xfe</h1>"));
    files.uploadDashboardFiles();
    EXPECT_EQ(files.uploadStatus(),
              QStringLiteral("Geen dashboard bestanden gevonden in ") + dashboardFolder());
    EXPECT_TRUE(host.requests().isEmpty());

    writeDashboardFile(QStringLiteral("index.html"), indexContent.toUtf8());
    files.uploadDashboardFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return files.uploadStatus() == QStringLiteral("Alle bestanden geüpload (1)");
    })) << files.uploadStatus().toStdString();
    EXPECT_TRUE(statusHistory.contains(QStringLiteral("index.html geüpload ✓")));
    EXPECT_EQ(host.requests().size(), 1);

    // One refused file: no closing text, the last finished upload's text stays.
    writeDashboardFile(QStringLiteral("update.php"), updateContent.toUtf8());
    host.setReply("/show/upload.php", {500, {}});
    statusHistory.clear();
    files.uploadDashboardFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.requests().size() == 3; })) << host.requests().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusHistory.size() >= 3; }))
        << statusHistory.join(QStringLiteral(" / ")).toStdString();
    QTest::qWait(30);
    EXPECT_TRUE(statusHistory.contains(QStringLiteral("update.php upload fout: HTTP 500")));
    EXPECT_TRUE(files.uploadStatus().endsWith(QStringLiteral(" upload fout: HTTP 500")));
    EXPECT_FALSE(files.uploadStatus().startsWith(QStringLiteral("Alle bestanden")));

    cloud.setCloudPushURL(QStringLiteral("http://exa mple.com"));
    files.uploadDashboardFiles();
    EXPECT_EQ(files.uploadStatus(), QStringLiteral("Ongeldige URL"));
}

// The status push and the dashboard upload carry the secret: a redirect is followed on the same host and
// port only, never to another one.
TEST_F(DashboardFilesTest, TheSecretFollowsNoRedirectToAnotherHost)
{
    LoopbackHttpServer origin;
    LoopbackHttpServer elsewhere;
    struct Case {
        const char *name;
        bool sameOrigin;
    };
    for (const Case c : {Case{"another host", false}, Case{"the same host", true}}) {
        SCOPED_TRACE(c.name);
        const QString target = c.sameOrigin ? origin.baseUrl() + QStringLiteral("/moved")
                                            : elsewhere.baseUrl() + QStringLiteral("/moved");
        origin.setResponder([&](const LoopbackHttpServer::Request &request) {
            if (request.target.startsWith("/moved"))
                return LoopbackHttpServer::Reply{};
            return LoopbackHttpServer::Reply::withStatus(307, "Temporary Redirect", {},
                                                         {{"Location", target.toUtf8() + request.target}});
        });
        const auto originBefore = origin.requests().size();

        cloud.setStatusProvider([] { return [] { return QByteArrayLiteral("{}"); }; });
        cloud.setCloudPushURL(origin.baseUrl() + QStringLiteral("/show"));
        QStringList pushStatuses;
        const auto watch = QObject::connect(&cloud, &CloudPush::cloudPushStatusChanged,
                                            [&] { pushStatuses.append(cloud.cloudPushStatus()); });
        cloud.pushStatus();
        std::optional<bool> uploaded;
        files.uploadFile(indexContent, QStringLiteral("index.html"),
                         origin.baseUrl() + QStringLiteral("/show/"),
                         [&](bool accepted) { uploaded = accepted; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return uploaded.has_value() && !pushStatuses.isEmpty(); }, 30000));
        QObject::disconnect(watch);

        ASSERT_EQ(origin.requests().size(), originBefore + (c.sameOrigin ? 4 : 2))
            << pushStatuses.join(QStringLiteral(" / ")).toStdString() << "; "
            << files.uploadStatus().toStdString();
        for (const LoopbackHttpServer::Request &request : origin.requests().mid(originBefore))
            EXPECT_EQ(request.header("X-Push-Secret"), "upload-secret");
        EXPECT_TRUE(elsewhere.requests().isEmpty());
        EXPECT_EQ(*uploaded, c.sameOrigin);
        // A redirect not taken is the host's answer, shown as it is.
        if (c.sameOrigin) {
            EXPECT_TRUE(pushStatuses.last().startsWith(QStringLiteral("Laatste push: ")));
            EXPECT_EQ(files.uploadStatus(), QStringLiteral("index.html geüpload ✓"));
        } else {
            EXPECT_EQ(pushStatuses.last(), QStringLiteral("Server fout: HTTP 307"));
            EXPECT_EQ(files.uploadStatus(), QStringLiteral("index.html upload fout: HTTP 307"));
        }
    }
}

TEST_F(DashboardFilesTest, DownloadsOnlyTheIndexPageIntoTheChosenFolder)
{
    QTemporaryDir target;
    QStringList asked;
    QString answer;
    files.setFolderChooser([&](const QString &title, const QString &message, const QString &) {
        asked = {title, message};
        return answer;
    });

    files.downloadDashboard();
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Kies map om dashboard index.html op te slaan"),
                           QStringLiteral("Let op: alleen index.html kan gedownload worden. PHP bestanden "
                                          "worden door de server uitgevoerd en zijn niet te downloaden via "
                                          "HTTP.")}));
    EXPECT_TRUE(statusHistory.isEmpty());
    EXPECT_TRUE(host.requests().isEmpty());

    answer = target.path();
    host.setReply("/show/index.html", {200, indexContent.toUtf8()});
    files.downloadDashboard();
    EXPECT_EQ(files.uploadStatus(), QStringLiteral("Downloaden..."));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return files.uploadStatus() == QStringLiteral("index.html gedownload");
    })) << files.uploadStatus().toStdString();
    ASSERT_EQ(host.requests().size(), 1);
    EXPECT_EQ(host.requests().first().method, "GET");
    QFile saved(target.path() + QStringLiteral("/index.html"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), indexContent.toUtf8());

    host.setReply("/show/index.html", {404, "missing"});
    files.downloadDashboard();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return files.uploadStatus() == QStringLiteral("Download fout: HTTP 404"); }));

    host.setReply("/show/index.html", {200, "<h1>new</h1>"});
    answer = target.path() + QStringLiteral("/no-such-folder");
    files.downloadDashboard();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return files.uploadStatus().startsWith(QStringLiteral("Opslaan mislukt: ")); }));
}

TEST_F(DashboardFilesTest, AnAnswerBeyondItsSizeOrDeadlineFailsAndWritesNothing)
{
    using Reply = LoopbackHttpServer::Reply;
    LoopbackHttpServer hostile;
    cloud.setCloudPushURL(hostile.baseUrl() + QStringLiteral("/show/update.php"));
    QTemporaryDir target;
    files.setFolderChooser([&](const QString &, const QString &, const QString &) { return target.path(); });
    writeDashboardFile(QStringLiteral("index.html"), indexContent.toUtf8());
    struct Case {
        const char *name;
        Reply reply;
        // The endless body runs at the real time limits, so that the size bound is met before the deadline
        // even on a loaded machine; the drip at a tenth (15 s of silence in 1.5 s, the minute's deadline in
        // 6 s): it is never silent that long, and stays below the upload answer's bound.
        double timerScale;
        QString downloadStatus;
        QString uploadStatus;
    };
    const QList<Case> cases{
        {"sends without end", Reply::endless(3 * documentMaxBytes), 1.0,
         QStringLiteral("Download mislukt: The reply is larger than 64 MB."),
         QStringLiteral("index.html upload mislukt: The reply is larger than 64 KB.")},
        {"drips", Reply::dripping(indexContent.toUtf8() + QByteArray(1000, ' '), 20), 0.1,
         QStringLiteral("Download mislukt: The request timed out."),
         QStringLiteral("index.html upload mislukt: The request timed out.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimerScaleGuard scale(c.timerScale);
        hostile.closeConnections();
        hostile.setReply(c.reply);
        files.downloadDashboard();
        ASSERT_TRUE(QTest::qWaitFor([&] { return files.uploadStatus() == c.downloadStatus; }, 70000))
            << files.uploadStatus().toStdString();
        EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("index.html"))));

        hostile.closeConnections();
        files.uploadDashboardFiles();
        ASSERT_TRUE(QTest::qWaitFor([&] { return files.uploadStatus() == c.uploadStatus; }, 70000))
            << files.uploadStatus().toStdString();
    }
}

} // namespace
