// The colour conversion of the local outputs' frames, over every sample layout it reads: frames are made here
// from known colours with each colour space's and range's own encoding, and must come back as those colours.
#include "devices/TrueColourVideoSink.h"

#include <QColor>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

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

// Writes one sample of 0..1 at its place in a line: 8 bits, 10 bits in 16 or 16 bits.
void put(uchar *line, int index, double value, int bytes, int bits)
{
    if (bytes == 1) {
        line[index] = uchar(std::lround(value * 255));
        return;
    }
    const quint16 sample =
        bits == 10 ? quint16(std::lround(value * 255) << 2) : quint16(std::lround(value * 255) << 8);
    std::memcpy(line + 2 * index, &sample, sizeof sample);
}

// A frame of 4x2 pixels in the layout: its left half one colour, its right half another, so that a sample
// read from the wrong place shows.
QVideoFrame makeFrame(Format::PixelFormat pixelFormat, const Encoding &encoding, const QColor &left,
                      const QColor &right, QSize size = QSize(4, 2))
{
    Format format(size, pixelFormat);
    format.setColorSpace(encoding.space);
    format.setColorRange(encoding.range);
    QVideoFrame frame(format);
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    const auto row = [&](int plane, int line) {
        return frame.bits(plane) + line * frame.bytesPerLine(plane);
    };
    for (int line = 0; line < size.height(); ++line) {
        for (int x = 0; x < size.width(); ++x) {
            const YCbCr c = encode(x < size.width() / 2 ? left : right, encoding);
            const int cx = x / 2;
            switch (pixelFormat) {
            case Format::Format_YUV420P:
            case Format::Format_YV12:
            case Format::Format_YUV422P: {
                const int chromaLine = pixelFormat == Format::Format_YUV422P ? line : line / 2;
                const int uPlane = pixelFormat == Format::Format_YV12 ? 2 : 1;
                put(row(0, line), x, c.y, 1, 8);
                put(row(uPlane, chromaLine), cx, c.cb, 1, 8);
                put(row(3 - uPlane, chromaLine), cx, c.cr, 1, 8);
                break;
            }
            case Format::Format_NV12:
            case Format::Format_NV21: {
                const int u = pixelFormat == Format::Format_NV12 ? 0 : 1;
                put(row(0, line), x, c.y, 1, 8);
                put(row(1, line / 2), cx * 2 + u, c.cb, 1, 8);
                put(row(1, line / 2), cx * 2 + 1 - u, c.cr, 1, 8);
                break;
            }
            case Format::Format_YUV420P10:
                put(row(0, line), x, c.y, 2, 10);
                put(row(1, line / 2), cx, c.cb, 2, 10);
                put(row(2, line / 2), cx, c.cr, 2, 10);
                break;
            case Format::Format_P010:
            case Format::Format_P016:
                put(row(0, line), x, c.y, 2, 16);
                put(row(1, line / 2), cx * 2, c.cb, 2, 16);
                put(row(1, line / 2), cx * 2 + 1, c.cr, 2, 16);
                break;
            case Format::Format_UYVY:
                put(row(0, line), cx * 4 + 1 + (x % 2) * 2, c.y, 1, 8);
                put(row(0, line), cx * 4, c.cb, 1, 8);
                put(row(0, line), cx * 4 + 2, c.cr, 1, 8);
                break;
            case Format::Format_YUYV:
                put(row(0, line), cx * 4 + (x % 2) * 2, c.y, 1, 8);
                put(row(0, line), cx * 4 + 1, c.cb, 1, 8);
                put(row(0, line), cx * 4 + 3, c.cr, 1, 8);
                break;
            default:
                ADD_FAILURE() << "no layout for the test frame";
            }
        }
    }
    frame.unmap();
    return frame;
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

TEST(TrueColourVideoSinkTest, EveryLayoutComesBackInItsColours)
{
    const Encoding bt709{Format::ColorSpace_BT709, Format::ColorRange_Video};
    const Format::PixelFormat layouts[] = {
        Format::Format_YUV420P, Format::Format_YV12,      Format::Format_YUV422P, Format::Format_NV12,
        Format::Format_NV21,    Format::Format_YUV420P10, Format::Format_P010,    Format::Format_P016,
        Format::Format_UYVY,    Format::Format_YUYV,
    };
    const QColor left(208, 64, 128), right(40, 200, 90);
    for (const Format::PixelFormat layout : layouts) {
        SCOPED_TRACE(Format::pixelFormatToString(layout).toStdString());
        const QVideoFrame converted =
            TrueColourVideoSink::withTrueColours(makeFrame(layout, bt709, left, right));
        for (int y = 0; y < 2; ++y) {
            EXPECT_TRUE(near(pixelOf(converted, 0, y), left));
            EXPECT_TRUE(near(pixelOf(converted, 1, y), left));
            EXPECT_TRUE(near(pixelOf(converted, 2, y), right));
            EXPECT_TRUE(near(pixelOf(converted, 3, y), right));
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
TEST(TrueColourVideoSinkTest, FramesGoToTheCurrentTarget)
{
    TrueColourVideoSink colours;
    QVideoSink first, second;
    const QVideoFrame frame = makeFrame(
        Format::Format_NV12, {Format::ColorSpace_BT709, Format::ColorRange_Video}, Qt::red, Qt::blue);
    colours.setTarget(&first);
    colours.input()->setVideoFrame(frame);
    EXPECT_EQ(first.videoFrame().pixelFormat(), Format::Format_RGBX8888);
    EXPECT_TRUE(near(pixelOf(first.videoFrame(), 0, 0), Qt::red));

    colours.setTarget(&second);
    colours.input()->setVideoFrame(QVideoFrame());
    EXPECT_TRUE(first.videoFrame().isValid());
    EXPECT_FALSE(second.videoFrame().isValid());

    colours.setTarget(nullptr);
    colours.input()->setVideoFrame(frame);
    EXPECT_FALSE(second.videoFrame().isValid());
}
