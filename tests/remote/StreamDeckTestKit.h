// Helpers of the Stream Deck tests: reference files, test faces, and key images read back from sent reports.
#pragma once

#include "remote/StreamDeckModel.h"
#include "remote/StreamDeckReports.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QtEndian>

// A reference file made by vectors/generate.js.
inline QByteArray referenceVector(const QString &name)
{
    QFile file(QStringLiteral(LUMASTAGE_STREAMDECK_VECTORS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Red grows left to right, green top to bottom, blue 77: the face the reference files were made from.
inline QImage gradientFace(int side)
{
    QImage face(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            face.setPixel(x, y, qRgb(x * 255 / (side - 1), y * 255 / (side - 1), 77));
    }
    return face;
}

// The key index a report addresses, counted as the driver counts keys.
inline int keyOfReport(const QByteArray &report, StreamDeckModel model)
{
    const bool legacy = modelInfo(model).layout == StreamDeckReportLayout::legacy;
    const int hidKey = legacy ? quint8(report.at(5)) - 1 : quint8(report.at(2));
    for (int key = 0; key < keyCount(model); ++key) {
        if (StreamDeckReports::hidKeyIndex(model, key) == hidKey)
            return key;
    }
    return -1;
}

// The last complete image sent to each key, decoded, from the output reports in the order they were sent.
inline QMap<int, QImage> decodeKeyImages(const QList<QByteArray> &reports, StreamDeckModel model)
{
    const StreamDeckModelInfo &info = modelInfo(model);
    const bool legacy = info.layout == StreamDeckReportLayout::legacy;
    QMap<int, QByteArray> partial;
    QMap<int, QImage> images;
    for (const QByteArray &report : reports) {
        if (report.size() != info.imageReport.reportLengthBytes || report.at(0) != 0x02)
            continue;
        const int key = keyOfReport(report, model);
        const bool last = legacy ? report.at(4) != 0 : report.at(3) != 0;
        const int length =
            legacy ? info.imageReport.maxPayloadBytes : qFromLittleEndian<quint16>(report.constData() + 4);
        partial[key] += report.mid(info.imageReport.headerLengthBytes, length);
        if (!last)
            continue;
        QByteArray image = partial.take(key);
        if (legacy) // A BMP says its own length; the last page is zero-filled behind it.
            image.truncate(qFromLittleEndian<quint32>(image.constData() + 2));
        images[key] = QImage::fromData(image, legacy ? "BMP" : "JPEG");
    }
    return images;
}
