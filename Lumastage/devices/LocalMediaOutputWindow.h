// One local output's player window: a frameless black window over a whole screen that plays local files.
#pragma once

#include "model/Enums.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>

class QAudioDevice;
class QAudioOutput;
class QAudioSink;
class QMediaDevices;
class QMediaPlayer;
class QScreen;
class QTimer;
class QVideoWidget;
class QWidget;
class TrueColourVideoSink;

// GUI thread only; needs a QApplication to build its window. The window is never activated or raised: the
// operator's own windows stay in front of it.
class LocalMediaOutputWindow : public QObject {
    Q_OBJECT
public:
    explicit LocalMediaOutputWindow(const QUuid &deviceID, QObject *parent = nullptr);
    ~LocalMediaOutputWindow() override;

    virtual void createWindow(QScreen *screen);
    // Opens the sound output that the files will play on (empty: the system's default output, followed when
    // it changes) and keeps it open with silence while the window exists.
    void setAudioOutputDevice(const QString &audioOutputDeviceID);
    // An empty audioOutputDeviceID plays on the system's default output.
    virtual void play(const QUrl &url, bool loop, ScalingMode scaling, const QString &audioOutputDeviceID);
    // Back to black: the player keeps no file.
    virtual void stop();
    virtual void close();
    virtual void removeObservers();
    // Holds the current picture: paused, with no observer left to restart or report the file.
    void freeze();

    const QUuid &deviceID() const { return m_deviceID; }
    QWidget *window() const { return m_window.get(); }
    QVideoWidget *playerView() const { return m_playerView; }
    QMediaPlayer *player() const { return m_player; }
    QAudioOutput *audioOutput() const { return m_audioOutput; }
    // The output that the stream of silence holds open; empty without a window or any sound output.
    const QByteArray &silenceDevice() const { return m_silenceDeviceID; }
    bool isPlaying() const { return m_isPlaying; }
    const std::optional<QString> &currentMediaPath() const { return m_currentMediaPath; }
    bool hasLoopObserver() const { return static_cast<bool>(m_loopObserver); }
    bool hasEndObserver() const { return static_cast<bool>(m_endObserver); }
    // True from the window's creation until the warm-up clip has run to its end, a file's clock has started
    // or the window has closed.
    bool isWarmingUp() const { return m_warmUp != nullptr; }

signals:
    // The player gave up on the file that play was given; reason is the player's own description.
    void playbackFailed(const QString &path, const QString &reason);
    // The window that createWindow made is on its screen: exposed, and painted black. Until then a window
    // that it replaces must stay, or the screen shows the desktop. Once per createWindow.
    void coversScreen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How long a file waits for its first picture, and for the window to be shown, before it runs as it can.
    static constexpr int firstPictureBoundMs = 1000;

    void ensurePlayer();
    // The media backend sets itself up at the first file a program plays (its decoders, its buffers for
    // pictures of that size, the path of the sound), which held that file's first picture back by 300 ms and
    // more while its sound ran. A player of the window's plays a short black, silent clip muted, on the
    // window's sound output and view, as soon as the window is made, so that the first GO finds all of that
    // done.
    void startWarmUp();
    // From a GO, stop, freeze or close on, nothing of the clip reaches the view any more, and a clip still
    // playing is paused.
    void pauseWarmUp();
    void endWarmUp();
    // Starts the file that the player was just given: a file with a picture from that picture on, one
    // without on a black view.
    void startFile();
    // Starts the clock of the play with that count once the window is on the screen.
    void startClockOnceShown(quint64 playCount, int shownForMs, int waitedMs);
    // Starts the player's clock, if the file of the play with that count still waits for it, with the
    // picture after the first held until the first has stood for shownForMs.
    void startClock(quint64 playCount, int shownForMs);
    // Puts a new, black view in place of the one that drew the earlier files.
    void clearView();
    // The player lets go of its file, with no observer left.
    void releaseFile();
    // The output that the chosen identifier names now; the default output when it is empty or unknown (logged
    // when report is set). A null device when there is no output at all.
    QAudioDevice chosenAudioOutput(bool report) const;
    // Points the player and the silence at the chosen output.
    void routeAudio(bool report);
    void openSilence(const QAudioDevice &device);
    // The sound server has gone: the players play on without sound until it is back.
    void soundServerLost();
    void closeSilence();
    void handleEnd(const QUrl &url, bool loop);
    void handleFailure(const QString &reason);

    QUuid m_deviceID;
    // Top-level widgets have no QObject parent; this object owns the window and, through it, the view.
    std::unique_ptr<QWidget> m_window;
    QVideoWidget *m_playerView = nullptr;
    // Children of this object, made at the first play and reused for every later file.
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audioOutput = nullptr;
    // Between the player and the view: Qt's own conversion shows some files' colours wrong.
    TrueColourVideoSink *m_colours = nullptr;
    // The output chosen for this window's sound; empty follows the system's default output.
    QString m_audioOutputDeviceID;
    // Tells when outputs come and go or the system's default output changes.
    QMediaDevices *m_mediaDevices = nullptr;
    QTimer *m_outputWatch = nullptr;
    // A sound output that had no stream for a while takes long to take a new one (sound servers suspend idle
    // outputs), and the player holds the picture back until its sound runs: a file started on it stutters
    // and its sound comes late. A stream of silence on the output, from the window's creation to its close,
    // keeps the output running, so every start is a start on a running output. Owned by the window until
    // closed, then handed to the event loop for deletion (see closeSilence).
    QAudioSink *m_silence = nullptr;
    QByteArray m_silenceDeviceID;
    // Set when the silence's stream was lost with the sound server, until a silence opens again. A player
    // given sound meanwhile would write to a stream that Qt 6.4 could not open (a crash): none is given.
    bool m_soundServerLost = false;
    // A file that played or started while the sound server was away goes on without sound to its end: Qt
    // 6.4's player, given sound again in the middle of a file, stops its picture. The next file has sound.
    bool m_fileLostItsSound = false;
    // Restarts a looping file at its end; present until the next play, stop, freeze or close.
    QMetaObject::Connection m_loopObserver;
    // Notes the end of a non-looping file; stays after the end so that only play, stop, freeze or close
    // clear it.
    QMetaObject::Connection m_endObserver;
    bool m_isPlaying = false;
    // Set by createWindow until coversScreen has been told: a later exposure (the window uncovered again)
    // tells nothing new.
    bool m_coverAwaited = false;
    // The warm-up's player and its outputs (children of this object), present until the clip has ended, the
    // clock of the first file started, or the window closed.
    QObject *m_warmUp = nullptr;
    QMediaPlayer *m_warmUpPlayer = nullptr;
    TrueColourVideoSink *m_warmUpColours = nullptr;
    std::optional<QString> m_currentMediaPath;
    // Tells a failure report of an earlier play from one of the current file.
    quint64 m_playCount = 0;
    // The count of the play whose file waits, paused, for its clock to start; 0 while none does.
    quint64 m_clockAwaited = 0;
    // The same count until the file's first picture has reached the view, then 0. Taken on the player's
    // thread, where the pictures pass.
    std::atomic<quint64> m_awaitedPicture{0};
};
