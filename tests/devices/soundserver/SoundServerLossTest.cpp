// A local output while the sound server dies and comes back: a program of its own, whose link to the sound
// server (one per process) talks to a sound server that the test starts, kills and starts again on the same
// socket. What the output plays is listened to on the server's monitor of the output chosen for it.
#include "devices/LocalMediaOutputManager.h"
#include "devices/LocalMediaOutputWindow.h"
#include "outputs/OutputScreens.h"
#include "support/EventLoopGaps.h"
#include "support/PrivateSoundServer.h"
#include "support/SinkListener.h"
#include "support/StdoutCapture.h"

#include <QAudioDevice>
#include <QGuiApplication>
#include <QHash>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <signal.h>
#include <thread>

namespace {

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

// A red clip with a 440 Hz tone that lasts far longer than a case takes, even on a loaded machine: played
// looping, sound that comes back only as the clip starts again is told apart from sound that comes back in
// the middle of it. Made once per test program.
QString longToneClip()
{
    static const QString path = [] {
        const QString made = TestClips::folder() + QStringLiteral("/long-tone.mp4");
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"),
                                                QStringLiteral("-loglevel"),
                                                QStringLiteral("error"),
                                                QStringLiteral("-f"),
                                                QStringLiteral("lavfi"),
                                                QStringLiteral("-i"),
                                                QStringLiteral("color=c=red:s=320x180:r=25:d=120"),
                                                QStringLiteral("-f"),
                                                QStringLiteral("lavfi"),
                                                QStringLiteral("-i"),
                                                QStringLiteral("sine=frequency=440:duration=120"),
                                                QStringLiteral("-c:v"),
                                                QStringLiteral("libx264"),
                                                QStringLiteral("-preset"),
                                                QStringLiteral("ultrafast"),
                                                QStringLiteral("-pix_fmt"),
                                                QStringLiteral("yuv420p"),
                                                QStringLiteral("-c:a"),
                                                QStringLiteral("aac"),
                                                QStringLiteral("-shortest"),
                                                made});
        const bool done = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
                          ffmpeg.exitCode() == 0;
        EXPECT_TRUE(done) << ffmpeg.readAll().toStdString();
        return made;
    }();
    return path;
}

// Whether any 10 ms block of a recording is loud enough to be heard.
bool anythingHeardIn(const std::vector<float> &samples)
{
    constexpr size_t blockSamples = 480;
    for (size_t at = 0; at + blockSamples <= samples.size(); at += blockSamples) {
        qint16 block[blockSamples];
        std::transform(samples.cbegin() + long(at), samples.cbegin() + long(at + blockSamples), block,
                       [](float sample) { return qint16(sample * 32767.0f); });
        if (SinkListener::blockLevel(block, int(blockSamples)) >= SinkListener::heardLevel)
            return true;
    }
    return false;
}

class SoundServerLossTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = PrivateSoundServer::forThisProcess(); }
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

        // Away for longer than a few of the program's tries to reach the server again.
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

// Sound comes back with the sound server, heard on the output chosen for the device (not the server's
// default): a loop playing through the loss is heard again, and so is the next clip, whatever the moment of
// the loss (mid-loop, at a GO, right after a Reconnect) and however long the server is away.
TEST_F(SoundServerLossTest, SoundComesBackWithTheServer)
{
    enum class Moment { midLoop, atAGo, afterAReconnect };
    struct Case {
        const char *name;
        Moment moment;
        int awayMs;
    };
    const Case cases[] = {
        {"mid-loop, away 5 s", Moment::midLoop, 5000},
        {"mid-loop, away 1 s", Moment::midLoop, 1000},
        {"at a GO, away 2 s", Moment::atAGo, 2000},
        {"0.2 s after a Reconnect, away 0.5 s", Moment::afterAReconnect, 500},
    };
    const QString chosen = QStringLiteral("out_a");
    Device device = outputDevice();
    device.audioOutputDeviceID = chosen;
    // The chosen output is there whenever the server is, as a machine's sound interface is.
    const auto startServer = [&] { return server->start(QStringLiteral("lumastage_null"), {chosen}); };
    server->kill();
    ASSERT_TRUE(startServer());
    manager.setupOutput(device);
    ASSERT_NE(manager.output(device.id), nullptr);
    const auto hears = [&](const QString &sink, int ms) {
        return SinkListener::hears(sink, ms, server->address());
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        ASSERT_TRUE(waitForCentre(screen, Shade::red));
        // An idle null output takes up to 2 s to take its first stream.
        ASSERT_TRUE(hears(chosen, 10000)) << "the loop is not heard before the loss";
        if (test.moment == Moment::afterAReconnect) {
            manager.setupOutput(device);
            QTest::qWait(200);
        }
        server->kill();
        if (test.moment == Moment::atAGo)
            manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        QTest::qWait(test.awayMs);
        ASSERT_TRUE(startServer());
        if (test.moment == Moment::afterAReconnect)
            manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        // By the loop's second start after the return at the latest (4.5 s a run).
        EXPECT_TRUE(hears(chosen, 12000)) << "the loop stayed silent after the server came back";
        EXPECT_FALSE(SinkListener::hearsAnything(QStringLiteral("lumastage_null"), 500, server->address()))
            << "the sound went to the default output";
        // The next clip is heard too.
        manager.play(device.id, TestClips::redThenBlue(), false, device.scalingMode, device);
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        EXPECT_TRUE(hears(chosen, 10000)) << "the next clip is silent";
        manager.stop(device.id);
        if (HasFailure())
            return;
    }
}

// A sound server that hangs while a stream opens (the window's silence as the output is set up again, or a
// clip's sound at a GO) holds up neither the program nor the output: the open gives up within its bound, the
// output goes on without sound and says so, and once the server answers again (it went on, or it was killed
// and started again) the next file has sound. A server that comes back without the output chosen for the
// device plays nothing of the output's on its default output, and the sound is heard on the chosen one once
// it is there.
TEST_F(SoundServerLossTest, AServerThatHangsHoldsUpNothing)
{
    enum class Then { goesOn, isKilledAndStartedAgain, comesBackWithoutTheChosenOutput };
    struct Case {
        const char *name;
        // The open that meets the hang: the silence of an output set up again, or a clip's sound.
        bool setUpAgain;
        Then then;
    };
    const Case cases[] = {
        {"set up again, then the server goes on", true, Then::goesOn},
        {"a GO, then the server goes on", false, Then::goesOn},
        {"set up again, then the server is killed and started again", true, Then::isKilledAndStartedAgain},
        {"a GO, then the server comes back without the chosen output", false,
         Then::comesBackWithoutTheChosenOutput},
    };
    Device device = outputDevice();
    device.audioOutputDeviceID = QStringLiteral("lumastage_null");
    const QString lost =
        QStringLiteral("Lokale Output: Geluidsserver niet bereikbaar \u2014 verder zonder geluid");
    const QString back = QStringLiteral("Lokale Output: Geluidsserver weer bereikbaar");
    const auto loggedSince = [&](qsizetype from, const QString &line) {
        return capture.lines().mid(from).contains(line);
    };
    manager.setupOutput(device);
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->streams() == 1; }, 30000));
        const qsizetype before = capture.lines().size();
        const EventLoopGaps gaps;
        server->hang();
        if (test.setUpAgain)
            manager.setupOutput(device);
        manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        // The picture runs on through the hang: its first part, then its second.
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        EXPECT_TRUE(waitForCentre(screen, Shade::blue));
        EXPECT_TRUE(loggedSince(before, lost));
        EXPECT_LT(gaps.longestMs(), EventLoopGaps::allowedMs);

        if (test.then == Then::goesOn) {
            server->goOn();
        } else {
            server->kill();
            QTest::qWait(1000);
            ASSERT_TRUE(server->start(test.then == Then::comesBackWithoutTheChosenOutput
                                          ? QStringLiteral("other_null")
                                          : QStringLiteral("lumastage_null")));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return loggedSince(before, back); }, 30000));
        manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        if (test.then == Then::comesBackWithoutTheChosenOutput) {
            EXPECT_FALSE(SinkListener::hearsAnything(QStringLiteral("other_null"), 2000, server->address()))
                << "heard on the server's default";
            EXPECT_EQ(server->streams(), 0) << server->describeStreams().toStdString();
            ASSERT_TRUE(server->addSink(QStringLiteral("lumastage_null")));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->streams() == 2; }, 30000))
            << "no sound after the server answered again";
        if (test.then == Then::comesBackWithoutTheChosenOutput) {
            EXPECT_EQ(server->sinksWithStreams(),
                      QStringList({QStringLiteral("lumastage_null"), QStringLiteral("lumastage_null")}));
            EXPECT_TRUE(SinkListener::hears(QStringLiteral("lumastage_null"), 12000, server->address()))
                << "not heard on the chosen output once it is there";
        }
        manager.stop(device.id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->streams() == 1; }, 10000))
            << server->describeStreams().toStdString();
        EXPECT_LT(gaps.longestMs(), EventLoopGaps::allowedMs);
        if (HasFailure())
            return;
    }
}

// An output whose sink is chosen is heard on that sink or nowhere, while the server's outputs come and go and
// its default changes: never on the server's default (a decoy, listened to throughout), never on another
// output, and back on the chosen sink in the middle of the clip once it is there again, its sound and its
// silence alike, neither of them moved by the server.
TEST_F(SoundServerLossTest, AChosenOutputIsHeardThereOrNowhere)
{
    enum class Move { chosenGoes, allGo, defaultBecomesTheDecoy };
    struct Case {
        const char *name;
        Move move;
    };
    const Case cases[] = {
        {"the chosen output is unloaded for 2 s", Move::chosenGoes},
        {"every output is unloaded for 2 s", Move::allGo},
        {"the default changes from the chosen output to the decoy", Move::defaultBecomesTheDecoy},
    };
    const QString chosen = QStringLiteral("out_a");
    const QString other = QStringLiteral("out_b");
    const QString decoy = QStringLiteral("decoy");
    Device device = outputDevice();
    device.audioOutputDeviceID = chosen;
    server->kill();
    ASSERT_TRUE(server->start(decoy, {chosen, other}));
    ASSERT_TRUE(server->setDefaultSink(decoy));
    manager.setupOutput(device);
    LocalMediaOutputWindow *output = manager.output(device.id);
    ASSERT_NE(output, nullptr);
    const auto hears = [&](const QString &sink, int ms) {
        return SinkListener::hears(sink, ms, server->address());
    };
    // The clip's sound and the output's silence.
    const auto bothStreamsOn = [&](const QString &sink) {
        return server->sinksWithStreams() == QStringList({sink, sink});
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        if (test.move == Move::defaultBecomesTheDecoy) {
            ASSERT_TRUE(server->setDefaultSink(chosen));
        }
        manager.play(device.id, longToneClip(), true, device.scalingMode, device);
        ASSERT_TRUE(waitForCentre(screen, Shade::red));
        // An idle null output takes up to 2 s to take its first stream.
        ASSERT_TRUE(hears(chosen, 10000)) << "the clip is not heard before the move";
        ASSERT_TRUE(QTest::qWaitFor([&] { return bothStreamsOn(chosen); }, 30000))
            << server->describeStreams().toStdString();

        // The decoy and the other output are listened to from the move on, or from their return where they
        // go too.
        std::optional<MonitorRecording> onDecoy;
        std::optional<MonitorRecording> onOther;
        const auto listenToTheOthers = [&] {
            onDecoy.emplace(decoy);
            onOther.emplace(other);
            return QTest::qWaitFor([&] { return onDecoy->started() && onOther->started(); }, 10000);
        };
        qint64 positionAtReturn = 0;
        switch (test.move) {
        case Move::chosenGoes:
            ASSERT_TRUE(listenToTheOthers());
            ASSERT_TRUE(server->unloadSink(chosen));
            QTest::qWait(2000);
            positionAtReturn = output->playerState().positionMs;
            ASSERT_TRUE(server->addSink(chosen));
            break;
        case Move::allGo:
            for (const QString &sink : {chosen, other, decoy})
                ASSERT_TRUE(server->unloadSink(sink));
            QTest::qWait(2000);
            // The decoy first: it is the default again before the chosen output is back.
            ASSERT_TRUE(server->addSink(decoy));
            ASSERT_TRUE(server->addSink(other));
            ASSERT_TRUE(listenToTheOthers());
            positionAtReturn = output->playerState().positionMs;
            ASSERT_TRUE(server->addSink(chosen));
            break;
        case Move::defaultBecomesTheDecoy:
            ASSERT_TRUE(listenToTheOthers());
            positionAtReturn = output->playerState().positionMs;
            ASSERT_TRUE(server->setDefaultSink(decoy));
            break;
        }
        EXPECT_TRUE(hears(chosen, 20000)) << "the clip is not heard on the chosen output after the move";
        EXPECT_GT(output->playerState().positionMs, positionAtReturn)
            << "the sound came back only as the clip started again";
        EXPECT_TRUE(QTest::qWaitFor([&] { return bothStreamsOn(chosen); }, 30000))
            << server->describeStreams().toStdString();
        EXPECT_FALSE(anythingHeardIn(onDecoy->samplesFrom(0))) << "heard on the server's default";
        EXPECT_FALSE(anythingHeardIn(onOther->samplesFrom(0))) << "heard on another output";
        manager.stop(device.id);
        if (HasFailure())
            return;
    }
}

// An output with no sink chosen plays on the server's default, and goes along when another output becomes the
// default, its sound and its silence alike.
TEST_F(SoundServerLossTest, WithNoChosenOutputTheSoundFollowsTheDefault)
{
    const QString first = QStringLiteral("decoy");
    const QString next = QStringLiteral("out_b");
    server->kill();
    ASSERT_TRUE(server->start(first, {QStringLiteral("out_a"), next}));
    ASSERT_TRUE(server->setDefaultSink(first));
    const Device device = outputDevice();
    manager.play(device.id, longToneClip(), true, device.scalingMode, device);
    ASSERT_TRUE(waitForCentre(screen, Shade::red));
    EXPECT_TRUE(SinkListener::hears(first, 10000, server->address()));

    ASSERT_TRUE(server->setDefaultSink(next));
    EXPECT_TRUE(SinkListener::hears(next, 20000, server->address()))
        << "the sound did not follow the default";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return server->sinksWithStreams() == QStringList({next, next});
        },
        30000))
        << server->describeStreams().toStdString();
    EXPECT_FALSE(SinkListener::hearsAnything(first, 1000, server->address()))
        << "still heard on the former default";
}
