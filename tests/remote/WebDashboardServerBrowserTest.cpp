// The remote, live and landing pages in real headless Chromium (Debian's), driven by playwright-core from the
// Node script in browser/, against this server with a real engine and a loopback playout server.
#include "WebDashboardFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

using WebDashboardServerBrowserTest = WebDashboardFixture;

TEST_F(WebDashboardServerBrowserTest, RemoteAndLivePagesInChromium)
{
    // Browsers poll and load pages at their own pace: real request limits.
    TimerScaleGuard unscaled{1.0};
    const QString dir = QStringLiteral(LUMASTAGE_BROWSER_TEST_DIR);
    const QString nodeModules = QStringLiteral(BROWSER_NODE_MODULES_DIR);
    ASSERT_TRUE(QFile::exists(nodeModules + QStringLiteral("/playwright-core/package.json")))
        << "playwright-core is not installed: run scripts/install-browser-test-modules.sh";
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/bin/chromium"))) << "Debian's chromium is not installed";

    const QString showName = QStringLiteral("Gala </script><script>window.__pwned=1</script> & <b>");
    model->setShowName(showName);
    QList<Cue> cues{makeCue(QStringLiteral("Opening"), CueType::instart, QStringLiteral("OPEN")),
                    makeCue(QStringLiteral("Interview"), CueType::talk),
                    makeCue(QStringLiteral("<i>Slot</i>"), CueType::countdown),
                    makeCue(QStringLiteral("Aftiteling") + QString(60, QLatin1Char('W')), CueType::playlist)};
    cues[0].duration = 120;
    model->setCues(cues);
    web->setRemotePin(QStringLiteral("4826"));

    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), nodeModules);
    node.setProcessEnvironment(environment);
    node.start(QStringLiteral("node"),
               {dir + QStringLiteral("/remote-pages.test.js"),
                QStringLiteral("http://127.0.0.1:%1").arg(web->listeningPort()), web->remotePin(), showName});
    ASSERT_TRUE(node.waitForStarted(10000)) << node.errorString().toStdString();
    // The server lives in this thread's event loop, so wait by spinning it.
    const bool finished = QTest::qWaitFor([&] { return node.state() == QProcess::NotRunning; }, 90000);
    if (!finished)
        node.kill();
    node.waitForFinished(5000);
    const QString output = QString::fromUtf8(node.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(node.exitCode(), 0) << output.toStdString();

    EXPECT_EQ(model->currentCueIndex(), 0);
    EXPECT_EQ(sentLines(), QStringList{QStringLiteral("PLAY 1-10 \"OPEN\"")});
}
