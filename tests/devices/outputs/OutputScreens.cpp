/*
 * Supports the playback tests with screen grabs, clip generation and timed captures. A grab from
 * grabScreen has its average colour classified by shadeOf; waitForCentre and watchScreenUntil poll
 * grabs while running the event loop, and readNumberedFrame reads the bars of a numbered clip.
 * ViewFrames and MonitorRecording collect frames and sound samples on other threads under a mutex,
 * both stamped by monotonicSeconds so that their times can be compared. Every TestClips generator
 * goes through made, which caches each clip under a hash of its ffmpeg recipe and publishes it by
 * rename.
 */
#include "OutputScreens.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <QVideoSink>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <unistd.h>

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
    // Reached only for a value outside the enumerators, such as one cast from an int.
    return "?";
}

namespace {

// Invalid for an empty area.
QColor averageColour(const QImage &image, const QRect &area)
{
    // The empty check also keeps the division below from dividing by zero. The area must lie
    // inside the image, so callers intersect it first.
    if (area.isEmpty())
        return {};
    // Sums are kept in 64 bits so that large areas cannot overflow. Integer division truncates:
    // red sums of 1000 over 3 pixels give 333.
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
    // A 20x20 square around the centre: for a 320x180 image the centre is (159,89), so the square
    // starts at (149,79).
    return QRect(image.rect().center() - QPoint(10, 10), QSize(20, 20));
}

} // namespace

Shade shadeOf(const QImage &image, const QRect &region)
{
    // A region partly off the image is averaged over its visible pixels only; one wholly off it
    // gives other.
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
    // Each poll stores its shade in seen, so a failure reports what the last grab showed.
    if (QTest::qWaitFor([&] { return (seen = centreShade(screen)) == shade; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the screen's middle stayed " << shadeName(seen) << ", not " << shadeName(shade);
}

NumberedFrame readNumberedFrame(const QImage &image)
{
    // A 9x9 square centred on (x,y), from x-4 to x+4.
    const auto shadeAt = [&](int x, int y) { return shadeOf(image, QRect(x - 4, y - 4, 9, 9)); };
    NumberedFrame frame;
    frame.shade = shadeAt(image.width() / 2, image.height() * 3 / 4);
    // Only a red or blue lower half counts as a numbered clip; anything else keeps number at -1.
    if (frame.shade != Shade::red && frame.shade != Shade::blue)
        return frame;
    int number = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Bar i is sampled at its middle, width*(2i+1)/16, in the middle of the upper half: for a
        // width of 320, bit 0 is at x=20 and bit 7 at x=300.
        const Shade bar = shadeAt(image.width() * (2 * bit + 1) / 16, image.height() / 4);
        // Any bar that is neither white nor green, as in a grab taken mid-draw, leaves the number
        // unread.
        if (bar != Shade::white && bar != Shade::green)
            return frame;
        // White bars at bits 0 and 2, with all other bars green, give 1+4 = 5.
        if (bar == Shade::white)
            number |= 1 << bit;
    }
    frame.number = number;
    return frame;
}

bool watchScreenUntil(QScreen *screen, QList<NumberedFrame> &seen,
                      const std::function<bool(const NumberedFrame &)> &done)
{
    // Only the grabs of this watch are kept.
    seen.clear();
    QElapsedTimer watched;
    watched.start();
    // The 20 s limit is checked before each grab, so a slow final grab can run a little past it.
    while (watched.elapsed() < 20000) {
        // There is no sleep, so grabs follow each other as fast as they can, and the events
        // processed here let the player update the screen between them.
        QCoreApplication::processEvents();
        seen.append(readNumberedFrame(grabScreen(screen)));
        if (done(seen.last()))
            return true;
    }
    return false;
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A tv_nsec of 500000000 adds 0.5 s. The monotonic clock does not jump when the wall clock is
    // set.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

ViewFrames::ViewFrames(QVideoSink *sink)
{
    // Using m_connection as the context ties the connection's lifetime to this object. With a
    // direct connection the lambda runs on the thread that emits, so the time is taken as the
    // frame is handed over, and the mutex guards against the GUI thread's reads.
    QObject::connect(
        sink, &QVideoSink::videoFrameChanged, &m_connection,
        [this](const QVideoFrame &frame) {
            const double at = monotonicSeconds();
            const QMutexLocker locker(&m_mutex);
            m_arrivals.append({frame, at});
        },
        Qt::DirectConnection);
}

QList<ViewFrames::Arrival> ViewFrames::arrivals() const
{
    const QMutexLocker locker(&m_mutex);
    // Returns a copy taken under the lock, so the caller can iterate while more frames arrive.
    return m_arrivals;
}

qsizetype ViewFrames::count() const
{
    const QMutexLocker locker(&m_mutex);
    return m_arrivals.size();
}

Shade lowerShade(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return Shade::other;
    const QImage image = QVideoFrame(frame).toImage();
    // The middle half of the width, from 5/8 to 7/8 of the height. For 320x180 that is x 80 to 239
    // and y 112 to 156, inside the clip's lower half.
    return shadeOf(image,
                   QRect(image.width() / 4, image.height() * 5 / 8, image.width() / 2, image.height() / 4));
}

MonitorRecording::MonitorRecording(const QString &sink)
{
    // Records the sink's monitor source as raw signed 16-bit little-endian mono at 48 kHz on
    // parec's standard output, with a 5 ms latency for finer timing.
    const QByteArray command = "parec -d " + sink.toUtf8() +
                               ".monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=5";
    // If popen fails, m_pipe stays null, the reader ends at once and started() never turns true.
    m_pipe = popen(command.constData(), "r");
    m_reader = std::thread([this] {
        // 240 samples is 5 ms at 48 kHz, matching the requested latency.
        std::vector<qint16> chunk(240);
        while (!m_stop && m_pipe) {
            // fread waits for a full chunk unless the stream ends; a short count is still stored,
            // and 0 ends the thread.
            const size_t got = std::fread(chunk.data(), sizeof(qint16), chunk.size(), m_pipe);
            if (got == 0)
                break;
            const double now = monotonicSeconds();
            const QMutexLocker locker(&m_mutex);
            m_samples.insert(m_samples.end(), chunk.begin(), chunk.begin() + long(got));
            // The newest sample arrived at now, so the first one implies a start of now -
            // size/rate. With 4800 samples at now=10.3 that is 10.2, and the minimum over all
            // reads keeps the earliest estimate.
            m_origin = std::min(m_origin, now - double(m_samples.size()) / sampleRate);
        }
    });
}

MonitorRecording::~MonitorRecording()
{
    m_stop = true;
    // parec ends at the closed pipe, and the reader with it.
    if (m_pipe)
        pclose(m_pipe);
    m_reader.join();
}

bool MonitorRecording::started() const
{
    const QMutexLocker locker(&m_mutex);
    return !m_samples.empty();
}

std::vector<float> MonitorRecording::samplesFrom(double start) const
{
    const QMutexLocker locker(&m_mutex);
    // Converts the time into a sample index clamped to [0, size]. With an origin of 10.2, a start
    // of 10.3 gives index 4800. A start before the origin gives every sample, and one past the end
    // gives none.
    const long first = std::clamp(long((start - m_origin) * sampleRate), 0L, long(m_samples.size()));
    std::vector<float> result;
    result.reserve(m_samples.size() - size_t(first));
    for (size_t i = size_t(first); i < m_samples.size(); ++i)
        result.push_back(float(m_samples[i]) / 32768.0f);
    return result;
}

QTemporaryDir &TestClips::dir()
{
    // Created on first use, one per process, and shared by folder and unplayable.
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
    // A failure is recorded without ending the test, and whatever output arrived is returned
    // anyway, possibly empty.
    EXPECT_TRUE(finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0)
        << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
    return output;
}

} // namespace

QString TestClips::made(const QString &fileName, const QStringList &arguments)
{
    // A folder per recipe keeps the clip's own name, which the tests read back as the file shown.
    const QByteArray recipe =
        QCryptographicHash::hash((fileName + QChar(0) + arguments.join(QChar(0))).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    const QDir folder(QStringLiteral(LUMASTAGE_TEST_CLIP_CACHE "/") + QString::fromLatin1(recipe));
    const QString path = folder.filePath(fileName);
    // An existing clip is reused without its contents being checked.
    if (QFile::exists(path))
        return path;
    folder.mkpath(QStringLiteral("."));
    // Made under a name of its own and then renamed in one step, so that a test program running beside this
    // one never finds half a clip.
    const QString partial =
        folder.filePath(QStringLiteral("partial-%1-").arg(QCoreApplication::applicationPid()) + fileName);
    // ffmpeg takes its output file after the options, so partial goes last.
    runFfmpeg(arguments + QStringList{partial});
    // Both names are in one folder, so the rename replaces path in a single step; a program that
    // renamed first just has its equal clip replaced.
    EXPECT_EQ(::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()), 0)
        << "the clip " << path.toStdString() << " could not be kept";
    return path;
}

QString TestClips::redThenBlue(const QSize &size)
{
    // Only the default size keeps the plain name; 640x360, for example, gives
    // red-then-blue-640x360.mp4.
    const bool standard = size == QSize(320, 240);
    const QString frame = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // The red and blue inputs are concatenated into one video stream and mapped with the tone;
    // -shortest ends the file with the shorter of them. At 240 lines, the lime band is 24 lines
    // high.
    return made(standard ? QStringLiteral("red-then-blue.mp4")
                         : QStringLiteral("red-then-blue-%1.mp4").arg(frame),
                {QStringLiteral("-f"),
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
                 QStringLiteral("-shortest")});
}

QString TestClips::numbered(const QString &colour, int fps)
{
    const QColor lower(colour);
    // For column X, floor(X*8/W) is the bar index i, and the expression yields bit i of frame
    // number N. For N=5 in bar 2, floor(5/4)=1 makes it 1.
    const QString bit = QStringLiteral("mod(floor(N/pow(2,floor(X*8/W))),2)");
    // Only the 25 fps rate keeps the plain name.
    const QString name = fps == 25 ? QStringLiteral("numbered-%1.mp4").arg(colour)
                                   : QStringLiteral("numbered-%1-%2fps.mp4").arg(colour).arg(fps);
    // The upper half has green always 255, with red and blue at 255 times the bit, giving white
    // for 1 and pure green for 0. The lower half takes the colour's RGB. geq works in yuv444p so
    // that each pixel keeps its own colour before conversion to 4:2:0.
    return made(name,
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral(
                     "color=c=black:s=320x180:r=%5:d=2,format=yuv444p,"
                     "geq=r='if(lt(Y,H/2),255*%1,%2)':g='if(lt(Y,H/2),255,%3)':b='if(lt(Y,H/2),255*%1,%4)',"
                     "format=yuv420p")
                     .arg(bit)
                     .arg(lower.red())
                     .arg(lower.green())
                     .arg(lower.blue())
                     .arg(fps),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                 QStringLiteral("-shortest")});
}

QString TestClips::beeping(const QSize &size)
{
    // 10 frames times 7 beeps over 25 fps gives 2.8 s. Each beep repeats every 0.4 s and lasts
    // 0.08 s.
    const double seconds = double(beepEveryFrames * beepCount) / 25;
    const QString beeps =
        QStringLiteral("aevalsrc=exprs='lt(mod(t,%1),%2)*0.5*sin(2*PI*1000*t)':s=48000:c=stereo:d=%3")
            .arg(beepEveryFrames / 25.0)
            .arg(beepFrames / 25.0)
            .arg(seconds);
    return made(
        QStringLiteral("beeping-%1x%2.mp4").arg(size.width()).arg(size.height()),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=red:s=%1x%2:r=25:d=%3").arg(size.width()).arg(size.height()).arg(seconds),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), beeps, QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k"),
         QStringLiteral("-shortest")});
}

QString TestClips::oneColour(const QString &name, const QString &colour, const QSize &size,
                             const QStringList &encoding)
{
    // The caller's encoding options sit between the input and the codec choice.
    return made(
        name + QStringLiteral(".mkv"),
        QStringList{
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=%2x%3:r=25:d=2").arg(colour).arg(size.width()).arg(size.height())} +
            encoding + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264")});
}

QColor TestClips::decodedColour(const QString &path)
{
    // Takes a 2x2 crop of the first frame, which crop centres by default, as raw RGB on standard
    // output: 12 bytes, the first 3 being one pixel.
    const QByteArray rgb = runFfmpeg(
        {QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
         QStringLiteral("crop=2:2"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
         QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    if (rgb.size() < 3)
        return {};
    // The casts through quint8 keep bytes above 127 from turning negative through a signed char.
    return QColor(quint8(rgb.at(0)), quint8(rgb.at(1)), quint8(rgb.at(2)));
}

QString TestClips::unplayable()
{
    const QString path = dir().filePath(QStringLiteral("not-a-video.mp4"));
    QFile file(path);
    // The file is rewritten on each call. If it cannot be opened, the path is still returned
    // without a file behind it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        for (int line = 0; line < 200; ++line)
            file.write("this is no video, only text in a file that claims to be one\n");
    }
    return path;
}
