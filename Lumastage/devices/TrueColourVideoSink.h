// The local output's frames on their way from the player to the view, in the colours their file meant.
//
// Qt 6.4 turns YUV frames into RGB with a matrix per colour space, and some of those matrices are wrong: for
// BT.709 the green row takes the blue and red differences the wrong way round (pure red shows orange), and
// the full-range BT.601 and BT.709 matrices are off as well. It also reads a frame without a colour space as
// BT.709 once it is over 576 lines high, where the decoder (FFmpeg, whose files these mostly are) reads it as
// BT.601. Frames that Qt would get wrong are converted here to RGB with the right matrix; the rest (BT.601
// and BT.2020 in video range, untagged frames up to 576 lines, RGB) go to the view as they are.
#pragma once

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <optional>

class QTimer;
class QVideoSink;

class TrueColourVideoSink : public QObject {
    Q_OBJECT
public:
    explicit TrueColourVideoSink(QObject *parent = nullptr);

    // What the player draws into; its frames arrive on the player's own thread and are converted there. An
    // empty frame is not passed on: the target keeps the last picture.
    QVideoSink *input() const { return m_input; }
    // The view's sink that the frames go to; nullptr drops them unconverted. Once this returns, no frame goes
    // to the earlier sink any more, so its view may go. Any thread.
    void setTarget(QVideoSink *target);
    // From now on frames are dropped until the player's next file starts (startNextFile); that file's frames
    // go to target. Once this returns, no frame goes to the earlier sink any more. Any thread. The player
    // lets go of a file on a thread of its own, after the view has been cleared for the next file: its last
    // frames must not reach the fresh view.
    void setTargetForNextFile(QVideoSink *target);
    // The player has let go of the earlier file and starts the next one: the target set for it takes the
    // frames from here on, and a frame that an earlier hold still keeps is dropped with the hold. Any thread.
    void startNextFile();
    // The next frame that comes within forMs from now goes on to the target only then (a frame that comes
    // later goes on at once). This object's thread. A player whose clock starts on a picture that it sent
    // while paused sends the next one at once, where the first should stand for its own time.
    void holdNextFrameFor(int forMs);

    // Whether Qt's own conversion shows frames of this format in their true colours.
    static bool qtShowsTrueColours(const QVideoFrameFormat &format);
    // The build of the pixel loop that converts: the fastest one the processor runs, or a given one.
    enum class PixelLoop { fastest, baseline, avx2 };
    // The frame as Qt should draw it: the frame itself where Qt's conversion is right (or the frame is of a
    // layout not read here, or its planes hold no sample), otherwise an RGB copy converted with the frame's
    // own matrix and range. Nothing outside the planes' mapped bytes is read. A loop that the processor
    // cannot run leaves the frame as it is.
    static QVideoFrame withTrueColours(const QVideoFrame &frame, PixelLoop loop = PixelLoop::fastest);
    // Whether the processor runs that build of the loop.
    static bool runs(PixelLoop loop);

private:
    // Passes the held frame on, if one still waits.
    void passHeldFrame();
    // With the lock held: the frame goes to the target on this object's (the GUI) thread, where the view
    // takes it. Frames are not queued for it: a GUI thread that was held up gets the newest frame once it
    // goes on, not every frame that came meanwhile (at 1080p, 8 MB each).
    void handOver(const QVideoFrame &frame);
    void deliverLatest();

    QVideoSink *m_input = nullptr;
    // Held while a frame is handed to the target, so that setTarget waits for a frame in flight to the view
    // it is about to delete.
    QMutex m_targetMutex;
    QVideoSink *m_target = nullptr;
    // The target of the player's next file, set while frames are dropped until it starts.
    std::optional<QVideoSink *> m_nextFileTarget;
    // Under the same lock: until when the next frame is held, and the frame held meanwhile.
    std::optional<QDeadlineTimer> m_holdUntil;
    QVideoFrame m_held;
    QTimer *m_holdEnd = nullptr;
    // Under the same lock: the newest frame for the target, and whether its delivery is on its way.
    QVideoFrame m_latest;
    bool m_deliveryPending = false;
};
