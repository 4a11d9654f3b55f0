// The Stream Deck models the program drives, and what each one needs on the wire.
#pragma once

#include "model/Enums.h"

#include <QString>
#include <optional>

// Stored and shown by its text ("Original", "Mini", "XL", "Mk.2", "Mini Mk.2", "Plus").
enum class StreamDeckModel { original, mini, xl, mk2, miniMk2, plus };

QString toString(StreamDeckModel value);
template <> std::optional<StreamDeckModel> fromString<StreamDeckModel>(const QString &text);
template <> QList<StreamDeckModel> allCases<StreamDeckModel>();

// The two families of firmware. The first decks (Original, Mini and Mini Mk.2) take BMP images with a
// 16-byte header and the 17-byte feature reports of report id 5; the later ones take JPEG images with an
// 8-byte header and 32-byte feature reports of report id 3.
enum class StreamDeckReportLayout { legacy, current };

enum class StreamDeckImageFormat { bmp, jpeg };

// How an upright key face is laid out in the image the deck expects, as the panel is mounted in each model.
enum class StreamDeckImageTransform {
    none,
    // Mirrored left to right (Original, whose BMP rows also run bottom-up: it shows upright).
    mirrorX,
    // Turned by 180 degrees (Mk.2, XL).
    rotate180,
    // Rows and columns swapped, then mirrored top to bottom (Mini, Mini Mk.2).
    transposeFlipY,
};

// Output report 2, which carries one key image cut into pages.
struct StreamDeckImageReportFormat {
    int reportLengthBytes = 0;
    int headerLengthBytes = 0;
    int maxPayloadBytes = 0;
    // The page number written in the first report of an image.
    int firstPage = 0;
};

struct StreamDeckModelInfo {
    int productID = 0;
    int keyCount = 0;
    // Width and height of a square key image, in pixels.
    double keyImageSize = 0;
    // Read only by the settings card, to lay the keys out as on the deck.
    int columns = 0;
    StreamDeckReportLayout layout = StreamDeckReportLayout::current;
    StreamDeckImageFormat imageFormat = StreamDeckImageFormat::jpeg;
    StreamDeckImageTransform imageTransform = StreamDeckImageTransform::none;
    StreamDeckImageReportFormat imageReport;
    // Pixels per metre written into a BMP header (the values the decks' own software writes).
    int bmpPixelsPerMetre = 0;
    // The Original reports and addresses the keys of each row from right to left.
    bool keysRightToLeft = false;
};

constexpr int streamDeckVendorID = 0x0FD9;

const StreamDeckModelInfo &modelInfo(StreamDeckModel model);
// The model whose USB product id this is, or none.
std::optional<StreamDeckModel> streamDeckModelFromProductID(int productID);
inline int keyCount(StreamDeckModel model)
{
    return modelInfo(model).keyCount;
}
inline double keyImageSize(StreamDeckModel model)
{
    return modelInfo(model).keyImageSize;
}
inline int columns(StreamDeckModel model)
{
    return modelInfo(model).columns;
}
