// The reports go out byte for byte as the decks take them: checked against reference files made with an
// open-source Stream Deck library, and against hand-made vectors.
#include "remote/StreamDeckReports.h"
#include "StreamDeckTestKit.h"
#include "remote/StreamDeckKeyFace.h"

#include <gtest/gtest.h>

namespace {

// Concatenates the reports in order, so that the whole stream of one image can be compared with a
// single reference file.
QByteArray join(const QList<QByteArray> &reports)
{
    QByteArray all;
    for (const QByteArray &report : reports)
        all += report;
    return all;
}

// The JPEG models' reference files hold the turned RGBA pixels where a JPEG would be.
QByteArray rgbaPixels(const QImage &image)
{
    // Each RGBA8888 row is exactly width × 4 bytes with no padding, so width × height × 4 bytes
    // starting at constBits covers the whole converted image. QByteArray copies those bytes before
    // the temporary image is destroyed.
    return QByteArray(
        reinterpret_cast<const char *>(image.convertToFormat(QImage::Format_RGBA8888).constBits()),
        image.width() * image.height() * 4);
}

// Each int is cut to a char, so values 0 to 255 give exactly those bytes.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// Mini and Mini Mk.2 both point at the same reference file, so the two models must produce
// identical key 4 reports.
struct ImageCase {
    StreamDeckModel model;
    int key;
    const char *vector;
};

} // namespace

// BMP models are compared on the encoded image. The other models are compared on the turned RGBA
// pixels, because those are what their reference files hold in place of a JPEG.
TEST(StreamDeckReportsTest, KeyImageReportsMatchTheReferenceForEveryModel)
{
    const ImageCase cases[] = {
        {StreamDeckModel::original, 3, "original-key3.bin"}, {StreamDeckModel::mini, 4, "mini-key4.bin"},
        {StreamDeckModel::miniMk2, 4, "mini-key4.bin"},      {StreamDeckModel::xl, 3, "xl-key3.bin"},
        {StreamDeckModel::mk2, 3, "mk2-key3.bin"},           {StreamDeckModel::plus, 5, "plus-key5.bin"},
    };
    for (const ImageCase &c : cases) {
        SCOPED_TRACE(toString(c.model).toStdString());
        const QByteArray expected = referenceVector(QString::fromLatin1(c.vector));
        // An unreadable or missing reference file ends the test here, rather than only showing up
        // as a byte mismatch further down.
        ASSERT_FALSE(expected.isEmpty());
        const StreamDeckModelInfo &info = modelInfo(c.model);
        const QImage face = gradientFace(int(info.keyImageSize));
        const QByteArray image = info.imageFormat == StreamDeckImageFormat::bmp
                                     ? StreamDeckKeyFace::encode(face, c.model)
                                     : rgbaPixels(StreamDeckKeyFace::deviceOrientation(face, c.model));
        const QList<QByteArray> reports = StreamDeckReports::keyImageReports(c.model, c.key, image);
        for (const QByteArray &report : reports)
            EXPECT_EQ(report.size(), info.imageReport.reportLengthBytes);
        EXPECT_EQ(join(reports), expected);
    }
}

// Header: report 0x02, command 0x07, key, last-page flag, payload length (little-endian, bytes
// 4-5), page index (little-endian, bytes 6-7). For example, 0x03F8 = 1016 = 1024 − 8 header bytes.
TEST(StreamDeckReportsTest, CurrentLayoutHeadersCountPagesAndLengths)
{
    const QByteArray jpeg(2500, 'j');
    const QList<QByteArray> reports = StreamDeckReports::keyImageReports(StreamDeckModel::xl, 3, jpeg);
    // 2500 bytes split as 1016 + 1016 + 468, so three pages, with the last flag set only on the
    // third.
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].left(8), bytes({0x02, 0x07, 0x03, 0x00, 0xF8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(reports[1].left(8), bytes({0x02, 0x07, 0x03, 0x00, 0xF8, 0x03, 0x01, 0x00}));
    EXPECT_EQ(reports[2].left(8), bytes({0x02, 0x07, 0x03, 0x01, 0xD4, 0x01, 0x02, 0x00}));
    // 468 is 0x01D4, written D4 01. The last payload is the image's final 468 bytes, and the
    // report is zero-padded up to 1024.
    EXPECT_EQ(reports[2].mid(8, 468), jpeg.right(468));
    EXPECT_EQ(reports[2].mid(8 + 468), QByteArray(1024 - 8 - 468, '\0'));

    // An image of whole pages ends on a full page that carries the last flag; no empty page follows.
    const QList<QByteArray> whole =
        StreamDeckReports::keyImageReports(StreamDeckModel::mk2, 0, QByteArray(2032, 'j'));
    // 2032 is exactly 2 × 1016, so two full pages, and the second carries both the last flag and
    // the full length 0x3F8.
    ASSERT_EQ(whole.size(), 2);
    EXPECT_EQ(whole[1].left(8), bytes({0x02, 0x07, 0x00, 0x01, 0xF8, 0x03, 0x01, 0x00}));

    // An empty image yields no reports at all, not a single empty page.
    EXPECT_TRUE(StreamDeckReports::keyImageReports(StreamDeckModel::plus, 0, {}).isEmpty());
}

TEST(StreamDeckReportsTest, OriginalAddressesKeysFromTheRightOfEachRow)
{
    // Key 0 is the top-left key, which the Original numbers 5 (its fifth from the right).
    const QByteArray bmp = StreamDeckKeyFace::encode(gradientFace(72), StreamDeckModel::original);
    // The Original's encoded image takes exactly two pages.
    ASSERT_EQ(bmp.size(), 15606);
    const struct {
        int key;
        int headerKey;
    } cases[] = {{0, 5}, {4, 1}, {7, 8}, {10, 15}, {14, 11}};
    for (const auto &c : cases) {
        const QList<QByteArray> reports =
            StreamDeckReports::keyImageReports(StreamDeckModel::original, c.key, bmp);
        ASSERT_EQ(reports.size(), 2);
        // Page numbers start at 1 in byte 2, and byte 4 is the last-page flag: 0 on the first
        // page, 1 on the second.
        EXPECT_EQ(reports[0].left(6), bytes({0x02, 0x01, 0x01, 0x00, 0x00, c.headerKey})) << c.key;
        EXPECT_EQ(reports[1].left(6), bytes({0x02, 0x01, 0x02, 0x00, 0x01, c.headerKey})) << c.key;
    }
}

TEST(StreamDeckReportsTest, BrightnessReportsMatchTheReferenceAndClampAt100)
{
    const struct {
        StreamDeckModel model;
        const char *vector;
    } cases[] = {{StreamDeckModel::original, "original-brightness37.bin"},
                 {StreamDeckModel::mini, "mini-brightness37.bin"},
                 {StreamDeckModel::miniMk2, "mini-brightness37.bin"},
                 {StreamDeckModel::xl, "xl-brightness37.bin"},
                 {StreamDeckModel::mk2, "mk2-brightness37.bin"},
                 {StreamDeckModel::plus, "plus-brightness37.bin"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.model).toStdString());
        // 37 is used because it is not a round value, so the scaling must match the references
        // exactly.
        EXPECT_EQ(StreamDeckReports::brightnessReport(c.model, 37),
                  referenceVector(QString::fromLatin1(c.vector)));
    }
    QByteArray mini(17, '\0');
    // The Mini report is 17 bytes, with the percentage in byte 5 (0x64 = 100).
    mini.replace(0, 6, bytes({0x05, 0x55, 0xAA, 0xD1, 0x01, 0x64}));
    EXPECT_EQ(StreamDeckReports::brightnessReport(StreamDeckModel::mini, 100), mini);
    QByteArray plus(32, '\0');
    plus.replace(0, 3, bytes({0x03, 0x08, 0x64}));
    // 150 is clamped, so the Plus report carries 0x64 = 100, not 150.
    EXPECT_EQ(StreamDeckReports::brightnessReport(StreamDeckModel::plus, 150), plus);
}

TEST(StreamDeckReportsTest, KeyStatesComeFromTheModelsKeyBytes)
{
    using States = QList<bool>;
    // Builds count released keys and sets only the listed indexes to pressed.
    auto pressed = [](int count, std::initializer_list<int> keys) {
        States states(count, false);
        for (int key : keys)
            states[key] = true;
        return states;
    };

    // A short Mk.2 report: keys 0 to 5 from bytes 4 to 9, the rest released.
    EXPECT_EQ(StreamDeckReports::parseKeyStates(bytes({0x01, 0x00, 0x0F, 0x00, 0, 1, 0, 0, 0, 1}),
                                                StreamDeckModel::mk2),
              pressed(15, {1, 5}));
    // A Mini reports its keys from byte 1.
    EXPECT_EQ(StreamDeckReports::parseKeyStates(bytes({0x01, 0, 1, 0, 0, 0, 0}), StreamDeckModel::mini),
              pressed(6, {1}));
    // The Original reports each row from the right: byte 1 is the top-right key (4), byte 6 key 9.
    EXPECT_EQ(StreamDeckReports::parseKeyStates(bytes({0x01, 1, 0, 0, 0, 0, 1}), StreamDeckModel::original),
              pressed(15, {4, 9}));
    // The Plus also reports its dials (type 3) and touch strip (type 2) in the same bytes: no key states.
    EXPECT_EQ(StreamDeckReports::parseKeyStates(bytes({0x01, 0x03, 0x05, 0x00, 0x00, 1, 0, 0}),
                                                StreamDeckModel::plus),
              std::nullopt);
    // A touch-strip report gives nullopt rather than an all-released list, so it cannot be read as
    // every key being let go.
    EXPECT_EQ(StreamDeckReports::parseKeyStates(bytes({0x01, 0x02, 0x0E, 0x00, 0x01, 0, 1, 0}),
                                                StreamDeckModel::plus),
              std::nullopt);
    // A type 0 Plus report carries keys from byte 4 on, so byte 7 is key 3.
    EXPECT_EQ(
        StreamDeckReports::parseKeyStates(bytes({0x01, 0x00, 0x08, 0x00, 0, 0, 0, 1}), StreamDeckModel::plus),
        pressed(8, {3}));
}

TEST(StreamDeckReportsTest, ModelsAreKnownByProductIdAndStoredText)
{
    const struct {
        int productID;
        StreamDeckModel model;
        const char *text;
        int keys;
        double side;
    } cases[] = {{0x0060, StreamDeckModel::original, "Original", 15, 72},
                 {0x0063, StreamDeckModel::mini, "Mini", 6, 80},
                 {0x006C, StreamDeckModel::xl, "XL", 32, 96},
                 {0x0080, StreamDeckModel::mk2, "Mk.2", 15, 72},
                 {0x0090, StreamDeckModel::miniMk2, "Mini Mk.2", 6, 80},
                 {0x0084, StreamDeckModel::plus, "Plus", 8, 120}};
    // Each model must round-trip through its stored text and give the key count and key image side
    // listed in the table.
    for (const auto &c : cases) {
        EXPECT_EQ(streamDeckModelFromProductID(c.productID), c.model);
        EXPECT_EQ(toString(c.model), QLatin1String(c.text));
        EXPECT_EQ(fromString<StreamDeckModel>(QLatin1String(c.text)), c.model);
        EXPECT_EQ(keyCount(c.model), c.keys);
        EXPECT_EQ(keyImageSize(c.model), c.side);
    }
    // Elgato's 0x0061 is not a known deck, so no model is returned.
    EXPECT_EQ(streamDeckModelFromProductID(0x0061), std::nullopt);
}
