// The countdown template the editor exports, run in real headless Chromium (Debian's) by the Node script in
// browser/, as CasparCG's HTML producer runs it.
#include "views/editor/CountdownTemplateExport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The test runs the exported template in headless Chromium through a Node script. It fails with a
// hint when playwright-core or /usr/bin/chromium is missing.
TEST(CountdownTemplateBrowserTest, CountsDownOnATransparentPageAndFadesAMessageInAndOut)
{
    const QString dir = QStringLiteral(LUMASTAGE_EDITOR_BROWSER_TEST_DIR);
    const QString nodeModules = QStringLiteral(BROWSER_NODE_MODULES_DIR);
    ASSERT_TRUE(QFile::exists(nodeModules + QStringLiteral("/playwright-core/package.json")))
        << "playwright-core is not installed: run scripts/install-browser-test-modules.sh";
    ASSERT_TRUE(QFile::exists(QStringLiteral("/usr/bin/chromium"))) << "Debian's chromium is not installed";

    // The file exactly as the operator gets it.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString exported = scratch.filePath(CountdownTemplateExport::fileName());
    QString reason;
    // writeTo writes the same file an operator would export, and it fills reason when writing
    // fails.
    ASSERT_TRUE(CountdownTemplateExport::writeTo(exported, &reason)) << reason.toStdString();

    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // NODE_PATH lets the script find playwright-core in the shared module folder.
    environment.insert(QStringLiteral("NODE_PATH"), nodeModules);
    node.setProcessEnvironment(environment);
    node.start(QStringLiteral("node"), {dir + QStringLiteral("/countdown-template.test.js"), exported});
    ASSERT_TRUE(node.waitForStarted(10000)) << node.errorString().toStdString();
    // The browser run gets two minutes. On a timeout the process is killed and then waited for, so
    // it does not outlive the test.
    const bool finished = node.waitForFinished(120000);
    if (!finished) {
        node.kill();
        node.waitForFinished(5000);
    }
    // Because the channels are merged, this one buffer holds both stdout and stderr, and it is
    // printed with either failure.
    const QString output = QString::fromUtf8(node.readAll());
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(node.exitCode(), 0) << output.toStdString();
}
