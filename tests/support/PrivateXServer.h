// An X server of a test's own, for a child process whose windows must not meet those of the tests that run
// beside it on the session's shared display: a window of another test over a tooltip turns its grab into one
// colour. Xvfb picks a free display number itself; the server ends with the guard.
// Also what the tests on an X display share: one test of the executable run in a child on a display, and a
// grab's background colour.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// What a child process of this test executable printed, and its exit code (-1: it did not end in time).
struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Runs one disabled test of this test executable in a child process on that X display (xcb), and returns when
// it ended or after 100 s.
inline ChildRun runDisabledTestOn(const QString &display, const QString &test)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test,
                                                          QStringLiteral("--gtest_also_run_disabled_tests")});
    ChildRun run;
    if (child.waitForFinished(100000))
        run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAll());
    return run;
}

class PrivateXServer {
public:
    // screens: Xvfb's geometry per screen, such as "1920x1080x24", screen 0 first.
    explicit PrivateXServer(const QStringList &screens)
    {
        if (!m_scratch.isValid())
            return;
        const QString displayFile = m_scratch.filePath(QStringLiteral("display"));
        QString command = QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -noreset");
        for (int index = 0; index < screens.size(); ++index)
            command += QStringLiteral(" -screen %1 %2").arg(index).arg(screens.at(index));
        command += QStringLiteral(" 3>'%1'").arg(displayFile);
        m_server.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        // Xvfb writes the number once it accepts connections.
        if (!QTest::qWaitFor([&] { return QFileInfo(displayFile).size() > 0; }, 30000))
            return;
        QFile number(displayFile);
        if (number.open(QIODevice::ReadOnly))
            m_display = QLatin1Char(':') + QString::fromLatin1(number.readAll()).trimmed();
    }
    ~PrivateXServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // ":N", or empty when Xvfb did not start.
    QString display() const { return m_display; }

    // Runs one disabled test of this test executable in a child process on this display.
    ChildRun runDisabledTest(const QString &test) const { return runDisabledTestOn(m_display, test); }

private:
    QTemporaryDir m_scratch;
    QProcess m_server;
    QString m_display;
};

// The colour that covers most of a grab of the display: a window's background.
inline QRgb mostCommonColour(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    }
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return common;
}
