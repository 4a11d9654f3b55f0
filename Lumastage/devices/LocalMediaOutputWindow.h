// One local output's player window: a frameless black window over a whole screen that plays local files.
#pragma once

#include "LocalMediaOutputPlayer.h"
#include "model/Enums.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

class QScreen;
class QVideoSink;
class QVideoWidget;
class QWidget;
class TrueColourVideoSink;

// GUI thread only; needs a QApplication to build its window. The window is never activated or raised: the
// operator's own windows stay in front of it. Its players, their sound and its silence live on a thread of
// the output's own (LocalMediaOutputPlayer): this object sends them its commands, in order, and never waits
// for them; the view paints what they hand over.
class LocalMediaOutputWindow : public QObject {
    Q_OBJECT
public:
    explicit LocalMediaOutputWindow(const QUuid &deviceID, QObject *parent = nullptr);
    ~LocalMediaOutputWindow() override;

    virtual void createWindow(QScreen *screen);
    // The sound output that the files will play on (empty: the system's default output, followed when it
    // changes), kept open with silence while the window exists.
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
    // What the output's thread last saw of its player and its sound (see LocalMediaOutputPlayer::State); all
    // empty without a window.
    LocalMediaOutputPlayer::State playerState() const;
    // The sink that the files' pictures reach first, on the player's thread; nullptr without a window.
    QVideoSink *playerSink() const;
    // The output that the stream of silence holds open; empty without a window or any sound output.
    QByteArray silenceDevice() const;
    bool isPlaying() const { return m_isPlaying; }
    const std::optional<QString> &currentMediaPath() const { return m_currentMediaPath; }
    bool hasLoopObserver() const { return static_cast<bool>(m_loopObserver); }
    bool hasEndObserver() const { return static_cast<bool>(m_endObserver); }
    // True from the window's creation until the warm-up clip has run to its end, a file's clock has started
    // or the window has closed.
    bool isWarmingUp() const { return m_warmingUp; }

signals:
    // The player gave up on the file that play was given; reason is the player's own description.
    void playbackFailed(const QString &path, const QString &reason);
    // The window that createWindow made is on its screen: exposed, and painted black. Until then a window
    // that it replaces must stay, or the screen shows the desktop. Once per createWindow.
    void coversScreen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // How long a file waits for the window to be shown before its clock starts all the same.
    static constexpr int windowShownBoundMs = 1000;

    // Runs the call on the output's thread, after every call sent before it.
    template <typename Call> void send(Call call);
    // From a GO, stop, freeze or close on, nothing of the warm-up clip reaches the view any more, and a clip
    // still playing is paused.
    void pauseWarmUp();
    // Starts the clock of the play with that count once the window is on the screen.
    void startClockOnceShown(quint64 playCount, int shownForMs, int waitedMs);
    // Starts the player's clock, if the file of the play with that count still waits for it, with the
    // picture after the first held until the first has stood for shownForMs.
    void startClock(quint64 playCount, int shownForMs);
    // Puts a new, black view in place of the one that drew the earlier files; the next file draws into it.
    void clearView();
    // The window lets go of its file, with no observer left.
    void releaseFile();
    void handleFailure(quint64 playCount, const QString &reason);

    QUuid m_deviceID;
    // Top-level widgets have no QObject parent; this object owns the window and, through it, the view.
    std::unique_ptr<QWidget> m_window;
    QVideoWidget *m_playerView = nullptr;
    // The output's players, on their own thread from createWindow to close (they then let go of themselves).
    LocalMediaOutputPlayer *m_player = nullptr;
    // Between the players and the view: Qt's own conversion shows some files' colours wrong. GUI-thread
    // objects, let go of by the players once nothing draws into them any more.
    TrueColourVideoSink *m_colours = nullptr;
    TrueColourVideoSink *m_warmUpColours = nullptr;
    // The output chosen for this window's sound; empty follows the system's default output.
    QString m_audioOutputDeviceID;
    // Follows a looping file, which its player starts again at each end; present until the next play, stop,
    // freeze or close.
    QMetaObject::Connection m_loopObserver;
    // Notes the end of a non-looping file; stays after the end so that only play, stop, freeze or close
    // clear it.
    QMetaObject::Connection m_endObserver;
    bool m_isPlaying = false;
    // Set by createWindow until coversScreen has been told: a later exposure (the window uncovered again)
    // tells nothing new.
    bool m_coverAwaited = false;
    bool m_warmingUp = false;
    std::optional<QString> m_currentMediaPath;
    // Tells the reports of an earlier play from those of the current file.
    quint64 m_playCount = 0;
    // The count of the play whose file waits, paused, for its clock to start; 0 while none does.
    quint64 m_clockAwaited = 0;
};
