// The colour conversion of the local outputs' frames, over every sample layout it reads: frames are made here
// from known colours with each colour space's and range's own encoding, and must come back as those colours.
#include "devices/TrueColourVideoSink.h"

#include <QColor>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <iostream>
#include <string>

namespace {

using Format = QVideoFrameFormat;

struct Encoding {
    Format::ColorSpace space;
    Format::ColorRange range;
};

// The colour as luma and chroma in 0..1 (chroma centred on 0.5), encoded the standard way.
struct YCbCr {
    double y, cb, cr;
};

YCbCr encode(const QColor &colour, const Encoding &encoding)
{
    double kr = 0.299, kb = 0.114; // BT.601, also what a frame without a colour space is read as
    if (encoding.space == Format::ColorSpace_BT709) {
        kr = 0.2126;
        kb = 0.0722;
    } else if (encoding.space == Format::ColorSpace_BT2020) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    const double cb = (b - y) / (2 * (1 - kb)), cr = (r - y) / (2 * (1 - kr));
    if (encoding.range == Format::ColorRange_Full)
        return {y, cb + 128.0 / 255, cr + 128.0 / 255};
    return {(16 + 219 * y) / 255, (128 + 224 * cb) / 255, (128 + 224 * cr) / 255};
}

// A frame in the layout, in the plane sizes Qt itself lays out for it, with the colour of each pixel from
// colourAt. Samples that the planes do not hold are left out: Qt lays out a 10-bit frame with 8-bit lines,
// and the chroma of an odd height with the height rounded down.
QVideoFrame makeFrame(Format::PixelFormat pixelFormat, const Encoding &encoding, QSize size,
                      const std::function<QColor(int x, int y)> &colourAt)
{
    Format format(size, pixelFormat);
    format.setColorSpace(encoding.space);
    format.setColorRange(encoding.range);
    QVideoFrame frame(format);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    // Writes one sample of 0..1 at its place in a line (8 bits, 10 bits in 16 or 16 bits), where the plane
    // holds it.
    const auto put = [&](int plane, int line, int index, double value, int bits) {
        const int bytes = bits == 8 ? 1 : 2;
        if (qsizetype(line + 1) * frame.bytesPerLine(plane) > frame.mappedBytes(plane) ||
            (index + 1) * bytes > frame.bytesPerLine(plane))
            return;
        uchar *at = frame.bits(plane) + line * frame.bytesPerLine(plane) + index * bytes;
        const int shift = bits == 10 ? 2 : 8;
        const auto sample =
            bits == 8 ? quint16(std::lround(value * 255)) : quint16(std::lround(value * 255) << shift);
        std::memcpy(at, &sample, size_t(bytes));
    };
    for (int line = 0; line < size.height(); ++line) {
        for (int x = 0; x < size.width(); ++x) {
            const YCbCr c = encode(colourAt(x, line), encoding);
            const int cx = x / 2;
            switch (pixelFormat) {
            case Format::Format_YUV420P:
            case Format::Format_YV12:
            case Format::Format_YUV422P:
            case Format::Format_YUV420P10: {
                const int chromaLine = pixelFormat == Format::Format_YUV422P ? line : line / 2;
                const int uPlane = pixelFormat == Format::Format_YV12 ? 2 : 1;
                const int bits = pixelFormat == Format::Format_YUV420P10 ? 10 : 8;
                put(0, line, x, c.y, bits);
                put(uPlane, chromaLine, cx, c.cb, bits);
                put(3 - uPlane, chromaLine, cx, c.cr, bits);
                break;
            }
            case Format::Format_NV12:
            case Format::Format_NV21: {
                const int u = pixelFormat == Format::Format_NV12 ? 0 : 1;
                put(0, line, x, c.y, 8);
                put(1, line / 2, cx * 2 + u, c.cb, 8);
                put(1, line / 2, cx * 2 + 1 - u, c.cr, 8);
                break;
            }
            case Format::Format_P010:
            case Format::Format_P016:
                put(0, line, x, c.y, 16);
                put(1, line / 2, cx * 2, c.cb, 16);
                put(1, line / 2, cx * 2 + 1, c.cr, 16);
                break;
            case Format::Format_UYVY:
                put(0, line, cx * 4 + 1 + (x % 2) * 2, c.y, 8);
                put(0, line, cx * 4, c.cb, 8);
                put(0, line, cx * 4 + 2, c.cr, 8);
                break;
            case Format::Format_YUYV:
                put(0, line, cx * 4 + (x % 2) * 2, c.y, 8);
                put(0, line, cx * 4 + 1, c.cb, 8);
                put(0, line, cx * 4 + 3, c.cr, 8);
                break;
            default:
                ADD_FAILURE() << "no layout for the test frame";
            }
        }
    }
    frame.unmap();
    return frame;
}

// A frame whose left half is one colour and right half another, so that a sample read from the wrong place
// shows.
QVideoFrame makeFrame(Format::PixelFormat pixelFormat, const Encoding &encoding, const QColor &left,
                      const QColor &right, QSize size = QSize(4, 2))
{
    return makeFrame(pixelFormat, encoding, size,
                     [&](int x, int) { return x < size.width() / 2 ? left : right; });
}

QColor pixelOf(QVideoFrame frame, int x, int y)
{
    EXPECT_EQ(frame.pixelFormat(), Format::Format_RGBX8888);
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    const uchar *pixel = frame.bits(0) + y * frame.bytesPerLine(0) + x * 4;
    const QColor colour(pixel[0], pixel[1], pixel[2]);
    frame.unmap();
    return colour;
}

::testing::AssertionResult near(const QColor &seen, const QColor &expected)
{
    const int worst =
        std::max({std::abs(seen.red() - expected.red()), std::abs(seen.green() - expected.green()),
                  std::abs(seen.blue() - expected.blue())});
    if (worst <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << seen.name().toStdString() << " for " << expected.name().toStdString();
}

} // namespace

// Every layout, at an even size and at an odd width and height (whose last pixel and last line have a chroma
// sample of their own), through each build of the pixel loop that this processor runs. The frames are laid
// out as Qt lays them out; the colour of each quarter shows a sample read from another quarter, another line
// or another plane.
TEST(TrueColourVideoSinkTest, EveryLayoutComesBackInItsColours)
{
    const Encoding bt709{Format::ColorSpace_BT709, Format::ColorRange_Video};
    const Format::PixelFormat layouts[] = {
        Format::Format_YUV420P, Format::Format_YV12,      Format::Format_YUV422P, Format::Format_NV12,
        Format::Format_NV21,    Format::Format_YUV420P10, Format::Format_P010,    Format::Format_P016,
        Format::Format_UYVY,    Format::Format_YUYV,
    };
    const QColor topLeft(208, 64, 128), topRight(40, 200, 90), bottomLeft(30, 60, 220),
        bottomRight(230, 220, 40);
    struct Loop {
        const char *name;
        TrueColourVideoSink::PixelLoop loop;
    };
    const Loop loops[] = {{"baseline loop", TrueColourVideoSink::PixelLoop::baseline},
                          {"AVX2 loop", TrueColourVideoSink::PixelLoop::avx2}};
    for (const Loop &loop : loops) {
        if (!TrueColourVideoSink::runs(loop.loop)) {
            std::cout << "not run on this processor: " << loop.name << '\n';
            continue;
        }
        for (const QSize size : {QSize(4, 2), QSize(33, 7)}) {
            // Split on a pair of columns and, below the top two lines, on a pair of lines.
            const int splitX = size.width() / 4 * 2, splitY = size.height() > 2 ? 2 : 0;
            const auto colourAt = [&](int x, int y) {
                if (y < splitY)
                    return x < splitX ? topLeft : topRight;
                return x < splitX ? bottomLeft : bottomRight;
            };
            for (const Format::PixelFormat layout : layouts) {
                SCOPED_TRACE(QStringLiteral("%1, %2x%3, %4")
                                 .arg(Format::pixelFormatToString(layout))
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(QLatin1String(loop.name))
                                 .toStdString());
                QVideoFrame converted =
                    TrueColourVideoSink::withTrueColours(makeFrame(layout, bt709, size, colourAt), loop.loop);
                ASSERT_EQ(converted.pixelFormat(), Format::Format_RGBX8888);
                ASSERT_TRUE(converted.map(QVideoFrame::ReadOnly));
                int wrong = 0;
                std::string first;
                for (int y = 0; y < size.height(); ++y) {
                    for (int x = 0; x < size.width(); ++x) {
                        const uchar *pixel = converted.bits(0) + y * converted.bytesPerLine(0) + x * 4;
                        const auto seen = near(QColor(pixel[0], pixel[1], pixel[2]), colourAt(x, y));
                        if (!seen && wrong++ == 0)
                            first = std::to_string(x) + "," + std::to_string(y) + ": " + seen.message();
                    }
                }
                converted.unmap();
                EXPECT_EQ(wrong, 0) << "the first at " << first;
            }
        }
    }
}

// Frames that Qt draws in the wrong colours are converted with their own matrix and range; the rest reach the
// view as they came, for Qt to draw.
TEST(TrueColourVideoSinkTest, OnlyWhatQtGetsWrongIsConverted)
{
    struct Case {
        const char *what;
        Encoding encoding;
        QSize size;
        bool converted;
    };
    const Case cases[] = {
        {"BT.709", {Format::ColorSpace_BT709, Format::ColorRange_Video}, QSize(4, 2), true},
        {"BT.709, full range", {Format::ColorSpace_BT709, Format::ColorRange_Full}, QSize(4, 2), true},
        {"BT.601, full range", {Format::ColorSpace_BT601, Format::ColorRange_Full}, QSize(4, 2), true},
        {"no colour space, over 576 lines",
         {Format::ColorSpace_Undefined, Format::ColorRange_Unknown},
         QSize(4, 578),
         true},
        {"no colour space, full range",
         {Format::ColorSpace_Undefined, Format::ColorRange_Full},
         QSize(4, 2),
         true},
        {"BT.601", {Format::ColorSpace_BT601, Format::ColorRange_Video}, QSize(4, 2), false},
        {"no colour space, 576 lines",
         {Format::ColorSpace_Undefined, Format::ColorRange_Unknown},
         QSize(4, 576),
         false},
        {"BT.2020", {Format::ColorSpace_BT2020, Format::ColorRange_Video}, QSize(4, 2), false},
        {"BT.2020, full range", {Format::ColorSpace_BT2020, Format::ColorRange_Full}, QSize(4, 2), false},
    };
    const QColor left(208, 64, 128), right(40, 200, 90);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVideoFrame frame = makeFrame(Format::Format_YUV420P, c.encoding, left, right, c.size);
        const QVideoFrame shown = TrueColourVideoSink::withTrueColours(frame);
        if (!c.converted) {
            EXPECT_EQ(shown, frame);
            continue;
        }
        EXPECT_TRUE(near(pixelOf(shown, 0, 0), left));
        EXPECT_TRUE(near(pixelOf(shown, 3, c.size.height() - 1), right));
    }

    // An RGB frame, or one without a picture, is passed on as it is.
    const QVideoFrame rgb(Format(QSize(4, 2), Format::Format_BGRX8888));
    EXPECT_EQ(TrueColourVideoSink::withTrueColours(rgb), rgb);
    EXPECT_FALSE(TrueColourVideoSink::withTrueColours(QVideoFrame()).isValid());
}

// Frames go from the player's sink to the target that is set at the time, and nowhere once there is none.
// The empty frame that the player sends when it stops (at every change of file too) leaves the target's
// picture in place.
TEST(TrueColourVideoSinkTest, FramesGoToTheCurrentTarget)
{
    TrueColourVideoSink colours;
    QVideoSink first, second;
    const Format::ColorSpace bt709 = Format::ColorSpace_BT709;
    const QVideoFrame red =
        makeFrame(Format::Format_NV12, {bt709, Format::ColorRange_Video}, Qt::red, Qt::red);
    const QVideoFrame blue =
        makeFrame(Format::Format_NV12, {bt709, Format::ColorRange_Video}, Qt::blue, Qt::blue);
    colours.setTarget(&first);
    colours.input()->setVideoFrame(red);
    EXPECT_EQ(first.videoFrame().pixelFormat(), Format::Format_RGBX8888);
    EXPECT_TRUE(near(pixelOf(first.videoFrame(), 0, 0), Qt::red));

    colours.setTarget(&second);
    colours.input()->setVideoFrame(blue);
    EXPECT_TRUE(near(pixelOf(first.videoFrame(), 0, 0), Qt::red));
    EXPECT_TRUE(near(pixelOf(second.videoFrame(), 0, 0), Qt::blue));

    colours.input()->setVideoFrame(QVideoFrame());
    EXPECT_TRUE(near(pixelOf(second.videoFrame(), 0, 0), Qt::blue));

    colours.setTarget(nullptr);
    colours.input()->setVideoFrame(red);
    EXPECT_TRUE(near(pixelOf(second.videoFrame(), 0, 0), Qt::blue));

    // A view cleared for the next file takes nothing of the earlier one, which its player may still send
    // while it lets go of it, and takes the next file's frames from its start.
    QVideoSink fresh;
    colours.setTarget(&first);
    colours.setTargetForNextFile(&fresh);
    colours.input()->setVideoFrame(blue);
    EXPECT_TRUE(near(pixelOf(first.videoFrame(), 0, 0), Qt::red));
    EXPECT_FALSE(fresh.videoFrame().isValid());
    colours.startNextFile();
    colours.input()->setVideoFrame(red);
    EXPECT_TRUE(near(pixelOf(fresh.videoFrame(), 0, 0), Qt::red));
}

// A frame that comes while the first picture of a file stands its time is held until that time is over; the
// next file ends the hold, and its own first frame goes on at once.
TEST(TrueColourVideoSinkTest, TheNextFileEndsAHold)
{
    TrueColourVideoSink colours;
    QVideoSink view;
    const QVideoFrame red = makeFrame(Format::Format_NV12,
                                      {Format::ColorSpace_BT709, Format::ColorRange_Video}, Qt::red, Qt::red);
    const QVideoFrame blue = makeFrame(
        Format::Format_NV12, {Format::ColorSpace_BT709, Format::ColorRange_Video}, Qt::blue, Qt::blue);
    colours.setTarget(&view);
    colours.holdNextFrameFor(60000);
    colours.input()->setVideoFrame(red);
    EXPECT_FALSE(view.videoFrame().isValid()) << "the frame after the first picture was not held";

    colours.startNextFile();
    colours.input()->setVideoFrame(blue);
    EXPECT_TRUE(near(pixelOf(view.videoFrame(), 0, 0), Qt::blue));
    // The earlier file's held frame went with its hold.
    QTest::qWait(50);
    EXPECT_TRUE(near(pixelOf(view.videoFrame(), 0, 0), Qt::blue));
}

// Frames from the player's thread reach the view on the GUI thread, and are not queued for it: a GUI thread
// that was held up while the player sent many gets only the newest once it goes on.
TEST(TrueColourVideoSinkTest, AHeldUpGuiThreadGetsTheNewestFrameOnly)
{
    TrueColourVideoSink colours;
    QVideoSink view;
    colours.setTarget(&view);
    QList<qint64> reachedTheGuiThread;
    QObject onTheGuiThread;
    QObject::connect(&view, &QVideoSink::videoFrameChanged, &onTheGuiThread,
                     [&](const QVideoFrame &frame) { reachedTheGuiThread.append(frame.startTime()); });
    constexpr int sent = 50;
    // The GUI thread (this one) handles no event while the player's thread sends.
    std::thread player([&] {
        for (int i = 1; i <= sent; ++i) {
            QVideoFrame frame = makeFrame(Format::Format_NV12, {Format::ColorSpace_BT709, Format::ColorRange_Video},
                                          Qt::red, Qt::red);
            frame.setStartTime(i);
            colours.input()->setVideoFrame(frame);
        }
    });
    player.join();
    QTest::qWait(50);
    EXPECT_EQ(reachedTheGuiThread, QList<qint64>{sent});
    EXPECT_EQ(view.videoFrame().startTime(), sent);
}
