/*
 * Builds and reads the HID reports for each model, following its layout in the model table.
 * Brightness becomes one feature report. A key image is cut into fixed-length output pages with a
 * layout-specific header. An input report is read into one pressed flag per key. Both the image
 * and input paths map the program's key index to the deck's through hidKeyIndex.
 */
#include "StreamDeckReports.h"

#include <algorithm>

namespace {

// The first byte of every image page.
constexpr char imageReportID = 0x02;
// Byte 1 of an input report of the current decks: what the report is about. Only key reports carry key
// states; dials (0x03) and the touch strip (0x02) use the same bytes for other things.
constexpr char currentInputTypeKeys = 0x00;

// Keeps only the low 8 bits, so 0x1234 writes 0x34; callers write the high byte separately with >>
// 8.
void putByte(QByteArray &report, int offset, int value)
{
    report[offset] = char(value & 0xFF);
}

} // namespace

QByteArray StreamDeckReports::brightnessReport(StreamDeckModel model, int percent)
{
    // Out-of-range values are clamped, so 150 sends 100 and -5 sends 0.
    const int clamped = std::clamp(percent, 0, 100);
    // Legacy decks get a 17-byte report with a fixed header and the level at byte 5; current decks
    // get 32 bytes with the level at byte 2.
    if (modelInfo(model).layout == StreamDeckReportLayout::legacy) {
        QByteArray report(17, '\0');
        const char header[] = {0x05, 0x55, char(0xAA), char(0xD1), 0x01};
        std::copy(std::begin(header), std::end(header), report.begin());
        putByte(report, 5, clamped);
        return report;
    }
    QByteArray report(32, '\0');
    putByte(report, 0, 0x03);
    putByte(report, 1, 0x08);
    putByte(report, 2, clamped);
    return report;
}

QList<QByteArray> StreamDeckReports::keyImageReports(StreamDeckModel model, int keyIndex,
                                                     const QByteArray &image)
{
    const StreamDeckModelInfo &info = modelInfo(model);
    const StreamDeckImageReportFormat &format = info.imageReport;
    const bool legacy = info.layout == StreamDeckReportLayout::legacy;
    const int hidKey = hidKeyIndex(model, keyIndex);
    // The header numbers the key in one byte (the legacy header as key + 1) and the page in one byte
    // (legacy) or two.
    const int maxPage = legacy ? 0xFF : 0xFFFF;
    // Rounds up: 3000 bytes at 1016 per page gives 3 pages of 1016, 1016 and 968 bytes. An empty
    // image gives 0 pages and an empty list.
    const int pageCount = int((image.size() + format.maxPayloadBytes - 1) / format.maxPayloadBytes);
    // Any key or page number that would not fit its header field gives an empty list. On a legacy
    // deck the key is written as key + 1, so its highest key is 254. The Original's pages start at
    // 1, so it can have at most 255 pages.
    if (hidKey < 0 || hidKey + (legacy ? 1 : 0) > 0xFF || format.firstPage + pageCount - 1 > maxPage)
        return {};

    QList<QByteArray> reports;
    qsizetype offset = 0;
    int page = format.firstPage;
    while (offset < image.size()) {
        const int chunk = int(std::min<qsizetype>(format.maxPayloadBytes, image.size() - offset));
        // Marks the page that carries the end of the image.
        const bool last = offset + chunk >= image.size();
        // Zero-filled, so the unused tail of the last page stays zero.
        QByteArray report(format.reportLengthBytes, '\0');
        putByte(report, 0, imageReportID);
        if (legacy) {
            // Legacy header: the page in one byte at 2, the last flag at 4, key + 1 at 5, and byte
            // 3 left zero.
            putByte(report, 1, 0x01);
            putByte(report, 2, page);
            putByte(report, 4, last ? 1 : 0);
            putByte(report, 5, hidKey + 1);
        } else {
            // Current header: the key at 2, the last flag at 3, then the chunk length and the
            // page, each as two bytes low byte first.
            putByte(report, 1, 0x07);
            putByte(report, 2, hidKey);
            putByte(report, 3, last ? 1 : 0);
            putByte(report, 4, chunk);
            putByte(report, 5, chunk >> 8);
            putByte(report, 6, page);
            putByte(report, 7, page >> 8);
        }
        // The payload always starts right after the header.
        std::copy_n(image.constData() + offset, chunk, report.data() + format.headerLengthBytes);
        reports.append(report);
        offset += chunk;
        ++page;
    }
    return reports;
}

std::optional<QList<bool>> StreamDeckReports::parseKeyStates(const QByteArray &report, StreamDeckModel model)
{
    const StreamDeckModelInfo &info = modelInfo(model);
    const bool legacy = info.layout == StreamDeckReportLayout::legacy;
    // On current decks a report about something other than keys returns none. A report of one byte
    // or less passes on and reads as all released.
    if (!legacy && report.size() > 1 && report.at(1) != currentInputTypeKeys)
        return std::nullopt;
    // Key bytes start at offset 1 on legacy decks and 4 on current ones.
    const int offset = legacy ? 1 : 4;
    QList<bool> states;
    states.reserve(info.keyCount);
    for (int key = 0; key < info.keyCount; ++key) {
        const qsizetype position = offset + hidKeyIndex(model, key);
        // A key past the end of a short report reads as released.
        states.append(position < report.size() && report.at(position) != 0);
    }
    return states;
}

// Only the Original reverses each row. With 5 columns, key 6 (row 1, column 1) maps to 5 + 3 = 8
// and key 0 maps to 4. The mapping is its own inverse, so it serves both writing images and
// reading states. Indexes outside the key range come back unchanged.
int StreamDeckReports::hidKeyIndex(StreamDeckModel model, int keyIndex)
{
    const StreamDeckModelInfo &info = modelInfo(model);
    if (!info.keysRightToLeft || keyIndex < 0 || keyIndex >= info.keyCount)
        return keyIndex;
    const int row = keyIndex / info.columns;
    const int column = keyIndex % info.columns;
    return row * info.columns + (info.columns - 1 - column);
}
