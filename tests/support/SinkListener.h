// Listens to an output of a sound server: its monitor, read with parec, as loud as it is in 10 ms blocks.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cmath>
#include <cstring>

// Sound is checked by ear: a stream the server lists can be there, uncorked and silent.
class SinkListener {
public:
    // The level (root mean square, 0 to 1) that counts as heard: a test tone is far above it, silence and
    // the null output's dither far below.
    static constexpr double heardLevel = 0.01;

    // Whether anything is heard on the output within ms (the server at serverAddress, or the environment's).
    static bool hears(const QString &sink, int ms, const QString &serverAddress = {})
    {
        return loudestWithin(sink, ms, serverAddress, true) >= heardLevel;
    }

    // The loudest 10 ms block heard on the output over ms; stops at the first heard block when asked.
    static double loudestWithin(const QString &sink, int ms, const QString &serverAddress = {},
                                bool stopWhenHeard = false)
    {
        QProcess parec;
        if (!serverAddress.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress);
            parec.setProcessEnvironment(environment);
        }
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        if (!parec.waitForStarted(5000))
            return -1;
        constexpr int blockSamples = 480;
        QByteArray pending;
        double loudest = 0;
        QElapsedTimer listened;
        listened.start();
        while (listened.elapsed() < ms && parec.state() == QProcess::Running) {
            parec.waitForReadyRead(20);
            pending += parec.readAllStandardOutput();
            while (pending.size() >= blockSamples * 2) {
                double sum = 0;
                for (int i = 0; i < blockSamples; ++i) {
                    qint16 sample;
                    std::memcpy(&sample, pending.constData() + i * 2, 2);
                    sum += double(sample) * double(sample);
                }
                pending.remove(0, blockSamples * 2);
                loudest = std::max(loudest, std::sqrt(sum / blockSamples) / 32768.0);
            }
            if (stopWhenHeard && loudest >= heardLevel)
                break;
        }
        parec.kill();
        parec.waitForFinished(5000);
        return loudest;
    }
};
