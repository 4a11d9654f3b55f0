// Media files the tests make on the spot: a silent WAV of an exact length, and a short movie made by ffmpeg.
#pragma once

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// A silent 8 kHz mono 16-bit WAV lasting exactly the given seconds.
inline QString writeSilentWav(const QString &path, double seconds)
{
    const quint32 rate = 8000;
    const quint32 samples = quint32(seconds * rate);
    const quint32 dataBytes = samples * 2;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    file.write(QByteArray(int(dataBytes), '\0'));
    return path;
}

// A video-only movie of one colour made by ffmpeg from the lavfi source (e.g. "color=c=red:s=64x48:r=25"),
// with the given encoder and container arguments.
inline QString makeTestMovie(const QString &path, const QString &source, double seconds,
                             const QStringList &encoding)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                             source + QStringLiteral(":d=%1").arg(seconds)} +
                     encoding + QStringList{path});
    const bool finished = ffmpeg.waitForFinished(60000);
    EXPECT_TRUE(finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0)
        << "ffmpeg could not make the test movie: " << ffmpeg.readAll().toStdString();
    return path;
}
