#include "TrueColourVideoSink.h"

#include <QMutexLocker>
#include <QVideoSink>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The planes of a layout read here; 0 for a layout that is not.
int planesRead(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YUV420P10:
        return 3;
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return 2;
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV:
        return 1;
    default:
        return 0;
    }
}

// One YUV to RGB conversion in 16.16 fixed point: red = y + rv, green = y + gu + gv, blue = y + bu, the
// chroma terms from tables indexed by an 8-bit sample.
struct Matrix {
    // luma = sample * yScale + yOffset
    int yScale = 0, yOffset = 0;
    std::array<int, 256> rv{}, gu{}, gv{}, bu{};
};

Matrix makeMatrix(double kr, double kb, bool fullRange)
{
    const double kg = 1.0 - kr - kb;
    const double yScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double yOffset = fullRange ? 0.0 : 16.0;
    const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
    const auto fixed = [](double value) { return int(std::lround(value * 65536.0)); };
    Matrix m;
    m.yScale = fixed(yScale);
    // Half a unit for the rounding of the sum, which is then cut.
    m.yOffset = fixed(-yOffset * yScale) + 32768;
    for (int i = 0; i < 256; ++i) {
        const double c = (i - 128) * cScale;
        m.rv[size_t(i)] = fixed(2.0 * (1.0 - kr) * c);
        m.gu[size_t(i)] = fixed(-2.0 * kb * (1.0 - kb) / kg * c);
        m.gv[size_t(i)] = fixed(-2.0 * kr * (1.0 - kr) / kg * c);
        m.bu[size_t(i)] = fixed(2.0 * (1.0 - kb) * c);
    }
    return m;
}

// The frame's own matrix: its colour space, where a frame without one is BT.601 as the decoder reads it.
const Matrix &matrixFor(const QVideoFrameFormat &format)
{
    static const std::array<Matrix, 6> matrices = {
        makeMatrix(0.299, 0.114, false),   makeMatrix(0.299, 0.114, true),   // BT.601
        makeMatrix(0.2126, 0.0722, false), makeMatrix(0.2126, 0.0722, true), // BT.709
        makeMatrix(0.2627, 0.0593, false), makeMatrix(0.2627, 0.0593, true), // BT.2020
    };
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    size_t space = 0;
    if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT709)
        space = 1;
    else if (format.colorSpace() == QVideoFrameFormat::ColorSpace_BT2020)
        space = 2;
    return matrices[space * 2 + (full ? 1 : 0)];
}

// One line of pixels as RGBX (in memory R, G, B, X on the little-endian machines this runs on) from its luma
// and the chroma terms of each pixel. Written so that the compiler makes vector code of it, with a build for
// AVX2 chosen at run time where the processor has it (and -O3 for this file): a 1080p frame takes 2-3 ms.
[[gnu::target_clones("avx2", "default")]] void writePixels(const quint8 *luma, const int *red,
                                                           const int *green, const int *blue, quint32 *out,
                                                           int width, const Matrix &m)
{
    const int yScale = m.yScale, yOffset = m.yOffset;
    for (int x = 0; x < width; ++x) {
        const int y = luma[x] * yScale + yOffset;
        const auto byte = [](int value) { return quint32(std::clamp(value >> 16, 0, 255)); };
        out[x] = byte(y + red[x]) | byte(y + green[x]) << 8 | byte(y + blue[x]) << 16 | 0xff000000u;
    }
}
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

// A 16-bit sample brought to 8 bits: shift is 2 for 10 bits in the low bits, 8 for data in the high bits.
quint8 sample16(const uchar *row, int index, int shift)
{
    quint16 value;
    std::memcpy(&value, row + 2 * index, sizeof value);
    return quint8(std::min(value >> shift, 255));
}

// One line of the frame as runs of 8-bit samples: luma for every pixel, chroma for every pair of pixels (all
// the layouts read here share one chroma sample between two pixels of a line).
void readLine(const QVideoFrame &frame, int line, quint8 *luma, quint8 *cb, quint8 *cr)
{
    const int width = frame.width();
    const int pairs = (width + 1) / 2;
    const auto row = [&](int plane, int index) {
        return frame.bits(plane) + qsizetype(index) * frame.bytesPerLine(plane);
    };
    switch (frame.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P: {
        const int chromaLine = frame.pixelFormat() == QVideoFrameFormat::Format_YUV422P ? line : line / 2;
        const bool vFirst = frame.pixelFormat() == QVideoFrameFormat::Format_YV12;
        const uchar *u = row(vFirst ? 2 : 1, chromaLine);
        const uchar *v = row(vFirst ? 1 : 2, chromaLine);
        std::memcpy(luma, row(0, line), size_t(width));
        std::memcpy(cb, u, size_t(pairs));
        std::memcpy(cr, v, size_t(pairs));
        return;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const uchar *uv = row(1, line / 2);
        const int uOffset = frame.pixelFormat() == QVideoFrameFormat::Format_NV12 ? 0 : 1;
        std::memcpy(luma, row(0, line), size_t(width));
        for (int pair = 0; pair < pairs; ++pair) {
            cb[pair] = uv[pair * 2 + uOffset];
            cr[pair] = uv[pair * 2 + 1 - uOffset];
        }
        return;
    }
    case QVideoFrameFormat::Format_YUV420P10: {
        const uchar *y = row(0, line), *u = row(1, line / 2), *v = row(2, line / 2);
        for (int x = 0; x < width; ++x)
            luma[x] = sample16(y, x, 2);
        for (int pair = 0; pair < pairs; ++pair) {
            cb[pair] = sample16(u, pair, 2);
            cr[pair] = sample16(v, pair, 2);
        }
        return;
    }
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016: {
        const uchar *y = row(0, line), *uv = row(1, line / 2);
        for (int x = 0; x < width; ++x)
            luma[x] = sample16(y, x, 8);
        for (int pair = 0; pair < pairs; ++pair) {
            cb[pair] = sample16(uv, pair * 2, 8);
            cr[pair] = sample16(uv, pair * 2 + 1, 8);
        }
        return;
    }
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV: {
        // Two pixels in four bytes: U Y0 V Y1, or Y0 U Y1 V.
        const uchar *packed = row(0, line);
        const bool lumaFirst = frame.pixelFormat() == QVideoFrameFormat::Format_YUYV;
        for (int x = 0; x < width; ++x)
            luma[x] = packed[x * 2 + (lumaFirst ? 0 : 1)];
        for (int pair = 0; pair < pairs; ++pair) {
            cb[pair] = packed[pair * 4 + (lumaFirst ? 1 : 0)];
            cr[pair] = packed[pair * 4 + (lumaFirst ? 3 : 2)];
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

TrueColourVideoSink::TrueColourVideoSink(QObject *parent) : QObject(parent), m_input(new QVideoSink(this))
{
    // On the player's thread: the GUI thread takes no part in a frame's way to the view.
    QObject::connect(
        m_input, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            const QVideoFrame shown = withTrueColours(frame);
            const QMutexLocker locker(&m_targetMutex);
            if (m_target)
                m_target->setVideoFrame(shown);
        },
        Qt::DirectConnection);
}

void TrueColourVideoSink::setTarget(QVideoSink *target)
{
    const QMutexLocker locker(&m_targetMutex);
    m_target = target;
}

bool TrueColourVideoSink::qtShowsTrueColours(const QVideoFrameFormat &format)
{
    if (planesRead(format.pixelFormat()) == 0)
        return true;
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        return !full;
    case QVideoFrameFormat::ColorSpace_BT2020:
        return true;
    case QVideoFrameFormat::ColorSpace_Undefined:
        // Qt takes BT.601 up to 576 lines and BT.709 above.
        return !full && format.frameHeight() <= 576;
    case QVideoFrameFormat::ColorSpace_BT709:
        return false;
    default:
        // Only what is known to be wrong is converted here.
        return true;
    }
}

QVideoFrame TrueColourVideoSink::withTrueColours(const QVideoFrame &frame)
{
    if (!frame.isValid() || qtShowsTrueColours(frame.surfaceFormat()))
        return frame;
    QVideoFrame source = frame;
    if (!source.map(QVideoFrame::ReadOnly))
        return frame;
    const int planes = planesRead(source.pixelFormat());
    for (int plane = 0; plane < planes; ++plane) {
        if (source.planeCount() < planes || !source.bits(plane)) {
            source.unmap();
            return frame;
        }
    }

    const QVideoFrameFormat &format = frame.surfaceFormat();
    QVideoFrameFormat rgbFormat(frame.size(), QVideoFrameFormat::Format_RGBX8888);
    rgbFormat.setViewport(format.viewport());
    rgbFormat.setScanLineDirection(format.scanLineDirection());
    rgbFormat.setMirrored(format.isMirrored());
    rgbFormat.setFrameRate(format.frameRate());
    QVideoFrame converted(rgbFormat);
    if (!converted.map(QVideoFrame::WriteOnly)) {
        source.unmap();
        return frame;
    }

    const Matrix &m = matrixFor(format);
    const int width = frame.width();
    const auto samples = static_cast<size_t>(width + 1);
    std::vector<quint8> luma(samples), cb(samples), cr(samples);
    std::vector<int> red(samples), green(samples), blue(samples);
    for (int line = 0; line < frame.height(); ++line) {
        readLine(source, line, luma.data(), cb.data(), cr.data());
        for (size_t pair = 0; pair < samples / 2; ++pair) {
            red[2 * pair] = red[2 * pair + 1] = m.rv[cr[pair]];
            green[2 * pair] = green[2 * pair + 1] = m.gu[cb[pair]] + m.gv[cr[pair]];
            blue[2 * pair] = blue[2 * pair + 1] = m.bu[cb[pair]];
        }
        auto *out =
            reinterpret_cast<quint32 *>(converted.bits(0) + qsizetype(line) * converted.bytesPerLine(0));
        writePixels(luma.data(), red.data(), green.data(), blue.data(), out, width, m);
    }
    converted.unmap();
    source.unmap();
    converted.setStartTime(frame.startTime());
    converted.setEndTime(frame.endTime());
    return converted;
}
