// Listens to an output of a sound server: its monitor, read with parec, as loud as it is in 10 ms blocks.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Sound is checked by ear: a stream the server lists can be there, uncorked and silent.
class SinkListener {
public:
    // The level (root mean square, 0 to 1) that counts as heard: a test tone is far above it, silence and
    // the null output's dither far below.
    static constexpr double heardLevel = 0.01;

    // What is listened to: the output's channels mixed, or the left or right channel of a stereo output.
    enum class Side { both, left, right };

    // The level of a block of samples: its root mean square, 0 to 1.
    static double blockLevel(const qint16 *samples, int count)
    {
        double sum = 0;
        for (int i = 0; i < count; ++i)
            sum += double(samples[i]) * double(samples[i]);
        return count > 0 ? std::sqrt(sum / count) / 32768.0 : 0;
    }

    // Whether sound that holds for a second (nine in ten 10 ms blocks loud enough) is heard on the output
    // within ms: a stream that plays a few milliseconds and stops is not heard. The server at serverAddress,
    // or the environment's.
    static bool hears(const QString &sink, int ms, const QString &serverAddress = {}, Side side = Side::both)
    {
        return !listen(sink, ms + 1000, serverAddress, true, side).empty();
    }

    // Whether anything at all is heard on the output within ms.
    static bool hearsAnything(const QString &sink, int ms, const QString &serverAddress = {},
                              Side side = Side::both)
    {
        const std::vector<double> levels = listen(sink, ms, serverAddress, false, side);
        return std::any_of(levels.cbegin(), levels.cend(), [](double level) { return level >= heardLevel; });
    }

    // The level of each 10 ms block heard on the output for ms; with untilHeld, only until a second of it
    // held, and nothing if none did.
    static std::vector<double> listen(const QString &sink, int ms, const QString &serverAddress,
                                      bool untilHeld, Side side = Side::both)
    {
        const int channels = side == Side::both ? 1 : 2;
        QProcess parec;
        if (!serverAddress.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress);
            parec.setProcessEnvironment(environment);
        }
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                     QStringLiteral("--channels=%1").arg(channels), QStringLiteral("--latency-msec=10")});
        std::vector<double> levels;
        if (!parec.waitForStarted(5000))
            return levels;
        constexpr int blockSamples = 480;
        constexpr int secondBlocks = 100;
        QByteArray pending;
        int loudInLastSecond = 0;
        bool held = false;
        QElapsedTimer listened;
        listened.start();
        while (!held && listened.elapsed() < ms && parec.state() == QProcess::Running) {
            // The program under test goes on meanwhile: its GUI thread's events are handled.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            parec.waitForReadyRead(5);
            pending += parec.readAllStandardOutput();
            while (!held && pending.size() >= blockSamples * 2 * channels) {
                qint16 block[blockSamples];
                const auto *frames = reinterpret_cast<const uchar *>(pending.constData());
                const int offset = side == Side::right ? 1 : 0;
                for (int i = 0; i < blockSamples; ++i)
                    std::memcpy(&block[i], frames + (i * channels + offset) * 2, 2);
                pending.remove(0, blockSamples * 2 * channels);
                levels.push_back(blockLevel(block, blockSamples));
                loudInLastSecond += levels.back() >= heardLevel ? 1 : 0;
                if (levels.size() > secondBlocks)
                    loudInLastSecond -= levels[levels.size() - secondBlocks - 1] >= heardLevel ? 1 : 0;
                held = untilHeld && loudInLastSecond >= secondBlocks * 9 / 10;
            }
        }
        parec.kill();
        parec.waitForFinished(5000);
        if (untilHeld && !held)
            levels.clear();
        return levels;
    }
};
