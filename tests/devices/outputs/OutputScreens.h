// What the local output tests need around real playback: generated clips, screen grabs and colour checks.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

class QVideoSink;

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
// Grabs the screen as fast as it can (running the event loop between grabs) until done holds for a grab, for
// 20 s at most; every grab is kept in seen. False when done never held.
bool watchScreenUntil(QScreen *screen, QList<NumberedFrame> &seen,
                      const std::function<bool(const NumberedFrame &)> &done);

// Seconds on the monotonic clock that both the player's threads and the sound recording are timed by.
double monotonicSeconds();

// Every frame that reaches a view's sink from its construction on, with the time it came, as the player's
// thread hands it over. Disconnects when it goes.
class ViewFrames {
public:
    struct Arrival {
        QVideoFrame frame;
        double at = 0;
        // The frame's own time in ms; -1 for an empty frame.
        qint64 ms() const { return frame.isValid() ? frame.startTime() / 1000 : -1; }
    };
    explicit ViewFrames(QVideoSink *sink);
    QList<Arrival> arrivals() const;
    qsizetype count() const;

private:
    mutable QMutex m_mutex;
    QList<Arrival> m_arrivals;
    QObject m_connection;
};

// The shade of a frame's lower half (the colour of a numbered clip, TestClips::numbered).
Shade lowerShade(const QVideoFrame &frame);

// Records a sound server sink's monitor (mono, 48 kHz) with parec from construction to destruction, each
// sample on the monotonic clock: parec delivers late, never early, so the earliest arrival against the
// sample count is the best estimate of when the recording began.
class MonitorRecording {
public:
    static constexpr int sampleRate = 48000;
    explicit MonitorRecording(const QString &sink);
    ~MonitorRecording();
    // True once the recording has samples.
    bool started() const;
    // The samples from the time on, as values from -1 to 1.
    std::vector<float> samplesFrom(double start) const;

private:
    FILE *m_pipe = nullptr;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    std::vector<qint16> m_samples;
    double m_origin = 1e300;
};

// Clips made with ffmpeg, each once per build: every test runs in a program of its own, so each clip is kept
// under the name of its recipe in the build folder, for every later test and run that asks for it.
class TestClips {
public:
    // 320x240 (or the size given) at 25 fps with a 440 Hz tone: 3 s red with a green band over its top tenth,
    // then 1.5 s blue. The red part is long enough that a loaded machine still shows it before the blue.
    static QString redThenBlue(const QSize &size = QSize(320, 240));
    // 320x180 (the test screens' shape) at 25 fps (or the rate given) with a 440 Hz tone, 2 s: the lower half
    // in the colour (a name such as "red"), the upper half eight bars with the frame's number (bar i is bit
    // i, white for 1, green for 0).
    static QString numbered(const QString &colour, int fps = 25);
    // Red (the size given) at 25 fps, 3 s, with a 1 kHz beep of two frames at frames 0, 10, 20, ... (one
    // every 0.4 s) and silence between, 48 kHz stereo.
    static QString beeping(const QSize &size);
    static constexpr int beepEveryFrames = 10;
    static constexpr int beepFrames = 2;
    static constexpr int beepCount = 7;
    // Bytes that are no media file at all, under a media file's name.
    static QString unplayable();
    // A silent clip of one colour (an ffmpeg colour name) at the size, 2 s at 25 fps, encoded by libx264 with
    // the given ffmpeg options (pixel format, colour matrix and range, and their tags).
    static QString oneColour(const QString &name, const QString &colour, const QSize &size,
                             const QStringList &encoding);
    // The colour that ffmpeg itself decodes the first picture of a clip to.
    static QColor decodedColour(const QString &path);
    // A folder of this test program's own, for files that a test writes.
    static QString folder();

private:
    static QTemporaryDir &dir();
    // The clip of that name that ffmpeg makes with these arguments (the output file follows them), made if
    // it is not there yet.
    static QString made(const QString &fileName, const QStringList &arguments);
};
