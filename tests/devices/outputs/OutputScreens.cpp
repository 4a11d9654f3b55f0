#include "OutputScreens.h"

#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

const char *shadeName(Shade shade)
{
    switch (shade) {
    case Shade::black:
        return "black";
    case Shade::white:
        return "white";
    case Shade::red:
        return "red";
    case Shade::green:
        return "green";
    case Shade::blue:
        return "blue";
    case Shade::other:
        return "other";
    }
    return "?";
}

namespace {

// Invalid for an empty area.
QColor averageColour(const QImage &image, const QRect &area)
{
    if (area.isEmpty())
        return {};
    qint64 red = 0, green = 0, blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    }
    const qint64 count = qint64(area.width()) * area.height();
    return QColor(int(red / count), int(green / count), int(blue / count));
}

QRect centreOf(const QImage &image)
{
    return QRect(image.rect().center() - QPoint(10, 10), QSize(20, 20));
}

} // namespace

Shade shadeOf(const QImage &image, const QRect &region)
{
    const QRect area = region.intersected(image.rect());
    if (area.isEmpty())
        return Shade::other;
    const QColor average = averageColour(image, area);
    const int red = average.red(), green = average.green(), blue = average.blue();
    // Decoded video is a little off its source colours.
    const auto low = [](int value) { return value < 60; };
    const auto high = [](int value) { return value > 170; };
    if (low(red) && low(green) && low(blue))
        return Shade::black;
    if (high(red) && high(green) && high(blue))
        return Shade::white;
    if (high(red) && low(green) && low(blue))
        return Shade::red;
    if (low(red) && high(green) && low(blue))
        return Shade::green;
    if (low(red) && low(green) && high(blue))
        return Shade::blue;
    return Shade::other;
}

QImage grabScreen(QScreen *screen)
{
    return screen->grabWindow(0).toImage();
}

QColor centreColour(QScreen *screen)
{
    const QImage image = grabScreen(screen);
    return averageColour(image, centreOf(image).intersected(image.rect()));
}

Shade centreShade(QScreen *screen)
{
    const QImage image = grabScreen(screen);
    return shadeOf(image, centreOf(image));
}

::testing::AssertionResult waitForCentre(QScreen *screen, Shade shade, int timeoutMs)
{
    Shade seen = Shade::other;
    if (QTest::qWaitFor([&] { return (seen = centreShade(screen)) == shade; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the screen's middle stayed " << shadeName(seen) << ", not " << shadeName(shade);
}

NumberedFrame readNumberedFrame(const QImage &image)
{
    const auto shadeAt = [&](int x, int y) { return shadeOf(image, QRect(x - 4, y - 4, 9, 9)); };
    NumberedFrame frame;
    frame.shade = shadeAt(image.width() / 2, image.height() * 3 / 4);
    if (frame.shade != Shade::red && frame.shade != Shade::blue)
        return frame;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const Shade bar = shadeAt(image.width() * (2 * bit + 1) / 16, image.height() / 4);
        if (bar != Shade::white && bar != Shade::green)
            return frame;
        if (bar == Shade::white)
            number |= 1 << bit;
    }
    frame.number = number;
    return frame;
}

QTemporaryDir &TestClips::dir()
{
    static QTemporaryDir folder;
    return folder;
}

QString TestClips::folder()
{
    return dir().path();
}

namespace {

// Runs ffmpeg quietly; its standard output, or a failed expectation with what it said.
QByteArray runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                             QStringLiteral("error"), QStringLiteral("-y")} +
                     arguments);
    const bool finished = ffmpeg.waitForFinished(60000);
    const QByteArray output = ffmpeg.readAllStandardOutput();
    EXPECT_TRUE(finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0)
        << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
    return output;
}

} // namespace

QString TestClips::redThenBlue(const QSize &size)
{
    const bool standard = size == QSize(320, 240);
    const QString path = dir().filePath(
        standard ? QStringLiteral("red-then-blue.mp4")
                 : QStringLiteral("red-then-blue-%1x%2.mp4").arg(size.width()).arg(size.height()));
    if (QFile::exists(path))
        return path;
    const QString frame = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    runFfmpeg({QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("color=c=red:s=%1:r=25:d=3,drawbox=x=0:y=0:w=iw:h=ih/10:color=lime:t=fill")
                   .arg(frame),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("color=c=blue:s=%1:r=25:d=1.5").arg(frame),
               QStringLiteral("-f"),
               QStringLiteral("lavfi"),
               QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:duration=4.5"),
               QStringLiteral("-filter_complex"),
               QStringLiteral("[0][1]concat=n=2:v=1:a=0[v]"),
               QStringLiteral("-map"),
               QStringLiteral("[v]"),
               QStringLiteral("-map"),
               QStringLiteral("2"),
               QStringLiteral("-c:v"),
               QStringLiteral("libx264"),
               QStringLiteral("-pix_fmt"),
               QStringLiteral("yuv420p"),
               QStringLiteral("-c:a"),
               QStringLiteral("aac"),
               QStringLiteral("-shortest"),
               path});
    return path;
}

QString TestClips::numbered(const QString &colour)
{
    const QString path = dir().filePath(QStringLiteral("numbered-%1.mp4").arg(colour));
    if (QFile::exists(path))
        return path;
    const QColor lower(colour);
    const QString bit = QStringLiteral("mod(floor(N/pow(2,floor(X*8/W))),2)");
    runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral(
                   "color=c=black:s=320x180:r=25:d=2,format=yuv444p,"
                   "geq=r='if(lt(Y,H/2),255*%1,%2)':g='if(lt(Y,H/2),255,%3)':b='if(lt(Y,H/2),255*%1,%4)',"
                   "format=yuv420p")
                   .arg(bit)
                   .arg(lower.red())
                   .arg(lower.green())
                   .arg(lower.blue()),
               QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:v"),
               QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"),
               QStringLiteral("-shortest"), path});
    return path;
}

QString TestClips::oneColour(const QString &name, const QString &colour, const QSize &size,
                             const QStringList &encoding)
{
    const QString path = dir().filePath(name + QStringLiteral(".mkv"));
    if (QFile::exists(path))
        return path;
    runFfmpeg(
        QStringList{
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=%2x%3:r=25:d=2").arg(colour).arg(size.width()).arg(size.height())} +
        encoding + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), path});
    return path;
}

QColor TestClips::decodedColour(const QString &path)
{
    const QByteArray rgb = runFfmpeg(
        {QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
         QStringLiteral("crop=2:2"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
         QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (rgb.size() < 3)
        return {};
    return QColor(quint8(rgb.at(0)), quint8(rgb.at(1)), quint8(rgb.at(2)));
}

QString TestClips::unplayable()
{
    const QString path = dir().filePath(QStringLiteral("not-a-video.mp4"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (int line = 0; line < 200; ++line)
            file.write("this is no video, only text in a file that claims to be one\n");
    }
    return path;
}
