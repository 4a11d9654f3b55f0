// What the local output tests need around real playback: generated clips, screen grabs and colour checks.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The colours the test clips are made of, as a grab shows them; white is the bare root of a test screen.
enum class Shade { black, white, red, green, blue, other };

const char *shadeName(Shade shade);

// The average colour of a region of an image, classified.
Shade shadeOf(const QImage &image, const QRect &region);

// What the screen shows now.
QImage grabScreen(QScreen *screen);
// The middle of the screen, as its average colour and classified.
QColor centreColour(QScreen *screen);
Shade centreShade(QScreen *screen);
// Waits (running the event loop) until the middle of the screen shows the shade; false at the time limit.
::testing::AssertionResult waitForCentre(QScreen *screen, Shade shade, int timeoutMs = 20000);

// A grab of a numbered clip (TestClips::numbered) over the whole screen: the shade of the clip's lower half
// (black for a black screen) and the frame's number, -1 where the bars cannot be read (no clip shown, or a
// grab taken while the view was drawing).
struct NumberedFrame {
    Shade shade = Shade::other;
    int number = -1;
};
NumberedFrame readNumberedFrame(const QImage &image);

// Clips made with ffmpeg once per test program, in a folder of their own.
class TestClips {
public:
    // 320x240 (or the size given) at 25 fps with a 440 Hz tone: 3 s red with a green band over its top tenth,
    // then 1.5 s blue. The red part is long enough that a loaded machine still shows it before the blue.
    static QString redThenBlue(const QSize &size = QSize(320, 240));
    // 320x180 (the test screens' shape) at 25 fps with a 440 Hz tone, 2 s: the lower half in the colour (a
    // name such as "red"), the upper half eight bars with the frame's number (bar i is bit i, white for 1,
    // green for 0).
    static QString numbered(const QString &colour);
    // Bytes that are no media file at all, under a media file's name.
    static QString unplayable();
    // A silent clip of one colour (an ffmpeg colour name) at the size, 2 s at 25 fps, encoded by libx264 with
    // the given ffmpeg options (pixel format, colour matrix and range, and their tags).
    static QString oneColour(const QString &name, const QString &colour, const QSize &size,
                             const QStringList &encoding);
    // The colour that ffmpeg itself decodes the first picture of a clip to.
    static QColor decodedColour(const QString &path);
    static QString folder();

private:
    static QTemporaryDir &dir();
};
