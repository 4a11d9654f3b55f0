// Key faces: size, fill, label, and the image each model's panel takes, read back as a deck would get it.
#include "remote/StreamDeckKeyFace.h"
#include "StreamDeckTestKit.h"

#include <gtest/gtest.h>

namespace {

int channelDistance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

bool hasWhitePixels(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (channelDistance(image.pixel(x, y), qRgb(255, 255, 255)) < 40)
                return true;
        }
    }
    return false;
}

// Where pixel (x, y) of the upright face shows up in the image as a standard decoder reads it: BMP rows run
// bottom-up, so the Original's mirrored rows read as the face turned by 180 degrees.
QPoint decodedPosition(StreamDeckModel model, int x, int y, int side)
{
    switch (model) {
    case StreamDeckModel::original:
    case StreamDeckModel::mk2:
    case StreamDeckModel::xl:
        return {side - 1 - x, side - 1 - y};
    case StreamDeckModel::mini:
    case StreamDeckModel::miniMk2:
        return {y, x};
    case StreamDeckModel::plus:
        return {x, y};
    }
    return {x, y};
}

} // namespace

TEST(StreamDeckKeyFaceTest, FacesAreFilledByStateAndCarryTheirLabel)
{
    const struct {
        StreamDeckAction action;
        bool active;
        QColor fill;
        bool labelled;
    } cases[] = {
        {StreamDeckAction::go(), false, QColor(0, 160, 0), true},
        {StreamDeckAction::go(), true, QColor(230, 26, 26), true},
        {StreamDeckAction::selectCue(2), true, QColor(230, 26, 26), true},
        {StreamDeckAction::stopMediaItem(0, 0), false, QColor(160, 90, 0), true},
        {StreamDeckAction::none(), false, QColor(38, 38, 38), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action.label().toStdString());
        const QImage face = StreamDeckKeyFace::draw(c.action, c.active, 72);
        ASSERT_EQ(face.size(), QSize(72, 72));
        EXPECT_LE(channelDistance(face.pixel(1, 1), c.fill.rgb()), 1);
        EXPECT_EQ(hasWhitePixels(face), c.labelled);
    }
}

TEST(StreamDeckKeyFaceTest, EncodedFacesDecodeUprightOnTheirPanelInSizeAndColour)
{
    for (StreamDeckModel model : allCases<StreamDeckModel>()) {
        SCOPED_TRACE(toString(model).toStdString());
        const int side = int(keyImageSize(model));
        const QImage face = gradientFace(side);
        const QByteArray encoded = StreamDeckKeyFace::encode(face, model);
        const bool bmp = modelInfo(model).imageFormat == StreamDeckImageFormat::bmp;
        EXPECT_EQ(encoded.left(2), bmp ? QByteArray("BM") : QByteArray("\xFF\xD8"));
        const QImage decoded = QImage::fromData(encoded);
        ASSERT_EQ(decoded.size(), QSize(side, side));
        // JPEG is lossy: allow a few steps per channel on a smooth gradient.
        const int tolerance = bmp ? 0 : 12;
        for (const QPoint &p :
             {QPoint(4, 4), QPoint(side - 5, 4), QPoint(4, side - 5), QPoint(side / 2, side / 3)}) {
            const QPoint at = decodedPosition(model, p.x(), p.y(), side);
            EXPECT_LE(channelDistance(decoded.pixel(at), face.pixel(p)), tolerance) << p.x() << "," << p.y();
        }
    }
}

TEST(StreamDeckKeyFaceTest, LabelTypeGrowsWithTheKey)
{
    // The label is set at a quarter-and-a-bit of the key: its ink is taller on a 120-pixel Plus key than on
    // a 72-pixel one, in proportion.
    auto inkHeight = [](const QImage &face) {
        int top = face.height(), bottom = -1;
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x) {
                if (channelDistance(face.pixel(x, y), qRgb(255, 255, 255)) < 80) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return bottom - top + 1;
    };
    const int small = inkHeight(StreamDeckKeyFace::draw(StreamDeckAction::stop(), false, 72));
    const int large = inkHeight(StreamDeckKeyFace::draw(StreamDeckAction::stop(), false, 120));
    // Capital letters of 16-point type stand about 11 to 12 pixels tall.
    EXPECT_GE(small, 9);
    EXPECT_LE(small, 14);
    EXPECT_NEAR(double(large) / small, 120.0 / 72.0, 0.25);
}
