#include "devices/LocalMediaOutputManager.h"
#include "OutputScreens.h"
#include "devices/LocalMediaOutputWindow.h"
#include "model/JsonWriter.h"
#include "sound/SoundServerLink.h"
#include "support/MediaBackendCalls.h"
#include "support/StdoutCapture.h"
#include "support/TestMediaFiles.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <vector>

namespace {

Device outputDevice(qint64 screenIndex = 0, ScalingMode scaling = ScalingMode::aspectFit,
                    const QString &audioOutputDeviceID = QString())
{
    Device device;
    device.name = QStringLiteral("Zaalscherm");
    device.deviceType = DeviceType::localOutput;
    device.screenIndex = screenIndex;
    device.scalingMode = scaling;
    device.audioOutputDeviceID = audioOutputDeviceID;
    return device;
}

// The sink that the sound server plays a client's stream on, by sink name; empty while there is none.
QStringList sinksWithStreams()
{
    const auto run = [](const QString &kind) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), kind});
        pactl.waitForFinished(10000);
        QList<QStringList> rows;
        for (const QByteArray &line : pactl.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty())
                rows.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        }
        return rows;
    };
    QHash<QString, QString> sinkNames;
    for (const QStringList &sink : run(QStringLiteral("sinks"))) {
        if (sink.size() > 1)
            sinkNames.insert(sink.at(0), sink.at(1));
    }
    QStringList result;
    for (const QStringList &input : run(QStringLiteral("sink-inputs"))) {
        if (input.size() > 1)
            result.append(sinkNames.value(input.at(1)));
    }
    return result;
}

void setDefaultSink(const QString &sinkName)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), sinkName});
    pactl.waitForFinished(10000);
}

// Gives the sound server its own default output back, whatever the test did to it.
struct DefaultSinkRestorer {
    ~DefaultSinkRestorer() { setDefaultSink(QStringLiteral("lumastage_null")); }
};

class LocalMediaOutputManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_GE(QGuiApplication::screens().size(), 2)
            << "needs the test session's X server with two screens (scripts/with-test-services.sh)";
        external = manager.externalScreens();
        ASSERT_EQ(external.size(), QGuiApplication::screens().size() - 1);
        ASSERT_FALSE(external.contains(QGuiApplication::primaryScreen()));
        screen = external.first();
        // As the program does at its start: the sound server's outputs are known before anything asks.
        SoundServerLink::instance().waitForFirstOutcome(SoundServerLink::firstListBoundMs);
        // Nothing of an earlier test is left on the screen: the bare root shows.
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    // The device's window, waited for until it plays (or ends) the file in its first red part.
    LocalMediaOutputWindow *playRed(const Device &device, bool loop)
    {
        manager.play(device.id, TestClips::redThenBlue(), loop, device.scalingMode, device);
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        return manager.output(device.id);
    }

    StdoutCapture capture;
    LocalMediaOutputManager manager;
    QList<QScreen *> external;
    QScreen *screen = nullptr;
};

} // namespace

TEST_F(LocalMediaOutputManagerTest, SetupCoversTheExternalScreenWithABlackFramelessWindow)
{
    const Device device = outputDevice();
    manager.setupOutput(device);

    LocalMediaOutputWindow *output = manager.output(device.id);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->window(), nullptr);
    EXPECT_EQ(output->deviceID(), device.id);
    EXPECT_EQ(output->window()->screen(), screen);
    EXPECT_EQ(output->window()->geometry(), screen->geometry());
    EXPECT_TRUE(output->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(output->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(manager.playbackStates(), (QHash<QUuid, bool>{{device.id, false}}));
    EXPECT_TRUE(manager.currentMedia().isEmpty());
    EXPECT_FALSE(output->isPlaying());
    EXPECT_TRUE(waitForCentre(screen, Shade::black));
    EXPECT_EQ(centreShade(QGuiApplication::primaryScreen()), Shade::white);
    EXPECT_FALSE(QGuiApplication::focusWindow());
}

TEST_F(LocalMediaOutputManagerTest, PlaysTheFileAndStopsToBlack)
{
    const Device device = outputDevice();
    LocalMediaOutputWindow *output = playRed(device, false);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(manager.playbackStates().value(device.id), true);
    EXPECT_EQ(manager.currentMedia().value(device.id), QStringLiteral("red-then-blue.mp4"));
    EXPECT_TRUE(output->isPlaying());
    EXPECT_EQ(output->currentMediaPath(), TestClips::redThenBlue());

    manager.stop(device.id);
    EXPECT_EQ(manager.playbackStates().value(device.id, true), false);
    EXPECT_FALSE(manager.currentMedia().contains(device.id));
    EXPECT_FALSE(output->isPlaying());
    EXPECT_FALSE(output->currentMediaPath());
    EXPECT_FALSE(output->hasEndObserver());
    EXPECT_TRUE(QTest::qWaitFor([&] { return output->playerState().source.isEmpty(); }, 5000));
    EXPECT_TRUE(waitForCentre(screen, Shade::black));
}

TEST_F(LocalMediaOutputManagerTest, NonLoopingFileHoldsItsLastFrame)
{
    const Device device = outputDevice();
    LocalMediaOutputWindow *output = playRed(device, false);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !output->isPlaying(); }, 20000));

    EXPECT_EQ(centreShade(screen), Shade::blue);
    QTest::qWait(300);
    EXPECT_EQ(centreShade(screen), Shade::blue);
    EXPECT_TRUE(output->hasEndObserver());
    EXPECT_EQ(output->currentMediaPath(), TestClips::redThenBlue());
    // The manager still counts the output as started.
    EXPECT_EQ(manager.playbackStates().value(device.id), true);
    EXPECT_EQ(manager.currentMedia().value(device.id), QStringLiteral("red-then-blue.mp4"));
}

TEST_F(LocalMediaOutputManagerTest, LoopingFileStartsAgainAtItsEnd)
{
    const Device device = outputDevice();
    LocalMediaOutputWindow *output = playRed(device, true);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->hasLoopObserver());
    ASSERT_TRUE(waitForCentre(screen, Shade::blue));
    EXPECT_TRUE(waitForCentre(screen, Shade::red));
    EXPECT_TRUE(output->isPlaying());
    EXPECT_EQ(manager.playbackStates().value(device.id), true);
}

TEST_F(LocalMediaOutputManagerTest, FreezeHoldsThePictureUntilTheNextFile)
{
    const Device device = outputDevice();
    LocalMediaOutputWindow *output = playRed(device, true);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(waitForCentre(screen, Shade::blue));

    manager.freeze(device.id);
    EXPECT_EQ(manager.playbackStates().value(device.id, true), false);
    EXPECT_EQ(manager.currentMedia().value(device.id), QStringLiteral("red-then-blue.mp4"));
    EXPECT_FALSE(output->isPlaying());
    EXPECT_FALSE(output->hasLoopObserver());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return output->playerState().playbackState == QMediaPlayer::PausedState; }, 5000));
    const qint64 frozenAtMs = output->playerState().positionMs;
    QTest::qWait(300);
    EXPECT_EQ(output->playerState().positionMs, frozenAtMs);
    EXPECT_EQ(centreShade(screen), Shade::blue);

    const QString second = TestClips::folder() + QStringLiteral("/second clip.mp4");
    QFile::remove(second);
    ASSERT_TRUE(QFile::copy(TestClips::redThenBlue(), second));
    manager.play(device.id, second, false, device.scalingMode, device);
    EXPECT_EQ(manager.playbackStates().value(device.id), true);
    EXPECT_EQ(manager.currentMedia().value(device.id), QStringLiteral("second clip.mp4"));
    EXPECT_TRUE(waitForCentre(screen, Shade::red));
}

// The clip is 4:3 with a green band over its top tenth; the screen is 16:9.
TEST_F(LocalMediaOutputManagerTest, ScalingModeChoosesHowThePictureMeetsTheScreen)
{
    struct Case {
        ScalingMode scaling;
        Shade leftEdge;  // bars only where the whole picture is kept
        Shade topMiddle; // the band is cut off only when the picture fills the screen
    };
    const Case cases[] = {
        {ScalingMode::aspectFit, Shade::black, Shade::green},
        {ScalingMode::aspectFill, Shade::red, Shade::red},
        {ScalingMode::stretch, Shade::red, Shade::green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toString(c.scaling).toStdString());
        const Device device = outputDevice(0, c.scaling);
        manager.play(device.id, TestClips::redThenBlue(), true, c.scaling, device);
        QImage image;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                image = grabScreen(screen);
                const QPoint centre = image.rect().center();
                return shadeOf(image, QRect(centre - QPoint(10, 10), QSize(20, 20))) == Shade::red;
            },
            20000));
        const int height = image.height();
        const int width = image.width();
        EXPECT_STREQ(shadeName(shadeOf(image, QRect(10, height / 2 - 20, 40, 40))), shadeName(c.leftEdge));
        EXPECT_STREQ(shadeName(shadeOf(image, QRect(width / 2 - 20, 6, 40, 14))), shadeName(c.topMiddle));
        manager.removeOutput(device.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

TEST_F(LocalMediaOutputManagerTest, SoundGoesToTheDevicesAudioOutput)
{
    const QByteArray defaultID = QMediaDevices::defaultAudioOutput().id();
    ASSERT_FALSE(defaultID.isEmpty()) << "needs the test session's sound server";
    struct Case {
        QString audioOutputDeviceID;
        QByteArray expectedID;
        bool logsFallback;
    };
    const Case cases[] = {
        {QStringLiteral("lumastage_null"), QByteArrayLiteral("lumastage_null"), false},
        {QString(), defaultID, false},
        {QStringLiteral("no_such_sink"), defaultID, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.audioOutputDeviceID.toStdString());
        const Device device = outputDevice(0, ScalingMode::aspectFit, c.audioOutputDeviceID);
        LocalMediaOutputWindow *output = playRed(device, true);
        ASSERT_NE(output, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return output->playerState().soundDevice == c.expectedID; }, 5000))
            << output->playerState().soundDevice.toStdString();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sinksWithStreams().contains(QString::fromUtf8(c.expectedID)); }, 20000));
        EXPECT_EQ(capture.contains(QStringLiteral("Lokale Output: Audio-uitgang niet gevonden: no_such_sink "
                                                  "\u2014 standaard audio-uitgang gebruikt")),
                  c.logsFallback);
        manager.removeOutput(device.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

TEST_F(LocalMediaOutputManagerTest, WhatCannotBeShownIsLoggedAndChangesNothing)
{
    const Device unset = outputDevice();
    const Device missingScreen = outputDevice(1);
    const Device negativeScreen = outputDevice(-1);
    const QString missingFile = TestClips::folder() + QStringLiteral("/nowhere.mp4");
    const QString idText = JsonWriter::uuidText(unset.id);
    const QString noWindow = QStringLiteral("Lokale Output: Geen actief venster voor device ") + idText +
                             QStringLiteral(" \u2014 controleer of het device geconfigureerd is");
    const QString screenTwo =
        QStringLiteral("Lokale Output: Scherm 2 niet beschikbaar (1 extern(e) scherm(en))");

    struct Case {
        const char *what;
        std::function<void()> action;
        QStringList lines;
    };
    const Case cases[] = {
        {"screen index past the external screens", [&] { manager.setupOutput(missingScreen); }, {screenTwo}},
        {"negative screen index",
         [&] { manager.setupOutput(negativeScreen); },
         {QStringLiteral("Lokale Output: Scherm 0 niet beschikbaar (1 extern(e) scherm(en))")}},
        {"play without a window or a device record",
         [&] {
             manager.play(unset.id, TestClips::redThenBlue(), false, ScalingMode::aspectFit, std::nullopt);
         },
         {noWindow}},
        {"play on a device whose screen is missing",
         [&] {
             manager.play(missingScreen.id, TestClips::redThenBlue(), false, ScalingMode::aspectFit,
                          missingScreen);
         },
         {screenTwo, QStringLiteral("Lokale Output: Geen actief venster voor device ") +
                         JsonWriter::uuidText(missingScreen.id) +
                         QStringLiteral(" \u2014 controleer of het device geconfigureerd is")}},
        {"device of another kind",
         [&] {
             Device server = outputDevice();
             server.deviceType = DeviceType::casparCG;
             manager.setupOutput(server);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = capture.lines().size();
        c.action();
        EXPECT_EQ(capture.lines().mid(before), c.lines);
        EXPECT_TRUE(manager.outputIDs().isEmpty());
        EXPECT_TRUE(manager.playbackStates().isEmpty());
        EXPECT_TRUE(manager.currentMedia().isEmpty());
    }

    // Files: the window keeps what it showed.
    const Device device = outputDevice();
    manager.setupOutput(device);
    ASSERT_TRUE(waitForCentre(screen, Shade::black));
    for (const QString &path : {missingFile, TestClips::folder()}) {
        SCOPED_TRACE(path.toStdString());
        const qsizetype before = capture.lines().size();
        manager.play(device.id, path, false, ScalingMode::aspectFit, device);
        EXPECT_EQ(capture.lines().mid(before),
                  QStringList{QStringLiteral("Lokale Output: Bestand niet gevonden: ") + path});
        EXPECT_EQ(manager.playbackStates().value(device.id, true), false);
        EXPECT_FALSE(manager.currentMedia().contains(device.id));
        EXPECT_FALSE(manager.output(device.id)->currentMediaPath());
    }
    EXPECT_EQ(centreShade(screen), Shade::black);
}

TEST_F(LocalMediaOutputManagerTest, UnplayableFileIsReportedAndLeavesNothingStarted)
{
    const Device device = outputDevice();
    const QString broken = TestClips::unplayable();
    manager.play(device.id, broken, false, ScalingMode::aspectFit, device);

    const QString linePrefix =
        QStringLiteral("Lokale Output: Bestand kan niet worden afgespeeld: ") + broken + QStringLiteral(" (");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList lines = capture.lines();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString &line) { return line.startsWith(linePrefix); });
        },
        20000));
    EXPECT_EQ(manager.playbackStates().value(device.id, true), false);
    EXPECT_FALSE(manager.currentMedia().contains(device.id));
    LocalMediaOutputWindow *output = manager.output(device.id);
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->isPlaying());
    EXPECT_FALSE(output->currentMediaPath());
    EXPECT_TRUE(waitForCentre(screen, Shade::black));

    // The output stays usable.
    playRed(device, false);
    EXPECT_EQ(manager.playbackStates().value(device.id), true);
}

// The earlier window goes silent at once and stays beneath the new one until that covers the screen; set up
// again before that, every earlier window goes once the newest one does.
TEST_F(LocalMediaOutputManagerTest, SettingUpAgainReplacesTheEarlierWindowOnceTheNewOneCoversTheScreen)
{
    const Device device = outputDevice();
    manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
    QPointer<LocalMediaOutputWindow> first = manager.output(device.id);
    ASSERT_TRUE(first);
    const QPointer<QWidget> firstWindow = first->window();
    // The earlier window goes as the new one covers the screen, long before the hand-over's bound, after
    // which it would go all the same.
    QElapsedTimer sinceSetUp;
    qint64 firstWindowGoneAfterMs = -1;
    QObject::connect(firstWindow, &QObject::destroyed,
                     [&] { firstWindowGoneAfterMs = sinceSetUp.elapsed(); });

    sinceSetUp.start();
    manager.setupOutput(device);
    QPointer<LocalMediaOutputWindow> second = manager.output(device.id);
    ASSERT_TRUE(firstWindow);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !first || first->playerState().playbackState != QMediaPlayer::PlayingState; }, 5000));
    EXPECT_EQ(manager.playbackStates().value(device.id, true), false);
    EXPECT_FALSE(manager.currentMedia().contains(device.id));
    manager.setupOutput(device);
    EXPECT_NE(manager.output(device.id), second);

    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull() && second.isNull(); }, 20000));
    EXPECT_FALSE(firstWindow);
    EXPECT_GE(firstWindowGoneAfterMs, 0);
    EXPECT_LT(firstWindowGoneAfterMs, LocalMediaOutputManager::handOverBoundMs);
    EXPECT_EQ(manager.outputIDs(), QList<QUuid>{device.id});
    ASSERT_NE(manager.output(device.id)->window(), nullptr);
    EXPECT_TRUE(manager.output(device.id)->window()->isVisible());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 1);
    EXPECT_TRUE(waitForCentre(screen, Shade::black));
}

TEST_F(LocalMediaOutputManagerTest, RemovingOutputsForgetsTheirWindowsAndStates)
{
    const Device playing = outputDevice();
    const Device idle = outputDevice();
    const QUuid neverSetUp = QUuid::createUuid();
    playRed(playing, true);
    manager.setupOutput(idle);
    ASSERT_EQ(manager.outputIDs().size(), 2);

    manager.removeOutput(neverSetUp);
    EXPECT_EQ(manager.playbackStates().value(neverSetUp, true), false);
    EXPECT_FALSE(manager.currentMedia().contains(neverSetUp));

    manager.removeAllOutputs();
    EXPECT_TRUE(manager.outputIDs().isEmpty());
    EXPECT_EQ(manager.playbackStates(),
              (QHash<QUuid, bool>{{playing.id, false}, {idle.id, false}, {neverSetUp, false}}));
    EXPECT_TRUE(manager.currentMedia().isEmpty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_TRUE(waitForCentre(screen, Shade::white));
}

TEST_F(LocalMediaOutputManagerTest, TheSameFileAgainPlaysFromItsStart)
{
    struct Case {
        const char *what;
        // The next GO comes seconds after the end, or while the player is still reporting that end: the
        // player reports it more than once in quick succession, and on a busy machine (or with a GO right at
        // the end of the file) the same file can be started again in between.
        bool goWhileTheEndIsReported;
        std::function<void(const QUuid &)> beforeTheGo;
    };
    const Case cases[] = {
        {"after it played to its end", false, [](const QUuid &) {}},
        {"frozen after its end", false, [&](const QUuid &id) { manager.freeze(id); }},
        {"cleared after its end", false, [&](const QUuid &id) { manager.stop(id); }},
        {"while its end is reported", true, [](const QUuid &) {}},
        {"frozen while its end is reported", true, [&](const QUuid &id) { manager.freeze(id); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Device device = outputDevice();
        LocalMediaOutputWindow *output = playRed(device, false);
        ASSERT_NE(output, nullptr);
        const auto go = [&] {
            c.beforeTheGo(device.id);
            manager.play(device.id, TestClips::redThenBlue(), false, device.scalingMode, device);
        };
        if (c.goWhileTheEndIsReported) {
            // The GO in the same turn of the event loop that hears of the end.
            bool gone = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (gone || output->isPlaying())
                    return;
                gone = true;
                go();
            });
            poll.start(0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return gone; }, 20000));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !output->isPlaying(); }, 20000));
            ASSERT_EQ(centreShade(screen), Shade::blue);
            // An operator's next GO comes seconds later.
            QTest::qWait(2500);
            go();
        }

        // From its first (red) picture on through to its blue part, with its sound's clock running.
        EXPECT_TRUE(waitForCentre(screen, Shade::red));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const LocalMediaOutputPlayer::State state = output->playerState();
                return state.playbackState == QMediaPlayer::PlayingState && state.positionMs > 500;
            },
            20000));
        EXPECT_TRUE(waitForCentre(screen, Shade::blue));
        EXPECT_EQ(output->currentMediaPath(), TestClips::redThenBlue());
        manager.removeOutput(device.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

// A GO from one clip to the next, while the first plays, after it ended on its last frame or once it was
// frozen: the earlier picture stays on the screen until the new clip's frame 0 replaces it, with nothing
// black between. What reaches the view tells which of the new clip's frames came first; the screen tells that
// nothing black was shown (a grab may miss a short black, but never sees one that was not there). A GO that
// comes while the earlier clip's first picture still stands its time (a 10 fps clip: 100 ms) ends that hold.
TEST_F(LocalMediaOutputManagerTest, ACutGoesFromTheEarlierPictureStraightToTheNewClipsFirstFrame)
{
    enum class Before { playing, ended, frozen, firstPicture };
    struct Case {
        const char *what;
        Before before;
    };
    const Case cases[] = {{"from a playing clip", Before::playing},
                          {"from a clip that ended", Before::ended},
                          {"from a frozen clip", Before::frozen},
                          {"from a clip's first picture", Before::firstPicture}};
    const QString next = TestClips::numbered(QStringLiteral("blue"));
    const Device device = outputDevice(0, ScalingMode::stretch);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ViewFrames> earlierFrames;
        if (c.before == Before::firstPicture)
            earlierFrames.emplace(manager.output(device.id)->playerView()->videoSink());
        const QString earlier = c.before == Before::firstPicture
                                    ? TestClips::numbered(QStringLiteral("red"), 10)
                                    : TestClips::numbered(QStringLiteral("red"));
        manager.play(device.id, earlier, false, device.scalingMode, device);
        LocalMediaOutputWindow *output = manager.output(device.id);
        ASSERT_NE(output, nullptr);
        QList<NumberedFrame> seen;
        if (c.before == Before::firstPicture) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QList<ViewFrames::Arrival> arrivals = earlierFrames->arrivals();
                    return std::any_of(arrivals.cbegin(), arrivals.cend(),
                                       [](const ViewFrames::Arrival &arrival) {
                                           return lowerShade(arrival.frame) == Shade::red;
                                       });
                },
                20000));
        } else if (c.before == Before::ended) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !output->isPlaying(); }, 20000));
            // Its last frame, held.
            ASSERT_TRUE(watchScreenUntil(screen, seen, [](const NumberedFrame &frame) {
                return frame.shade == Shade::red && frame.number >= 45;
            }));
        } else {
            ASSERT_TRUE(watchScreenUntil(screen, seen, [](const NumberedFrame &frame) {
                return frame.shade == Shade::red && frame.number >= 10;
            }));
            if (c.before == Before::frozen)
                manager.freeze(device.id);
        }

        const ViewFrames view(output->playerView()->videoSink());
        manager.play(device.id, next, false, device.scalingMode, device);
        ASSERT_TRUE(watchScreenUntil(screen, seen, [](const NumberedFrame &frame) {
            return frame.shade == Shade::blue && frame.number >= 3;
        }));
        // The screen may still show the blue of the case before (a GO on the earlier clip's first picture
        // comes before that picture is drawn): the new clip is waited for at the view as well.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<ViewFrames::Arrival> arrived = view.arrivals();
                return std::any_of(arrived.cbegin(), arrived.cend(), [](const ViewFrames::Arrival &arrival) {
                    return lowerShade(arrival.frame) == Shade::blue && arrival.ms() >= 120;
                });
            },
            20000));
        const QList<ViewFrames::Arrival> arrivals = view.arrivals();
        EXPECT_FALSE(std::any_of(arrivals.cbegin(), arrivals.cend(), [](const ViewFrames::Arrival &arrival) {
            return !arrival.frame.isValid();
        })) << "an empty frame reached the view";
        const auto firstNew =
            std::find_if(arrivals.cbegin(), arrivals.cend(), [](const ViewFrames::Arrival &arrival) {
                return lowerShade(arrival.frame) == Shade::blue;
            });
        ASSERT_NE(firstNew, arrivals.cend());
        EXPECT_EQ(firstNew->ms(), 0) << "the time of the new clip's first picture that reached the view";
        const auto firstShown = std::find_if(seen.cbegin(), seen.cend(), [](const NumberedFrame &frame) {
            return frame.shade == Shade::blue;
        });
        EXPECT_EQ(std::count_if(seen.cbegin(), firstShown,
                                [](const NumberedFrame &frame) { return frame.shade == Shade::black; }),
                  0)
            << "black grabs, of " << (firstShown - seen.cbegin()) << " before the new clip";
    }
    manager.removeOutput(device.id);
    ASSERT_TRUE(waitForCentre(screen, Shade::white));
}

// A picture shows the colours that the decoder itself makes of the file, whatever colour matrix, range and
// sample layout the file was made with.
TEST_F(LocalMediaOutputManagerTest, ThePictureHasTheColoursOfItsFile)
{
    // A clip's ffmpeg options: its sample layout, the matrix and range it is made with, and its colour space
    // tag.
    const auto made = [](const char *pixelFormat, const char *matrix, const char *range, const char *tag) {
        return QStringList{QStringLiteral("-vf"),
                           QStringLiteral("scale=out_color_matrix=%1:out_range=%2")
                               .arg(QLatin1String(matrix), QLatin1String(range)),
                           QStringLiteral("-pix_fmt"),
                           QLatin1String(pixelFormat),
                           QStringLiteral("-colorspace"),
                           QLatin1String(tag),
                           QStringLiteral("-color_range"),
                           QLatin1String(range)};
    };
    const QStringList untagged{QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    struct Case {
        QString name;
        QSize size;
        QStringList encoding;
    };
    const QSize hd(1280, 720);
    const Case cases[] = {
        {QStringLiteral("untagged HD"), hd, untagged},
        {QStringLiteral("untagged SD"), QSize(720, 576), untagged},
        {QStringLiteral("BT.709"), hd, made("yuv420p", "bt709", "tv", "bt709")},
        {QStringLiteral("BT.709 full range"), hd, made("yuvj420p", "bt709", "pc", "bt709")},
        {QStringLiteral("BT.601 full range"), hd, made("yuvj420p", "bt601", "pc", "smpte170m")},
        {QStringLiteral("BT.601"), hd, made("yuv420p", "bt601", "tv", "smpte170m")},
        {QStringLiteral("BT.709 4:2:2"), hd, made("yuv422p", "bt709", "tv", "bt709")},
        {QStringLiteral("BT.709 10 bits"), hd, made("yuv420p10le", "bt709", "tv", "bt709")},
    };
    const Device device = outputDevice();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Every channel in the middle of its range, so that a wrong term in any of them shows.
        const QString clip = TestClips::oneColour(c.name, QStringLiteral("0xD04080"), c.size, c.encoding);
        const QColor decoded = TestClips::decodedColour(clip);
        ASSERT_TRUE(decoded.isValid());
        const auto near = [&](const QColor &seen) {
            return std::abs(seen.red() - decoded.red()) <= 6 &&
                   std::abs(seen.green() - decoded.green()) <= 6 &&
                   std::abs(seen.blue() - decoded.blue()) <= 6;
        };
        // From black (the root before the first is white) until the file's picture is up.
        manager.play(device.id, clip, true, device.scalingMode, device);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const Shade shade = centreShade(screen);
                return shade != Shade::white && shade != Shade::black;
            },
            20000));
        QColor seen;
        (void)QTest::qWaitFor([&] { return near(seen = centreColour(screen)); }, 2000);
        EXPECT_TRUE(near(seen)) << "shown " << seen.name().toStdString() << ", decoded "
                                << decoded.name().toStdString();
        manager.stop(device.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::black));
    }
    manager.removeOutput(device.id);
    ASSERT_TRUE(waitForCentre(screen, Shade::white));
}

TEST_F(LocalMediaOutputManagerTest, AfterAClearTheNextFileShowsNothingOfTheEarlierOne)
{
    const Device device = outputDevice();
    LocalMediaOutputWindow *output = playRed(device, true);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(waitForCentre(screen, Shade::blue));

    manager.stop(device.id);
    ASSERT_TRUE(waitForCentre(screen, Shade::black));

    // A file without a picture of its own leaves the screen black all through; one with a picture shows it
    // from its first (red) frame. The earlier file's last picture was blue.
    const QString sound = writeSilentWav(TestClips::folder() + QStringLiteral("/sound only.wav"), 3);
    manager.play(device.id, sound, false, device.scalingMode, device);
    QList<Shade> seen;
    QElapsedTimer watched;
    watched.start();
    while (watched.elapsed() < 1500) {
        seen.append(centreShade(screen));
        QTest::qWait(5);
    }
    EXPECT_EQ(seen.count(Shade::black), seen.size()) << "blue: " << seen.count(Shade::blue);

    manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
    seen.clear();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            seen.append(centreShade(screen));
            return seen.last() == Shade::red;
        },
        20000));
    EXPECT_FALSE(seen.contains(Shade::blue));
}

// The output is held open from the window's creation to its removal, on the output chosen for the device.
TEST_F(LocalMediaOutputManagerTest, TheWindowHoldsItsSoundOutputOpenWhileItExists)
{
    ASSERT_FALSE(QMediaDevices::defaultAudioOutput().id().isEmpty())
        << "needs the test session's sound server";
    struct Case {
        QString audioOutputDeviceID;
        QString sink;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("lumastage_null")},
        {QStringLiteral("lumastage_null_second"), QStringLiteral("lumastage_null_second")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sink.toStdString());
        const Device device = outputDevice(0, ScalingMode::aspectFit, c.audioOutputDeviceID);
        manager.setupOutput(device);
        ASSERT_NE(manager.output(device.id), nullptr);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return manager.output(device.id)->silenceDevice() == c.sink.toUtf8(); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sinksWithStreams() == QStringList{c.sink}; }, 20000))
            << sinksWithStreams().join(QLatin1Char(' ')).toStdString();

        manager.removeOutput(device.id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sinksWithStreams().isEmpty(); }, 20000))
            << sinksWithStreams().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

// A reconnect mid-show removes every output and sets it up again. Each time the window's sound output closes,
// with whatever arrives meanwhile: here the system's default output changes just before, so that the window
// is told of it right while its output closes. Nothing of any window stays open.
TEST_F(LocalMediaOutputManagerTest, OutputsComeAndGoWhileTheDefaultOutputChanges)
{
    ASSERT_EQ(QMediaDevices::defaultAudioOutput().id(), QByteArrayLiteral("lumastage_null"))
        << "needs the test session's sound server";
    const DefaultSinkRestorer restorer;
    struct Case {
        const char *what;
        bool playing;
        std::function<void(const Device &)> removal;
    };
    const Case cases[] = {
        {"removed", false, [&](const Device &device) { manager.removeOutput(device.id); }},
        {"set up again", false,
         [&](const Device &device) {
             manager.setupOutput(device);
             manager.removeOutput(device.id);
         }},
        {"removed while a file plays", true, [&](const Device &device) { manager.removeOutput(device.id); }},
    };
    for (int round = 0; round < 12; ++round) {
        const Case &c = cases[round % std::size(cases)];
        SCOPED_TRACE(std::to_string(round) + ": " + c.what);
        // Follows the system's default output.
        const Device device = outputDevice();
        manager.setupOutput(device);
        LocalMediaOutputWindow *output = manager.output(device.id);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !output->silenceDevice().isEmpty(); }, 5000));
        const QString sink = QString::fromUtf8(output->silenceDevice());
        ASSERT_TRUE(QTest::qWaitFor([&] { return sinksWithStreams().contains(sink); }, 20000));
        if (c.playing) {
            manager.play(device.id, TestClips::redThenBlue(), true, device.scalingMode, device);
            ASSERT_TRUE(QTest::qWaitFor([&] { return output->playerState().positionMs > 0; }, 20000));
        }

        setDefaultSink(sink == QStringLiteral("lumastage_null") ? QStringLiteral("lumastage_null_second")
                                                                : QStringLiteral("lumastage_null"));
        c.removal(device);
        EXPECT_EQ(manager.output(device.id), nullptr);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return sinksWithStreams().isEmpty(); }, 20000))
        << sinksWithStreams().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(waitForCentre(screen, Shade::white));
}

TEST_F(LocalMediaOutputManagerTest, SoundFollowsTheSystemsDefaultOutputOnlyWhenNoneIsChosen)
{
    ASSERT_EQ(QMediaDevices::defaultAudioOutput().id(), QByteArrayLiteral("lumastage_null"))
        << "needs the test session's sound server";
    struct Case {
        QString audioOutputDeviceID;
        QString sinkAfterTheChange;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("lumastage_null_second")},
        {QStringLiteral("lumastage_null"), QStringLiteral("lumastage_null")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sinkAfterTheChange.toStdString());
        const DefaultSinkRestorer restorer;
        const Device device = outputDevice(0, ScalingMode::aspectFit, c.audioOutputDeviceID);
        LocalMediaOutputWindow *output = playRed(device, true);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return sinksWithStreams().contains(QStringLiteral("lumastage_null")); }, 20000));

        setDefaultSink(QStringLiteral("lumastage_null_second"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return QMediaDevices::defaultAudioOutput().id() == QByteArrayLiteral("lumastage_null_second");
            },
            20000));
        // The sound server itself may move the streams to its new default (PulseAudio does): what counts is
        // the output that the window chooses for the file and for the silence.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return output->playerState().soundDevice == c.sinkAfterTheChange.toUtf8(); }, 5000))
            << output->playerState().soundDevice.toStdString();
        QTest::qWait(1500);
        const LocalMediaOutputPlayer::State state = output->playerState();
        EXPECT_EQ(state.soundDevice, c.sinkAfterTheChange.toUtf8());
        EXPECT_EQ(state.silenceDevice, c.sinkAfterTheChange.toUtf8());
        EXPECT_EQ(state.playbackState, QMediaPlayer::PlayingState);
        EXPECT_TRUE(waitForCentre(screen, Shade::blue));
        manager.removeOutput(device.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

// The first file on a window starts as every later one does, as the audience sees and hears it: from black
// straight to the file's frame 0, nothing of the window's warm-up in between, and the file's sound from its
// very start together with that picture. Run on its own in a program that has played nothing before (see
// CMakeLists.txt), the first start is the show's first GO after the program starts. The clip beeps from its
// first frame on: the beep is to be heard whole, and to begin as its picture reaches the view (plus the sound
// server's own delay). Each size starts three times on a new window and the middle of the three counts, so
// that a loaded machine's odd late start does not, where a sound that begins a frame or more late, or that
// loses its first block, does. How the first sound lies against the steady play is measured by
// localoutput_benchmark.
TEST_F(LocalMediaOutputManagerTest, TheFirstFileOnANewWindowStartsWithItsSoundInStep)
{
    const QString sink = QStringLiteral("lumastage_null_second");
    const double beepSeconds = TestClips::beepFrames / 25.0;
    // The largest first: it takes the player longest to start.
    for (const QSize size : {QSize(1920, 1080), QSize(320, 240)}) {
        SCOPED_TRACE(size.width());
        const QString clip = TestClips::beeping(size);
        std::vector<double> soundAfterPicture, firstBeepLength;
        for (int start = 0; start < 3; ++start) {
            SCOPED_TRACE(start);
            const Device device = outputDevice(0, ScalingMode::aspectFit, sink);
            manager.setupOutput(device);
            LocalMediaOutputWindow *output = manager.output(device.id);
            ASSERT_NE(output, nullptr);
            ASSERT_TRUE(waitForCentre(screen, Shade::black));
            // An operator's first GO comes once the window is ready: its warm-up has run.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !output->isWarmingUp(); }, 20000));
            // Nothing of the warm-up shows, or counts as started.
            EXPECT_EQ(centreShade(screen), Shade::black);
            EXPECT_EQ(manager.playbackStates().value(device.id, true), false);
            EXPECT_FALSE(output->isPlaying());

            const MonitorRecording heard(sink);
            ASSERT_TRUE(QTest::qWaitFor([&] { return heard.started(); }, 20000));
            const ViewFrames view(output->playerView()->videoSink());
            const double go = monotonicSeconds();
            manager.play(device.id, clip, false, device.scalingMode, device);
            EXPECT_TRUE(waitForCentre(screen, Shade::red));
            // The first beep and the silence after it, with parec's lag.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return heard.samplesFrom(go).size() > size_t(1.5 * MonitorRecording::sampleRate); },
                20000));

            const QList<ViewFrames::Arrival> arrivals = view.arrivals();
            ASSERT_FALSE(arrivals.isEmpty());
            EXPECT_EQ(arrivals.first().ms(), 0) << "the first picture that reached the view (its time)";
            const double picture = arrivals.first().at;
            // The first beep: where it begins, and for how long it sounds before the silence after it.
            const std::vector<float> samples = heard.samplesFrom(go);
            const auto loud = [](float sample) { return std::abs(sample) >= 0.1f; };
            const auto onset = std::find_if(samples.cbegin(), samples.cend(), loud);
            ASSERT_NE(onset, samples.cend()) << "no sound was heard";
            const auto silence = std::search_n(onset, samples.cend(), int(0.1 * MonitorRecording::sampleRate),
                                               0.0f, [&](float sample, float) { return !loud(sample); });
            firstBeepLength.push_back(double(silence - onset) / MonitorRecording::sampleRate);
            soundAfterPicture.push_back(go + double(onset - samples.cbegin()) / MonitorRecording::sampleRate -
                                        picture);
            manager.removeOutput(device.id);
            ASSERT_TRUE(waitForCentre(screen, Shade::white));
        }
        std::sort(soundAfterPicture.begin(), soundAfterPicture.end());
        std::sort(firstBeepLength.begin(), firstBeepLength.end());
        const double middle = soundAfterPicture[1];
        // Out of step by a picture or more (40 ms) is the fault; a loaded machine adds up to a few ms to what
        // parec reports, so the bound here is a picture and a half. The benchmark reports the step itself.
        EXPECT_LT(middle, 0.06) << "the first beep began " << middle * 1000 << " ms after its picture";
        EXPECT_GT(middle, -0.06) << "the first beep began " << -middle * 1000 << " ms before its picture";
        // Qt 6.4's FFmpeg backend drops the first decoded block of sound (about 21 ms) when its sound thread
        // takes the pause that shows the first picture after a block is ready, which with a small, quickly
        // decoded picture can be every start: the beep then sounds one block short. More than that block
        // lost fails here.
        const double oneBlockSeconds = 0.025;
        EXPECT_GT(firstBeepLength.front(), beepSeconds - oneBlockSeconds - 0.01)
            << "the first beep lost more than its first block: " << firstBeepLength.front() * 1000 << " ms";
    }
}

// A GO that comes while a new window still plays its warm-up clip (right after a Reconnect, or the GO that
// makes the window) starts as a GO after the warm-up does: the view gets the clip's frame 0 first and nothing
// of the warm-up once the GO is given.
TEST_F(LocalMediaOutputManagerTest, AGoDuringTheWarmUpStartsOnTheClipsFirstFrame)
{
    struct Case {
        const char *what;
        bool setUpFirst;
    };
    const Case cases[] = {{"right after the window was set up", true},
                          {"on the window that the GO makes", false}};
    const QString clip = TestClips::numbered(QStringLiteral("blue"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Device device = outputDevice(0, ScalingMode::stretch);
        if (c.setUpFirst) {
            manager.setupOutput(device);
            ASSERT_TRUE(manager.output(device.id)->isWarmingUp());
        }
        // The window that the GO makes is watched from when it exists, before its clock can start.
        std::optional<ViewFrames> beforeGo;
        if (c.setUpFirst)
            beforeGo.emplace(manager.output(device.id)->playerView()->videoSink());
        manager.play(device.id, clip, false, device.scalingMode, device);
        const qsizetype atGo = beforeGo ? beforeGo->count() : 0;
        LocalMediaOutputWindow *output = manager.output(device.id);
        ASSERT_NE(output, nullptr);
        std::optional<ViewFrames> afterGo;
        if (!c.setUpFirst)
            afterGo.emplace(output->playerView()->videoSink());
        const ViewFrames &view = beforeGo ? *beforeGo : *afterGo;

        QList<NumberedFrame> seen;
        ASSERT_TRUE(watchScreenUntil(screen, seen, [](const NumberedFrame &frame) {
            return frame.shade == Shade::blue && frame.number >= 3;
        }));
        // The warm-up's pictures are 1080p, the clip's 320x180.
        const QList<ViewFrames::Arrival> arrivals = view.arrivals().mid(atGo);
        EXPECT_FALSE(std::any_of(arrivals.cbegin(), arrivals.cend(), [](const ViewFrames::Arrival &arrival) {
            return arrival.frame.isValid() && arrival.frame.size() != QSize(320, 180);
        })) << "a picture of the warm-up reached the view after GO";
        const auto firstOfClip =
            std::find_if(arrivals.cbegin(), arrivals.cend(), [](const ViewFrames::Arrival &arrival) {
                return arrival.frame.size() == QSize(320, 180);
            });
        ASSERT_NE(firstOfClip, arrivals.cend());
        EXPECT_EQ(firstOfClip->ms(), 0) << "the clip's first picture that reached the view (its time)";
        EXPECT_FALSE(output->isWarmingUp());
        manager.removeOutput(device.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

// A file without a picture of its own (a sound file) shows black, as a stop does, whatever the screen showed
// before: a picture that stays would be shown all through the sound. One that is the first GO on a new window
// lets go of the warm-up that the GO paused, as one that cannot be opened does.
TEST_F(LocalMediaOutputManagerTest, AFileWithoutAPictureShowsBlack)
{
    const QString sound = writeSilentWav(TestClips::folder() + QStringLiteral("/sound only.wav"), 3);
    enum class Before { playing, ended, frozen };
    struct Case {
        const char *what;
        Before before;
    };
    const Case cases[] = {{"after a playing clip", Before::playing},
                          {"after a clip that ended on its last frame", Before::ended},
                          {"after a frozen clip", Before::frozen}};
    const Device device = outputDevice();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LocalMediaOutputWindow *output = playRed(device, false);
        ASSERT_NE(output, nullptr);
        if (c.before == Before::ended) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !output->isPlaying(); }, 20000));
            ASSERT_EQ(centreShade(screen), Shade::blue);
        } else if (c.before == Before::frozen) {
            manager.freeze(device.id);
        }
        // Looping, so that the sound lasts longer than any wait here.
        manager.play(device.id, sound, true, device.scalingMode, device);
        EXPECT_TRUE(waitForCentre(screen, Shade::black));
        EXPECT_TRUE(output->isPlaying());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return output->playerState().playbackState == QMediaPlayer::PlayingState; }, 5000));
        manager.stop(device.id);
    }
    manager.removeOutput(device.id);
    ASSERT_TRUE(waitForCentre(screen, Shade::white));

    for (const QString &path : {sound, TestClips::unplayable()}) {
        SCOPED_TRACE(path.toStdString());
        const Device fresh = outputDevice();
        manager.setupOutput(fresh);
        LocalMediaOutputWindow *output = manager.output(fresh.id);
        ASSERT_NE(output, nullptr);
        ASSERT_TRUE(output->isWarmingUp());
        manager.play(fresh.id, path, false, fresh.scalingMode, fresh);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !output->isWarmingUp(); }, 10000)) << "the warm-up stayed";
        manager.removeOutput(fresh.id);
        ASSERT_TRUE(waitForCentre(screen, Shade::white));
    }
}

// The GUI thread never waits on the media backend's threads: it makes no call into the backend at all. A
// looping clip without sound restarts at every end with a seek, which locks the backend's decoders and waited
// for their threads for seconds on a loaded machine; opening a file and letting go of it wait as well. Every
// such call of a set-up, a silent loop and its restarts, a cut, a freeze, a stop and a removal comes from
// another thread.
TEST_F(LocalMediaOutputManagerTest, TheGuiThreadNeverCallsIntoTheMediaBackend)
{
    const QString silentLoop =
        TestClips::oneColour(QStringLiteral("silent-red"), QStringLiteral("red"), QSize(320, 180),
                             {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    const MediaBackendCalls calls;
    const Device device = outputDevice();
    manager.setupOutput(device);
    manager.play(device.id, silentLoop, true, device.scalingMode, device);
    ASSERT_TRUE(waitForCentre(screen, Shade::red));
    // Three restarts of the 2 s loop, which a loaded machine may take far longer for.
    const int seeksBefore = calls.count(QStringLiteral("av_seek_frame"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return calls.count(QStringLiteral("av_seek_frame")) >= seeksBefore + 3; }, 60000))
        << calls.count(QStringLiteral("av_seek_frame")) - seeksBefore << " restarts";
    manager.play(device.id, TestClips::redThenBlue(), false, device.scalingMode, device);
    ASSERT_TRUE(waitForCentre(screen, Shade::red));
    manager.freeze(device.id);
    manager.play(device.id,
                 TestClips::oneColour(QStringLiteral("silent-blue"), QStringLiteral("blue"), QSize(320, 180),
                                      {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}),
                 true, device.scalingMode, device);
    ASSERT_TRUE(waitForCentre(screen, Shade::blue));
    manager.stop(device.id);
    ASSERT_TRUE(waitForCentre(screen, Shade::black));
    manager.removeOutput(device.id);
    ASSERT_TRUE(waitForCentre(screen, Shade::white));
    // Once the output's thread has let go of everything.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return calls.count(QStringLiteral("avformat_close_input")) >= 3; }, 10000));

    EXPECT_GE(calls.count(QStringLiteral("avformat_open_input")), 4);
    const QStringList onGuiThread = calls.onGuiThread();
    EXPECT_TRUE(onGuiThread.isEmpty()) << onGuiThread.size() << " calls from the GUI thread, the first: "
                                       << onGuiThread.mid(0, 5).join(QLatin1Char(' ')).toStdString();
}
