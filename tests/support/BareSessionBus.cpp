/*
 * Runs this same test program again as a child, under dbus-run-session with a bus of its own and a
 * fresh home in a scratch folder, and hands back its exit code and merged output. runChild makes
 * the folders, has writeConfig write a bus config that listens in the bus folder, points HOME and
 * the XDG folders there through useFreshHome, and sets the child variable, which isChild checks
 * inside the child. The gtest filter picks which tests the child runs.
 */
#include "BareSessionBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {
// runChild sets this to "1"; isChild asks only whether it is set, whatever its value.
const char *const childVariable = "LUMASTAGE_BARE_SESSION_BUS_CHILD";
}

bool BareSessionBus::writeConfig(const QString &configPath, const QString &busDir)
{
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text =
        QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
            .arg(busDir)
            .toUtf8();
    // A short write counts as a failure, so the bus is never started on a cut-off config.
    return config.write(text) == text.size();
}

void BareSessionBus::useFreshHome(QProcessEnvironment &environment, const QString &home,
                                  const QString &runtime)
{
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
}

bool BareSessionBus::isChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

BareSessionBus::ChildRun BareSessionBus::runChild(const QString &gtestFilter)
{
    // The folder and all under it go when runChild returns, after the child has ended or been
    // killed.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return {};
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    const QString bus = scratch.filePath(QStringLiteral("bus"));
    for (const QString &dir : {home, runtime, bus})
        QDir().mkpath(dir);
    // Only the owner may use the runtime folder.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString busConfig = scratch.filePath(QStringLiteral("bus.conf"));
    if (!writeConfig(busConfig, bus))
        return {};

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    useFreshHome(environment, home, runtime);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + gtestFilter});
    if (!process.waitForStarted())
        return {};
    process.closeWriteChannel();
    // After 90 s the child is killed and the code is -1, with whatever it printed so far.
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAll()};
    }
    // A crash also gives -1, like a timeout; only the output tells them apart.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}
