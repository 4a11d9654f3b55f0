// An X server of a test's own, for a child process whose windows must not meet those of the tests that run
// beside it on the session's shared display: a window of another test over a tooltip turns its grab into one
// colour. Xvfb picks a free display number itself; the server ends with the guard.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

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

private:
    QTemporaryDir m_scratch;
    QProcess m_server;
    QString m_display;
};
