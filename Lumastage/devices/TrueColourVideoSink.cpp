#include "TrueColourVideoSink.h"

#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QVideoSink>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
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
// and the chroma terms of each pixel. Written so that the compiler makes vector code of it (with -O3 for this
// file); built once for any x86-64 and once for AVX2, which takes a 1080p frame in 2-3 ms.
[[gnu::always_inline]] inline void writePixelsLoop(const quint8 *luma, const int *red, const int *green,
                                                   const int *blue, quint32 *out, int width, const Matrix &m)
{
    const int yScale = m.yScale, yOffset = m.yOffset;
    for (int x = 0; x < width; ++x) {
        const int y = luma[x] * yScale + yOffset;
        const auto byte = [](int value) { return quint32(std::clamp(value >> 16, 0, 255)); };
        out[x] = byte(y + red[x]) | byte(y + green[x]) << 8 | byte(y + blue[x]) << 16 | 0xff000000u;
    }
}
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);

using WritePixels = void (*)(const quint8 *, const int *, const int *, const int *, quint32 *, int,
                             const Matrix &);

void writePixelsBaseline(const quint8 *luma, const int *red, const int *green, const int *blue, quint32 *out,
                         int width, const Matrix &m)
{
    writePixelsLoop(luma, red, green, blue, out, width, m);
}

[[gnu::target("avx2")]] void writePixelsAvx2(const quint8 *luma, const int *red, const int *green,
                                             const int *blue, quint32 *out, int width, const Matrix &m)
{
    writePixelsLoop(luma, red, green, blue, out, width, m);
}

bool processorHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

WritePixels writePixelsFor(TrueColourVideoSink::PixelLoop loop)
{
    switch (loop) {
    case TrueColourVideoSink::PixelLoop::baseline:
        return writePixelsBaseline;
    case TrueColourVideoSink::PixelLoop::avx2:
        return processorHasAvx2() ? writePixelsAvx2 : nullptr;
    case TrueColourVideoSink::PixelLoop::fastest:
        break;
    }
    return processorHasAvx2() ? writePixelsAvx2 : writePixelsBaseline;
}

// A plane as it is mapped: only the rows that its mapped bytes hold in full are read. Lines past them (a
// chroma plane of an odd height laid out with the height rounded down, as Qt lays out its own frames) take
// the last row, and samples past a row's end take the last sample of the row: the edge of the picture
// repeats instead of reading memory that is not the frame's.
struct Plane {
    const uchar *bits = nullptr;
    qsizetype bytesPerLine = 0;
    qsizetype rows = 0;

    static Plane of(const QVideoFrame &frame, int plane)
    {
        const qsizetype bytesPerLine = frame.bytesPerLine(plane);
        return {frame.bits(plane), bytesPerLine,
                bytesPerLine > 0 ? frame.mappedBytes(plane) / bytesPerLine : 0};
    }
    const uchar *row(int line) const { return bits + std::min<qsizetype>(line, rows - 1) * bytesPerLine; }
    // Whole units of unitBytes bytes in a row.
    int units(int unitBytes) const { return int(std::min<qsizetype>(bytesPerLine / unitBytes, INT_MAX)); }
    bool holds(int unitBytes) const { return bits && rows > 0 && units(unitBytes) > 0; }
};

// count samples from a row that holds available of them (at least one), the rest repeating the last one.
template <typename Sample> void readRun(quint8 *out, int count, int available, Sample sample)
{
    const int read = std::min(count, available);
    for (int i = 0; i < read; ++i)
        out[i] = sample(i);
    std::fill(out + read, out + count, out[read - 1]);
}

// The bytes of a plane's unit: a luma or chroma sample, a chroma pair of an interleaved plane, or two pixels
// of a packed one.
int unitBytes(QVideoFrameFormat::PixelFormat format, int plane)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P10:
        return 2;
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
        return plane == 0 ? 1 : 2;
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016:
        return plane == 0 ? 2 : 4;
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV:
        return 4;
    default:
        return 1;
    }
}

// A 16-bit sample brought to 8 bits: shift is 2 for 10 bits in the low bits, 8 for data in the high bits.
quint8 sample16(const uchar *row, int index, int shift)
{
    quint16 value;
    std::memcpy(&value, row + 2 * index, sizeof value);
    return quint8(std::min(value >> shift, 255));
}

// One line of the frame as runs of 8-bit samples: luma for every pixel, chroma for every pair of pixels (all
// the layouts read here share one chroma sample between two pixels of a line, the last one of an odd width
// included).
void readLine(const QVideoFrame &frame, const Plane *planes, int line, quint8 *luma, quint8 *cb, quint8 *cr)
{
    const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
    const int width = frame.width();
    const int pairs = (width + 1) / 2;
    const auto units = [&](int plane) { return planes[plane].units(unitBytes(format, plane)); };
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YUV420P10: {
        const int chromaLine = format == QVideoFrameFormat::Format_YUV422P ? line : line / 2;
        const int uPlane = format == QVideoFrameFormat::Format_YV12 ? 2 : 1;
        const uchar *y = planes[0].row(line);
        const uchar *u = planes[uPlane].row(chromaLine);
        const uchar *v = planes[3 - uPlane].row(chromaLine);
        if (format == QVideoFrameFormat::Format_YUV420P10) {
            readRun(luma, width, units(0), [&](int x) { return sample16(y, x, 2); });
            readRun(cb, pairs, units(uPlane), [&](int pair) { return sample16(u, pair, 2); });
            readRun(cr, pairs, units(3 - uPlane), [&](int pair) { return sample16(v, pair, 2); });
            return;
        }
        readRun(luma, width, units(0), [&](int x) { return y[x]; });
        readRun(cb, pairs, units(uPlane), [&](int pair) { return u[pair]; });
        readRun(cr, pairs, units(3 - uPlane), [&](int pair) { return v[pair]; });
        return;
    }
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: {
        const uchar *y = planes[0].row(line), *uv = planes[1].row(line / 2);
        const int uOffset = format == QVideoFrameFormat::Format_NV12 ? 0 : 1;
        readRun(luma, width, units(0), [&](int x) { return y[x]; });
        readRun(cb, pairs, units(1), [&](int pair) { return uv[pair * 2 + uOffset]; });
        readRun(cr, pairs, units(1), [&](int pair) { return uv[pair * 2 + 1 - uOffset]; });
        return;
    }
    case QVideoFrameFormat::Format_P010:
    case QVideoFrameFormat::Format_P016: {
        const uchar *y = planes[0].row(line), *uv = planes[1].row(line / 2);
        readRun(luma, width, units(0), [&](int x) { return sample16(y, x, 8); });
        readRun(cb, pairs, units(1), [&](int pair) { return sample16(uv, pair * 2, 8); });
        readRun(cr, pairs, units(1), [&](int pair) { return sample16(uv, pair * 2 + 1, 8); });
        return;
    }
    case QVideoFrameFormat::Format_UYVY:
    case QVideoFrameFormat::Format_YUYV: {
        // Two pixels in four bytes: U Y0 V Y1, or Y0 U Y1 V.
        const uchar *packed = planes[0].row(line);
        const int lumaAt = format == QVideoFrameFormat::Format_YUYV ? 0 : 1;
        const int uAt = format == QVideoFrameFormat::Format_YUYV ? 1 : 0;
        readRun(luma, width, units(0) * 2, [&](int x) { return packed[x * 2 + lumaAt]; });
        readRun(cb, pairs, units(0), [&](int pair) { return packed[pair * 4 + uAt]; });
        readRun(cr, pairs, units(0), [&](int pair) { return packed[pair * 4 + uAt + 2]; });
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
            // The player sends an empty frame whenever it stops, which it does at every change of file too:
            // passed on, it would show black between one file's last picture and the next one's first. The
            // view keeps its picture instead; a clear to black is the window's own doing (a fresh view).
            if (!frame.isValid())
                return;
            // A frame that goes nowhere is not converted: a 1080p picture is 8 MB of memory to write, time
            // taken from the players whose pictures are shown.
            {
                const QMutexLocker locker(&m_targetMutex);
                if (!m_target)
                    return;
            }
            const QVideoFrame shown = withTrueColours(frame);
            const QMutexLocker locker(&m_targetMutex);
            if (m_holdUntil && !m_holdUntil->hasExpired()) {
                m_held = shown;
                return;
            }
            // A frame still held once its time is over goes no more: the later one is due.
            m_holdUntil.reset();
            m_held = {};
            if (m_target)
                handOver(shown);
        },
        Qt::DirectConnection);
    m_holdEnd = new QTimer(this);
    m_holdEnd->setSingleShot(true);
    m_holdEnd->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_holdEnd, &QTimer::timeout, this, &TrueColourVideoSink::passHeldFrame);
}

void TrueColourVideoSink::setTarget(QVideoSink *target)
{
    const QMutexLocker locker(&m_targetMutex);
    m_target = target;
    m_nextFileTarget.reset();
    m_holdUntil.reset();
    m_held = {};
    m_latest = {};
}

void TrueColourVideoSink::setTargetForNextFile(QVideoSink *target)
{
    const QMutexLocker locker(&m_targetMutex);
    m_target = nullptr;
    m_nextFileTarget = target;
    m_holdUntil.reset();
    m_held = {};
    m_latest = {};
}

void TrueColourVideoSink::startNextFile()
{
    const QMutexLocker locker(&m_targetMutex);
    if (m_nextFileTarget)
        m_target = *std::exchange(m_nextFileTarget, std::nullopt);
    m_holdUntil.reset();
    m_held = {};
    m_latest = {};
}

void TrueColourVideoSink::holdNextFrameFor(int forMs)
{
    {
        const QMutexLocker locker(&m_targetMutex);
        m_holdUntil = QDeadlineTimer(forMs, Qt::PreciseTimer);
        m_held = {};
    }
    m_holdEnd->start(forMs);
}

void TrueColourVideoSink::passHeldFrame()
{
    const QMutexLocker locker(&m_targetMutex);
    m_holdUntil.reset();
    const QVideoFrame held = std::exchange(m_held, QVideoFrame());
    if (m_target && held.isValid())
        handOver(held);
}

void TrueColourVideoSink::handOver(const QVideoFrame &frame)
{
    m_latest = frame;
    if (QThread::currentThread() == thread()) {
        deliverLatest();
        return;
    }
    if (m_deliveryPending)
        return;
    m_deliveryPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QMutexLocker locker(&m_targetMutex);
            m_deliveryPending = false;
            deliverLatest();
        },
        Qt::QueuedConnection);
}

void TrueColourVideoSink::deliverLatest()
{
    const QVideoFrame frame = std::exchange(m_latest, QVideoFrame());
    if (m_target && frame.isValid())
        m_target->setVideoFrame(frame);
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

QVideoFrame TrueColourVideoSink::withTrueColours(const QVideoFrame &frame, PixelLoop loop)
{
    const WritePixels writePixels = writePixelsFor(loop);
    if (!writePixels || !frame.isValid() || qtShowsTrueColours(frame.surfaceFormat()))
        return frame;
    QVideoFrame source = frame;
    if (!source.map(QVideoFrame::ReadOnly))
        return frame;
    std::array<Plane, 3> planes{};
    for (int plane = 0; plane < planesRead(source.pixelFormat()); ++plane) {
        if (plane < source.planeCount())
            planes[size_t(plane)] = Plane::of(source, plane);
        if (!planes[size_t(plane)].holds(unitBytes(source.pixelFormat(), plane))) {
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
        readLine(source, planes.data(), line, luma.data(), cb.data(), cr.data());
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

bool TrueColourVideoSink::runs(PixelLoop loop)
{
    return writePixelsFor(loop) != nullptr;
}
