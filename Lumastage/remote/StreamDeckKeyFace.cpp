/*
 * Produces the bytes a Stream Deck key shows. draw paints an upright square face from an action,
 * and encode turns it to the model's orientation and image format taken from modelInfo. The JPEG
 * path turns the whole image with deviceOrientation and hands it to QImageWriter. The BMP path
 * writes the header and the turned 24-bit pixels itself in one pass. Both paths share sourcePixel
 * as their single mapping from panel pixel to upright pixel.
 */
#include "StreamDeckKeyFace.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace {

constexpr int bmpHeaderLengthBytes = 54;
// 72 dots per inch, so that a point of type is a pixel of the key, as on the deck's own software.
constexpr int dotsPerMeterAt72Dpi = 2835;

// The pixel of the upright face that lands at (x, y) of the image the panel takes.
QPoint sourcePixel(StreamDeckImageTransform transform, int x, int y, int width, int height)
{
    switch (transform) {
    case StreamDeckImageTransform::none:
        return {x, y};
    case StreamDeckImageTransform::mirrorX:
        return {width - 1 - x, y};
    case StreamDeckImageTransform::rotate180:
        return {width - 1 - x, height - 1 - y};
    case StreamDeckImageTransform::transposeFlipY:
        // On a 3×3 face, panel pixel (0,0) takes upright pixel (2,0), and panel pixel (0,2) takes
        // (0,0).
        return {height - 1 - y, x};
    }
    return {x, y};
}

void putLE32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void putLE16(QByteArray &bytes, int offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

QImage StreamDeckKeyFace::draw(const StreamDeckAction &action, bool isActive, double side)
{
    // The side is rounded to whole pixels, e.g. 72.4 gives 72, while the text box below keeps the
    // unrounded side.
    const int size = qRound(side);
    QImage face(size, size, QImage::Format_RGB32);
    face.setDotsPerMeterX(dotsPerMeterAt72Dpi);
    face.setDotsPerMeterY(dotsPerMeterAt72Dpi);
    const std::optional<QColor> base = action.baseColor();
    // An active key ignores its action colour, and an unbound key uses the dark grey.
    face.fill(isActive ? activeColor() : base.value_or(unboundColor()));

    const QString label = action.label();
    if (!label.isEmpty()) {
        QPainter painter(&face);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setBold(true);
        // A side of 72 gives 16-point type, which is 16 pixels tall at 72 dpi.
        font.setPointSizeF(side / 4.5);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // TextDontClip lets a long label run past the key edge rather than be cut.
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter | Qt::TextDontClip, label);
    }
    return face;
}

QImage StreamDeckKeyFace::deviceOrientation(const QImage &face, StreamDeckModel model)
{
    const StreamDeckImageTransform transform = modelInfo(model).imageTransform;
    const QImage source = face.convertToFormat(QImage::Format_RGB32);
    const int width = source.width();
    const int height = source.height();
    // Each panel pixel is pulled from the upright face, so every output pixel is written exactly
    // once.
    QImage turned(width, height, QImage::Format_RGB32);
    turned.setDotsPerMeterX(source.dotsPerMeterX());
    turned.setDotsPerMeterY(source.dotsPerMeterY());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(turned.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QPoint from = sourcePixel(transform, x, y, width, height);
            row[x] = source.pixel(from);
        }
    }
    return turned;
}

QByteArray StreamDeckKeyFace::encode(const QImage &face, StreamDeckModel model)
{
    // A null image encodes as empty, the same result as a failed JPEG write.
    if (face.isNull())
        return {};
    const StreamDeckModelInfo &info = modelInfo(model);
    if (info.imageFormat == StreamDeckImageFormat::bmp)
        return encodeBmp(face, info);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(jpegQuality);
    if (!writer.write(deviceOrientation(face, model)))
        return {};
    return bytes;
}

QByteArray StreamDeckKeyFace::encodeBmp(const QImage &face, const StreamDeckModelInfo &info)
{
    const QImage source = face.convertToFormat(QImage::Format_RGB32);
    const int width = source.width();
    const int height = source.height();
    // Rows of 3-byte pixels padded to 4 bytes, as BMP wants (no padding at the decks' 72 and 80 pixels).
    const int stride = (width * 3 + 3) & ~3;
    // For a width of 5, the 15 pixel bytes round up to a stride of 16.
    const int pixelBytes = stride * height;
    // The first 54 bytes hold the 14-byte file header and the 40-byte info header. The zero fill
    // leaves compression at none and the row padding at zero.
    QByteArray bytes(bmpHeaderLengthBytes + pixelBytes, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // File size, pixel-data offset and info-header size, all little-endian.
    putLE32(bytes, 2, quint32(bytes.size()));
    putLE32(bytes, 10, bmpHeaderLengthBytes);
    putLE32(bytes, 14, 40);
    putLE32(bytes, 18, quint32(width));
    // A positive height: the deck reads the rows as they come, in the order its panel needs.
    putLE32(bytes, 22, quint32(height));
    // One plane at 24 bits per pixel.
    putLE16(bytes, 26, 1);
    putLE16(bytes, 28, 24);
    putLE32(bytes, 34, quint32(pixelBytes));
    // The model's pixels per metre go in both axes.
    putLE32(bytes, 38, quint32(info.bmpPixelsPerMetre));
    putLE32(bytes, 42, quint32(info.bmpPixelsPerMetre));

    for (int y = 0; y < height; ++y) {
        char *row = bytes.data() + bmpHeaderLengthBytes + y * stride;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = source.pixel(sourcePixel(info.imageTransform, x, y, width, height));
            // BMP stores each pixel as blue, green, red.
            row[x * 3] = char(qBlue(pixel));
            row[x * 3 + 1] = char(qGreen(pixel));
            row[x * 3 + 2] = char(qRed(pixel));
        }
    }
    return bytes;
}
