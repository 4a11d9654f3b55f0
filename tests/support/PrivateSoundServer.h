// A PulseAudio server of a test's or a benchmark's own, with one null output, on a socket of its own that
// outlives the server: it can be killed as a crash does it, hung as a stuck server is, and started again.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <optional>
#include <signal.h>
#include <sys/prctl.h>

class PrivateSoundServer {
public:
    PrivateSoundServer() : m_socket(m_dir.filePath(QStringLiteral("native"))) {}
    ~PrivateSoundServer() { kill(); }

    QString address() const { return QStringLiteral("unix:") + m_socket; }

    // A server (not started yet) that the test program's sound goes to: named in PULSE_SERVER before anything
    // in the program asks for sound, as the program's link to the sound server connects to the one named.
    static PrivateSoundServer *forThisProcess()
    {
        auto *server = new PrivateSoundServer;
        qputenv("PULSE_SERVER", server->address().toUtf8());
        return server;
    }

    // With one null output of that name, the default, and null outputs of the other names beside it from its
    // start on (as a machine's sound interfaces are). False when it did not start or does not answer within
    // 20 s.
    bool start(const QString &sinkName = QStringLiteral("lumastage_null"), const QStringList &otherSinks = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its runtime files apart from the test session's own server.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.remove(QStringLiteral("PULSE_SERVER"));
        // The session's own server holds PulseAudio's name on the session bus.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Gone with the test program, however that ends (a watchdog's quick exit, a crash): a server left
        // behind holds the test run's output open until its time-out.
        m_server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        QStringList arguments{QStringLiteral("--daemonize=no"),
                              QStringLiteral("--exit-idle-time=-1"),
                              QStringLiteral("--disallow-exit"),
                              QStringLiteral("--use-pid-file=no"),
                              QStringLiteral("--log-level=error"),
                              QStringLiteral("-n"),
                              QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                                  m_socket,
                              QStringLiteral("--load=module-null-sink sink_name=%1 "
                                             "sink_properties=device.description=Lumastage_Null_Output")
                                  .arg(sinkName)};
        for (const QString &other : otherSinks)
            arguments.append(QStringLiteral("--load=module-null-sink sink_name=") + other);
        m_server.start(QStringLiteral("pulseaudio"), arguments);
        if (!m_server.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (!pactl({QStringLiteral("info")})) {
            if (waited.elapsed() > 20000)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // As a crash does it: no goodbye to its clients.
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    // As a server that hangs does (stopped by the desktop, swapped out, stuck in its driver): it keeps its
    // socket and its clients, and answers nothing.
    void hang() { ::kill(pid_t(m_server.processId()), SIGSTOP); }
    void goOn() { ::kill(pid_t(m_server.processId()), SIGCONT); }

    // The playback streams that the server has, or -1 when it does not answer.
    int streams() const
    {
        const std::optional<QStringList> sinks = sinksWithStreams();
        return sinks ? int(sinks->size()) : -1;
    }

    // The output of each playback stream, by name; nothing when the server does not answer.
    std::optional<QStringList> sinksWithStreams() const
    {
        QHash<QString, QString> names;
        const std::optional<QList<QStringList>> sinks = list(QStringLiteral("sinks"));
        const std::optional<QList<QStringList>> inputs = list(QStringLiteral("sink-inputs"));
        if (!sinks || !inputs)
            return std::nullopt;
        for (const QStringList &sink : *sinks)
            names.insert(sink.value(0), sink.value(1));
        QStringList result;
        for (const QStringList &input : *inputs)
            result.append(names.value(input.value(1)));
        return result;
    }

    // The clients connected to the server but the one that asks, or -1 when it does not answer.
    int clients() const
    {
        const std::optional<QList<QStringList>> connected = list(QStringLiteral("clients"));
        if (!connected)
            return -1;
        return int(std::count_if(connected->cbegin(), connected->cend(), [](const QStringList &client) {
            return client.value(2) != QLatin1String("pactl");
        }));
    }

    // Every playback stream with its properties, for a failure's message.
    QString describeStreams() const
    {
        return QString::fromUtf8(
            pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).value_or("?"));
    }

    // Adds a null output of that name; one that was unloaded comes back under its old name, as a sound
    // interface that is plugged in again does.
    bool addSink(const QString &sinkName) const
    {
        return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=") + sinkName})
            .has_value();
    }

    // Takes the null output of that name away, as a sound interface that is unplugged goes.
    bool unloadSink(const QString &sinkName) const
    {
        const std::optional<QList<QStringList>> modules = list(QStringLiteral("modules"));
        if (!modules)
            return false;
        const QString argument = QStringLiteral("sink_name=") + sinkName;
        for (const QStringList &module : *modules) {
            if (module.value(1) == QLatin1String("module-null-sink") &&
                module.value(2).split(QLatin1Char(' ')).contains(argument))
                return pactl({QStringLiteral("unload-module"), module.value(0)}).has_value();
        }
        return false;
    }

    // Makes the output of that name the default, kept as the default while it is away and once it is back.
    bool setDefaultSink(const QString &sinkName) const
    {
        return pactl({QStringLiteral("set-default-sink"), sinkName}).has_value();
    }

private:
    std::optional<QByteArray> pactl(const QStringList &arguments) const
    {
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), address());
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"), arguments);
        if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
            pactl.exitCode() != 0)
            return std::nullopt;
        return pactl.readAllStandardOutput();
    }
    std::optional<QList<QStringList>> list(const QString &kind) const
    {
        const std::optional<QByteArray> output =
            pactl({QStringLiteral("list"), QStringLiteral("short"), kind});
        if (!output)
            return std::nullopt;
        QList<QStringList> rows;
        for (const QByteArray &line : output->split('\n')) {
            if (!line.isEmpty())
                rows.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        }
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
};
