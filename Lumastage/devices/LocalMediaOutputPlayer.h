// One local output's players, their sound and the output's silence, on a thread of the output's own.
#pragma once

#include <QByteArray>
#include <QMediaPlayer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

class QAudioDevice;
class QAudioOutput;
class QThread;
class SoundStream;
class QTimer;
class TrueColourVideoSink;

// The media backend and the sound library wait on their own threads inside their calls: a seek, a new
// source, play, stop, a change of sound output, a sink's open or close and a player's deletion each held the
// GUI thread for up to seconds on a loaded machine (a looping clip without sound: seconds at every restart),
// and for good on a sound server that did not answer. Every such call is made here, on a thread of the
// output's own with its own event loop; the output's window (GUI thread) only sends commands, in order, and
// paints what the players hand to its view.
//
// Made on the GUI thread; from then on every member function runs on the output's thread (the window calls
// them queued, see LocalMediaOutputWindow), except start(), state() and the signals' connections.
class LocalMediaOutputPlayer : public QObject {
    Q_OBJECT
public:
    // What the output's thread last saw of its player and its sound; read from any thread.
    struct State {
        QMediaPlayer::PlaybackState playbackState = QMediaPlayer::StoppedState;
        qint64 positionMs = 0;
        QUrl source;
        // The output that the player's sound goes to, listed or not (the server's default by its name when
        // none is chosen); empty while the player has no sound.
        QByteArray soundDevice;
        // The output that the stream of silence holds open, as soundDevice; empty while there is none.
        QByteArray silenceDevice;
    };

    // The files' pictures go through fileColours, the warm-up's through warmUpColours: GUI-thread objects
    // that this object lets go of (deleteLater) once its players, which draw into them, are gone.
    LocalMediaOutputPlayer(TrueColourVideoSink *fileColours, TrueColourVideoSink *warmUpColours);
    ~LocalMediaOutputPlayer() override;

    // GUI thread: moves this object to a thread of its own (a new one, or one that an earlier output left)
    // and sets the players up there.
    void start(const QString &audioOutputDeviceID);
    State state() const;

    void setAudioOutputDevice(const QString &audioOutputDeviceID);
    // Starts the file paused on its first picture (firstPicture), or at once when it has none (noPicture).
    // An empty audioOutputDeviceID plays on the system's default output.
    void play(quint64 playCount, const QUrl &url, bool loop, const QString &audioOutputDeviceID);
    // Starts the clock of the file of that play, if it still waits for it.
    void startClock(quint64 playCount);
    // Nothing of the warm-up clip plays on from here on.
    void pauseWarmUp();
    void stop();
    void freeze();
    // Lets go of the players, the sound and the silence, then of this object and its thread.
    void shutDown();

    // GUI thread, at the program's end: waits (bounded) for every output to let go of its players, so that
    // none is still at it while Qt Multimedia lets go of its own, then ends the outputs' threads. When one
    // does not end within the bound, the program ends at once, without its static destructors.
    static void waitForAllToEnd();

signals:
    // The file of that play has its first picture on the view, which should stand for shownForMs before the
    // next (0: no picture came within the bound; the file runs as it can).
    void firstPicture(quint64 playCount, int shownForMs);
    // The file of that play has no picture: it plays at once, and nothing of it reaches the view.
    void noPicture(quint64 playCount);
    // The file of that play reached its end; a looping one has started again.
    void fileEnded(quint64 playCount);
    // The player gave up on the file of that play; reason is its own description.
    void failed(quint64 playCount, const QString &reason);
    // The warm-up is over (its clip ended, a file's clock started, or the file has no picture).
    void warmUpEnded();

private:
    // How long a file waits for its first picture before it runs as it can.
    static constexpr int firstPictureBoundMs = 1000;

    void setUp(const QString &audioOutputDeviceID);
    void startWarmUp();
    void endWarmUp();
    void releaseFile();
    void handleEnd();
    void handleFailure(const QString &reason);
    // The output that the chosen identifier names, whether the server lists it or not (a missing one logged
    // when report is set), or the server's default output, followed as it changes, when none is chosen. With
    // Qt's own sound system: the default output also when the chosen one is unknown, and a null device when
    // there is no output at all.
    QAudioDevice chosenAudioOutput(bool report) const;
    // Points the player and the silence at the chosen output. At a file's start (fileStart) the player may be
    // given sound it did not have.
    void routeAudio(bool report, bool fileStart = false);
    void closeSilence();
    void publish();

    TrueColourVideoSink *m_colours = nullptr;
    TrueColourVideoSink *m_warmUpColours = nullptr;
    // Handed on to the next output once this object is deleted.
    QThread *m_thread = nullptr;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audioOutput = nullptr;
    // The warm-up's player and its sound (children of m_warmUp), present until its clip has ended, the clock
    // of the first file started, or the output closed.
    QObject *m_warmUp = nullptr;
    QMediaPlayer *m_warmUpPlayer = nullptr;
    QTimer *m_outputWatch = nullptr;
    // The output chosen for the sound; empty follows the system's default output.
    QString m_audioOutputDeviceID;
    // A sound output that had no stream for a while takes long to take a new one (sound servers suspend idle
    // outputs), and the player holds the picture back until its sound runs: a file started on it stutters
    // and its sound comes late. A stream of silence on the output, from the window's creation to its close,
    // keeps the output running, so every start is a start on a running output.
    std::shared_ptr<SoundStream> m_silence;
    QByteArray m_silenceDeviceID;
    // The file plays without sound because there was no sound output when it started (Qt's own sound system,
    // and no sound server was ever reached); it gets sound at its next start from its beginning.
    bool m_soundAwaited = false;
    // The current play and what it asked for.
    quint64 m_playCount = 0;
    bool m_loop = false;
    bool m_isPlaying = false;
    // The file of the current play waits, paused, for its clock to start.
    bool m_clockAwaited = false;
    // The play whose file's first picture is awaited, then 0. Taken on the player's own thread, where the
    // pictures pass.
    std::atomic<quint64> m_awaitedPicture{0};
    bool m_shutDown = false;
    mutable QMutex m_stateMutex;
    State m_state;
};
