/*
 * Holds what each supported deck model needs on the wire, such as product id, key count, image
 * size and format, report layout and page format, and a separate table of model names. Every
 * lookup is a linear scan of one table. modelInfo falls back to the first entry for a value it
 * does not find, and the name functions return an empty string or none instead.
 */
#include "StreamDeckModel.h"

#include <array>
#include <utility>

namespace {

// Only the Original starts at page 1, and its 7803 payload bytes per page fit the 15,606-byte
// image into exactly two pages.
constexpr StreamDeckImageReportFormat legacyOriginalPages{8191, 16, 7803, 1};
// A 16-byte header plus 1008 payload bytes fills a 1024-byte report.
constexpr StreamDeckImageReportFormat legacyPages{1024, 16, 1008, 0};
// An 8-byte header plus 1016 payload bytes fills a 1024-byte report.
constexpr StreamDeckImageReportFormat currentPages{1024, 8, 1016, 0};

// In declaration order. The Original's two pages each carry half of its 15,606-byte BMP.
const std::array<std::pair<StreamDeckModel, StreamDeckModelInfo>, 6> models{{
    {StreamDeckModel::original,
     {0x0060, 15, 72.0, 5, StreamDeckReportLayout::legacy, StreamDeckImageFormat::bmp,
      StreamDeckImageTransform::mirrorX, legacyOriginalPages, 3780, true}},
    {StreamDeckModel::mini,
     {0x0063, 6, 80.0, 3, StreamDeckReportLayout::legacy, StreamDeckImageFormat::bmp,
      StreamDeckImageTransform::transposeFlipY, legacyPages, 2835, false}},
    {StreamDeckModel::xl,
     {0x006C, 32, 96.0, 8, StreamDeckReportLayout::current, StreamDeckImageFormat::jpeg,
      StreamDeckImageTransform::rotate180, currentPages, 0, false}},
    {StreamDeckModel::mk2,
     {0x0080, 15, 72.0, 5, StreamDeckReportLayout::current, StreamDeckImageFormat::jpeg,
      StreamDeckImageTransform::rotate180, currentPages, 0, false}},
    {StreamDeckModel::miniMk2,
     {0x0090, 6, 80.0, 3, StreamDeckReportLayout::legacy, StreamDeckImageFormat::bmp,
      StreamDeckImageTransform::transposeFlipY, legacyPages, 2835, false}},
    {StreamDeckModel::plus,
     {0x0084, 8, 120.0, 4, StreamDeckReportLayout::current, StreamDeckImageFormat::jpeg,
      StreamDeckImageTransform::none, currentPages, 0, false}},
}};

// Its order is also the order allCases returns.
constexpr std::array<std::pair<StreamDeckModel, const char *>, 6> modelTexts{{
    {StreamDeckModel::original, "Original"},
    {StreamDeckModel::mini, "Mini"},
    {StreamDeckModel::xl, "XL"},
    {StreamDeckModel::mk2, "Mk.2"},
    {StreamDeckModel::miniMk2, "Mini Mk.2"},
    {StreamDeckModel::plus, "Plus"},
}};

} // namespace

QString toString(StreamDeckModel value)
{
    // A model with no entry yields an empty string.
    for (const auto &[model, text] : modelTexts) {
        if (model == value)
            return QString::fromLatin1(text);
    }
    return {};
}

template <> std::optional<StreamDeckModel> fromString<StreamDeckModel>(const QString &text)
{
    for (const auto &[model, modelText] : modelTexts) {
        // The match is exact and case-sensitive, so "mini" gives none.
        if (text == QLatin1String(modelText))
            return model;
    }
    return std::nullopt;
}

template <> QList<StreamDeckModel> allCases<StreamDeckModel>()
{
    QList<StreamDeckModel> cases;
    for (const auto &entry : modelTexts)
        cases.append(entry.first);
    return cases;
}

const StreamDeckModelInfo &modelInfo(StreamDeckModel model)
{
    for (const auto &entry : models) {
        if (entry.first == model)
            return entry.second;
    }
    // Falls back to the Original's entry.
    return models.front().second;
}

std::optional<StreamDeckModel> streamDeckModelFromProductID(int productID)
{
    // The first model with a matching product id wins.
    for (const auto &[model, info] : models) {
        if (info.productID == productID)
            return model;
    }
    return std::nullopt;
}
