// The HID reports of a Stream Deck: key images, brightness, and the key states of an input report.
#pragma once

#include "StreamDeckModel.h"

#include <QByteArray>
#include <QList>
#include <optional>

class StreamDeckReports {
public:
    // Input reports are read into a buffer of this size; the largest deck sends far less.
    static constexpr int inputReportLengthBytes = 512;

    // The feature report that sets the backlight; the percentage is clamped to 100.
    static QByteArray brightnessReport(StreamDeckModel model, int percent);

    // The output reports that carry one encoded key image (BMP or JPEG as the model takes), each at the full
    // report length and zero-filled after its payload. An empty image gives no report; so does a key or an
    // image too large for the header to number.
    static QList<QByteArray> keyImageReports(StreamDeckModel model, int keyIndex, const QByteArray &image);

    // Key states, one per key, from an input report as delivered (report id in byte 0); a key beyond the
    // end of the report counts as released. No value for a report that carries no key states (the Plus
    // also reports its dials and touch strip).
    static std::optional<QList<bool>> parseKeyStates(const QByteArray &report, StreamDeckModel model);

    // Where the deck itself puts key keyIndex (counted left to right, top to bottom) in its reports.
    static int hidKeyIndex(StreamDeckModel model, int keyIndex);
};
