// A local output while the sound server dies and comes back: a program of its own, whose sound engine (one
// per process in Qt) talks to a sound server that the test starts, kills and starts again on the same socket.
#include "devices/LocalMediaOutputManager.h"
#include "devices/LocalMediaOutputWindow.h"
#include "outputs/OutputScreens.h"
#include "support/StdoutCapture.h"

#include <QGuiApplication>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

// A PulseAudio server with one null output, on a socket of its own that outlives the server.
class PrivateSoundServer {
public:
    PrivateSoundServer() : m_socket(m_dir.filePath(QStringLiteral("native"))) {}
    ~PrivateSoundServer() { kill(); }

    QString address() const { return QStringLiteral("unix:") + m_socket; }

    ::testing::AssertionResult start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its runtime files apart from the test session's own server.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.remove(QStringLiteral("PULSE_SERVER"));
        // The session's own server holds PulseAudio's name on the session bus.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-level=error"), QStringLiteral("-n"),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + m_socket,
             QStringLiteral("--load=module-null-sink sink_name=lumastage_null "
                            "sink_properties=device.description=Lumastage_Null_Output")});
        if (!m_server.waitForStarted(10000))
            return ::testing::AssertionFailure()
                   << "pulseaudio did not start: " << m_server.errorString().toStdString();
        if (!QTest::qWaitFor([this] { return streams() >= 0; }, 20000))
            return ::testing::AssertionFailure()
                   << "the sound server does not answer on " << m_socket.toStdString();
        return ::testing::AssertionSuccess();
    }

    // As a crash does it: no goodbye to its clients.
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    // The playback streams that the server has, or -1 when it does not answer.
    int streams() const
    {
        QProcess pactl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), address());
        pactl.setProcessEnvironment(environment);
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit ||
            pactl.exitCode() != 0)
            return -1;
        return int(pactl.readAllStandardOutput().count('\n'));
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
};

// Ends the test program when the GUI thread stops answering for far longer than any loaded machine takes: a
// frozen program fails its test instead of hanging until the run's time-out.
class FreezeWatchdog {
public:
    FreezeWatchdog()
    {
        m_beat.setInterval(100);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { ++m_beats; });
        m_beat.start();
        m_thread = std::thread([this] {
            std::unique_lock lock(m_lock);
            quint64 seen = m_beats;
            while (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_stopping; })) {
                if (m_beats == seen) {
                    std::cerr << "The GUI thread has not answered for 60 s: the program froze." << std::endl;
                    std::_Exit(3);
                }
                seen = m_beats;
            }
        });
    }
    ~FreezeWatchdog()
    {
        {
            const std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    QTimer m_beat;
    std::atomic<quint64> m_beats{0};
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_stopping = false;
    std::thread m_thread;
};

Device outputDevice()
{
    Device device;
    device.name = QStringLiteral("Zaalscherm");
    device.deviceType = DeviceType::localOutput;
    device.screenIndex = 0;
    return device;
}

class SoundServerLossTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new PrivateSoundServer;
        // Before anything in the program asks for sound: Qt's engine connects once and for the process.
        qputenv("PULSE_SERVER", server->address().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_GE(QGuiApplication::screens().size(), 2)
            << "needs the test session's X server with two screens (scripts/with-test-services.sh)";
        screen = manager.externalScreens().value(0);
        ASSERT_TRUE(server->start());
    }
    void TearDown() override
    {
        manager.removeAllOutputs();
        server->kill();
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    static PrivateSoundServer *server;
    FreezeWatchdog watchdog;
    StdoutCapture capture;
    LocalMediaOutputManager manager;
    QScreen *screen = nullptr;
};

PrivateSoundServer *SoundServerLossTest::server = nullptr;

} // namespace

TEST_F(SoundServerLossTest, TheServerDiesAndComesBackWhileTheWindowIsOpen)
{
    struct Case {
        const char *name;
        // A looping clip with sound plays when the server dies; otherwise only the window's silence does.
        bool clipPlays;
    };
    const Case cases[] = {
        {"a looping clip plays", true}, {"nothing plays", false}, {"a looping clip plays", true}};
    const Device device = outputDevice();
    manager.setupOutput(device);
    LocalMediaOutputWindow *output = manager.output(device.id);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(waitForCentre(screen, Shade::black));

    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const int silence = 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->streams() >= silence; }, 30000))
            << "the window's silence never reached the sound server";
        if (test.clipPlays) {
            manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
            ASSERT_TRUE(waitForCentre(screen, Shade::red));
            ASSERT_TRUE(QTest::qWaitFor([&] { return server->streams() >= silence + 1; }, 30000))
                << "the clip's sound never reached the sound server";
        }
        QTest::qWait(300);

        const auto loggedSince = [&](qsizetype from, const QString &line) {
            return capture.lines().mid(from).contains(line);
        };
        const qsizetype beforeLoss = capture.lines().size();
        server->kill();
        // The program notices while the clip goes on or the window waits: GO and STOP work throughout.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return loggedSince(
                    beforeLoss,
                    QStringLiteral(
                        "Lokale Output: Geluidsserver niet bereikbaar \u2014 verder zonder geluid"));
            },
            30000));
        manager.stop(device.id);
        EXPECT_TRUE(waitForCentre(screen, Shade::black));
        EXPECT_FALSE(manager.playbackStates().value(device.id, true));
        manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        EXPECT_TRUE(manager.playbackStates().value(device.id));

        // Away for longer than Qt's engine waits before it tries to reach the server again.
        QTest::qWait(4000);
        const qsizetype beforeReturn = capture.lines().size();
        ASSERT_TRUE(server->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->streams() >= silence; }, 30000))
            << "the window's silence did not come back with the sound server";
        EXPECT_TRUE(
            loggedSince(beforeReturn, QStringLiteral("Lokale Output: Geluidsserver weer bereikbaar")));
        // The clip started while the server was away runs on through its return, to its blue part and round.
        EXPECT_TRUE(waitForCentre(screen, Shade::blue));
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        manager.stop(device.id);
        EXPECT_TRUE(waitForCentre(screen, Shade::black));
        // A clip started now plays with its sound.
        manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->streams() >= silence + 1; }, 30000))
            << "the clip started after the sound server came back has no sound";
        manager.stop(device.id);
    }
}
