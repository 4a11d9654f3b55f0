// Draws a Stream Deck key face and encodes it as the model's panel needs it.
#pragma once

#include "StreamDeckAction.h"
#include "StreamDeckModel.h"

#include <QByteArray>
#include <QImage>

class StreamDeckKeyFace {
public:
    // The fill of an active key: the cue on air, or GO while a cue is current.
    static QColor activeColor() { return QColor::fromRgbF(0.9f, 0.1f, 0.1f); }
    static QColor unboundColor() { return QColor::fromRgbF(0.15f, 0.15f, 0.15f); }
    static constexpr int jpegQuality = 80;

    // The upright face, side by side pixels: the fill, and the label centred in white bold type of side/4.5
    // points at 72 dots per inch (a point is a pixel).
    static QImage draw(const StreamDeckAction &action, bool isActive, double side);

    // The upright face turned the way the model's panel is mounted.
    static QImage deviceOrientation(const QImage &face, StreamDeckModel model);

    // The image bytes the model takes: a 24-bit BMP (Original, Mini, Mini Mk.2) or a JPEG; empty when the
    // face cannot be encoded.
    static QByteArray encode(const QImage &face, StreamDeckModel model);

private:
    static QByteArray encodeBmp(const QImage &face, const StreamDeckModelInfo &info);
};
