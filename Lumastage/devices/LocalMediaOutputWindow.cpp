#include "LocalMediaOutputWindow.h"

#include "TrueColourVideoSink.h"
#include "model/Log.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QEvent>
#include <QIODevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

Qt::AspectRatioMode aspectRatioMode(ScalingMode scaling)
{
    switch (scaling) {
    case ScalingMode::aspectFit:
        return Qt::KeepAspectRatio;
    case ScalingMode::aspectFill:
        return Qt::KeepAspectRatioByExpanding;
    case ScalingMode::stretch:
        return Qt::IgnoreAspectRatio;
    }
    return Qt::KeepAspectRatio;
}

void paintBlack(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// An endless run of zero bytes, for a sound stream of silence.
class SilenceSource : public QIODevice {
public:
    explicit SilenceSource(QObject *parent) : QIODevice(parent) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return std::numeric_limits<int>::max(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        std::memset(data, 0, size_t(maxSize));
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

LocalMediaOutputWindow::LocalMediaOutputWindow(const QUuid &deviceID, QObject *parent)
    : QObject(parent), m_deviceID(deviceID)
{
}

LocalMediaOutputWindow::~LocalMediaOutputWindow()
{
    if (m_window)
        close();
}

void LocalMediaOutputWindow::createWindow(QScreen *screen)
{
    if (m_window)
        close();

    // Never takes the keyboard focus: the operator's GO key must keep reaching the main window.
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                         Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowTitle(QStringLiteral("Lokale Output"));
    paintBlack(window.get());

    auto *view = new QVideoWidget(window.get());
    paintBlack(view);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);

    // The screen is chosen before the native window exists, so that it is made on that screen (on X11 the
    // screen may belong to another X screen altogether).
    window->setScreen(screen);
    window->setGeometry(screen->geometry());
    // Full screen without showFullScreen(), which would activate the window.
    window->setWindowState(Qt::WindowFullScreen);
    window->show();
    window->lower();
    // Its exposure tells when it covers the screen (see eventFilter).
    m_coverAwaited = true;
    window->windowHandle()->installEventFilter(this);

    m_window = std::move(window);
    m_playerView = view;
    // The player and its outputs are made with the window, not at the first GO, which would otherwise wait
    // for them.
    ensurePlayer();
    m_colours->setTarget(m_playerView->videoSink());

    if (!m_mediaDevices) {
        m_mediaDevices = new QMediaDevices(this);
        // A new default output, or the chosen one coming back, moves the sound there; the player keeps going.
        QObject::connect(m_mediaDevices, &QMediaDevices::audioOutputsChanged, this, [this] {
            if (m_window)
                routeAudio(false);
        });
        // Qt's PulseAudio backend takes a new default output in without that signal: it is looked at here.
        m_outputWatch = new QTimer(this);
        m_outputWatch->setInterval(500);
        QObject::connect(m_outputWatch, &QTimer::timeout, this, [this] {
            if (m_window)
                routeAudio(false);
        });
    }
    m_outputWatch->start();
    routeAudio(false);
    startWarmUp();
}

bool LocalMediaOutputWindow::eventFilter(QObject *watched, QEvent *event)
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (event->type() == QEvent::Expose && watched == handle && handle->isExposed()) {
        // Once the window has handled its exposure. A full repaint then leaves no part of it unpainted, and
        // what runs after the signal (the close of a window beneath) reaches the X server after the picture.
        QMetaObject::invokeMethod(
            this,
            [this, shown = QPointer<QWidget>(m_window.get())] {
                if (!m_coverAwaited || !shown || shown != m_window.get() ||
                    !shown->windowHandle()->isExposed())
                    return;
                m_coverAwaited = false;
                shown->windowHandle()->removeEventFilter(this);
                shown->repaint();
                emit coversScreen();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void LocalMediaOutputWindow::startWarmUp()
{
    // A player of its own: a GO that took over a player still busy with the clip waited seconds for it to let
    // go on a loaded machine. A GO, stop or freeze that comes first pauses this one (see pauseWarmUp); it is
    // let go of once it has ended, when the next file's clock starts, or at the close.
    auto *warmUp = new QObject(this);
    auto *player = new QMediaPlayer(warmUp);
    m_warmUpPlayer = player;
    m_warmUpColours = new TrueColourVideoSink(warmUp);
    // Its black pictures go to the view, so that the view's own drawing is set up as well: on the black
    // window they do not show.
    m_warmUpColours->setTarget(m_playerView->videoSink());
    player->setVideoSink(m_warmUpColours->input());
    const QAudioDevice device = chosenAudioOutput(false);
    if (!device.isNull() && !m_soundServerLost) {
        auto *audio = new QAudioOutput(device, warmUp);
        audio->setMuted(true);
        player->setAudioOutput(audio);
    }
    m_warmUp = warmUp;
    const auto finish = [this, warmUp] {
        QMetaObject::invokeMethod(
            this,
            [this, warmUp] {
                if (m_warmUp == warmUp)
                    endWarmUp();
            },
            Qt::QueuedConnection);
    };
    // Done with or unplayable: either way it has done what it could. Let go of outside the backend's report.
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, warmUp,
                     [finish](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                             finish();
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, warmUp, finish);
    player->setSource(QUrl(QStringLiteral("qrc:/localoutput/LocalMediaOutputWarmUp.mp4")));
    player->play();
}

void LocalMediaOutputWindow::pauseWarmUp()
{
    if (!m_warmUp)
        return;
    m_warmUpColours->setTarget(nullptr);
    // Paused, the clip no longer takes the processor from the file: its video thread only hands on pictures
    // that go nowhere, so the pause waits for nothing. A clip that has ended stays as it is (a pause would
    // start it again from its start).
    if (m_warmUpPlayer->playbackState() == QMediaPlayer::PlayingState)
        m_warmUpPlayer->pause();
}

void LocalMediaOutputWindow::endWarmUp()
{
    pauseWarmUp();
    delete m_warmUp;
    m_warmUp = nullptr;
    m_warmUpPlayer = nullptr;
    m_warmUpColours = nullptr;
}

void LocalMediaOutputWindow::setAudioOutputDevice(const QString &audioOutputDeviceID)
{
    m_audioOutputDeviceID = audioOutputDeviceID;
    routeAudio(false);
}

void LocalMediaOutputWindow::play(const QUrl &url, bool loop, ScalingMode scaling,
                                  const QString &audioOutputDeviceID)
{
    ++m_playCount;
    ensurePlayer();
    pauseWarmUp();
    if (m_playerView) {
        m_playerView->setAspectRatioMode(aspectRatioMode(scaling));
        m_playerView->show();
    }

    removeObservers();
    // Bound to this file: the end of a file that was replaced in the meantime is not this file's end.
    const QPointer<LocalMediaOutputWindow> self(this);
    auto atEnd = [self, url, loop](QMediaPlayer::MediaStatus status) {
        if (self && status == QMediaPlayer::EndOfMedia)
            self->handleEnd(url, loop);
    };
    (loop ? m_loopObserver : m_endObserver) =
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this, atEnd);

    // Set before the player gets the file: some backends report a file they cannot open from inside
    // setSource.
    m_isPlaying = true;
    m_currentMediaPath = url.toLocalFile();
    m_audioOutputDeviceID = audioOutputDeviceID;
    m_fileLostItsSound = false;
    routeAudio(true);
    // The player takes the file it already has as no change and restarts it in place, which after the
    // file's end can leave it on its first picture without sound. Letting go of the file first makes the
    // same file start as any other does.
    if (m_player->source() == url)
        m_player->setSource(QUrl());
    m_player->setSource(url);
    startFile();
}

void LocalMediaOutputWindow::startFile()
{
    // The player's clock ran from play() on while the first picture was still being decoded, and the
    // pictures that it had run past then came all at once: the view drew only the last of them, so the first
    // picture seen was the second, third or fourth one, with the sound already running. Paused, the player
    // decodes and sends the first picture alone; the clock and the sound start as that picture reaches the
    // view. Which file has a picture is known once the FFmpeg backend has the file.
    if (!m_player->hasVideo()) {
        // Nothing of this file reaches the view: left as it was, the view would show the earlier file's
        // last picture all through this one.
        clearView();
        m_player->play();
        // No first picture will let go of a warm-up that this GO paused. Once the sound runs on its own
        // threads, the wait for the warm-up's threads holds nothing up.
        endWarmUp();
        return;
    }
    m_clockAwaited = m_playCount;
    m_awaitedPicture = m_playCount;
    m_player->pause();
    // A picture that has not come by then (a broken video stream) keeps the file waiting no longer; the file
    // then runs as it can, its sound at least.
    QTimer::singleShot(firstPictureBoundMs, this, [this, playCount = m_playCount] {
        if (m_awaitedPicture == playCount)
            startClock(playCount, 0);
    });
}

void LocalMediaOutputWindow::startClockOnceShown(quint64 playCount, int shownForMs, int waitedMs)
{
    if (m_clockAwaited != playCount)
        return;
    // A window that is not on the screen yet (the GO made it, or the window manager has not shown it yet)
    // draws nothing: the first picture's time starts once the window is shown. A window that does not show
    // within the bound does not keep the file waiting.
    const QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    constexpr int pollMs = 5;
    if (handle && !handle->isExposed() && waitedMs < firstPictureBoundMs) {
        QTimer::singleShot(pollMs, Qt::PreciseTimer, this, [this, playCount, shownForMs, waitedMs] {
            startClockOnceShown(playCount, shownForMs, waitedMs + pollMs);
        });
        return;
    }
    startClock(playCount, shownForMs);
}

void LocalMediaOutputWindow::startClock(quint64 playCount, int shownForMs)
{
    if (!m_player || m_clockAwaited != playCount)
        return;
    m_clockAwaited = 0;
    m_awaitedPicture = 0;
    // A warm-up that the GO paused is let go of now, while the first picture stands anyway: letting go of a
    // player waits for its threads, which would hold a moving picture up.
    endWarmUp();
    // The clock starts with the first picture on the view, and the sound with it. Held back until the picture
    // had stood for its time, the clock started the sound a picture late. The player sends the second
    // picture, decoded while it was paused, the moment its clock starts (and each later one at its time):
    // that one waits for the first picture's time to pass.
    if (shownForMs > 0)
        m_colours->holdNextFrameFor(shownForMs);
    m_player->play();
}

void LocalMediaOutputWindow::releaseFile()
{
    pauseWarmUp();
    removeObservers();
    m_clockAwaited = 0;
    m_awaitedPicture = 0;
    m_fileLostItsSound = false;
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    m_isPlaying = false;
    m_currentMediaPath.reset();
}

void LocalMediaOutputWindow::stop()
{
    releaseFile();
    clearView();
}

void LocalMediaOutputWindow::clearView()
{
    // A view keeps the last picture it drew, whether it is emptied or hidden: hidden and shown again at the
    // next play, it showed the earlier file's last picture until the new file's first one, or all through a
    // file without a picture. A new, black view has nothing of the earlier file.
    if (!m_playerView || !m_window)
        return;
    auto *fresh = new QVideoWidget(m_window.get());
    paintBlack(fresh);
    fresh->setAspectRatioMode(m_playerView->aspectRatioMode());
    m_window->layout()->replaceWidget(m_playerView, fresh);
    // No frame goes to the old view once it is let go of.
    if (m_colours)
        m_colours->setTarget(fresh->videoSink());
    m_playerView->hide();
    m_playerView->deleteLater();
    m_playerView = fresh;
    fresh->show();
}

void LocalMediaOutputWindow::close()
{
    // The sound is routed no more once the window closes.
    if (m_outputWatch)
        m_outputWatch->stop();
    releaseFile();
    // The players go before the view that they draw into.
    endWarmUp();
    delete m_player;
    m_player = nullptr;
    delete m_colours;
    m_colours = nullptr;
    delete m_audioOutput;
    m_audioOutput = nullptr;
    closeSilence();
    if (m_window)
        m_window->close();
    m_playerView = nullptr;
    m_window.reset();
}

void LocalMediaOutputWindow::removeObservers()
{
    if (m_loopObserver) {
        QObject::disconnect(m_loopObserver);
        m_loopObserver = {};
    }
    if (m_endObserver) {
        QObject::disconnect(m_endObserver);
        m_endObserver = {};
    }
}

void LocalMediaOutputWindow::freeze()
{
    pauseWarmUp();
    removeObservers();
    // A file still waiting for its first picture stays paused on it.
    m_clockAwaited = 0;
    m_awaitedPicture = 0;
    if (m_player)
        m_player->pause();
    m_isPlaying = false;
}

void LocalMediaOutputWindow::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_colours = new TrueColourVideoSink(this);
    m_player->setVideoSink(m_colours->input());
    // On the player's thread, once the picture has gone on to the view (the sink's own connection comes
    // first). A play count read here belongs to the file that sent the picture: the player ends an earlier
    // file's decoding threads when it is given the next file, before that file's count is set.
    QObject::connect(
        m_colours->input(), &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            quint64 awaited = m_awaitedPicture;
            if (awaited == 0 || !frame.isValid() || !m_awaitedPicture.compare_exchange_strong(awaited, 0))
                return;
            // A picture's time is its frame rate's; an odd one is held no longer than a 10 fps picture.
            const int shownForMs =
                int(std::clamp<qint64>((frame.endTime() - frame.startTime()) / 1000, 0, 100));
            QMetaObject::invokeMethod(
                this, [this, awaited, shownForMs] { startClockOnceShown(awaited, shownForMs, 0); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Errors and unreadable media arrive from the backend, possibly while it is still inside its own calls:
    // the window reacts in a task of its own, and only if the failing file is still the current one.
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, this,
                     [this](QMediaPlayer::Error error, const QString &text) {
                         if (error != QMediaPlayer::NoError)
                             handleFailure(text);
                     });
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::InvalidMedia)
                             handleFailure(m_player->errorString());
                     });
}

QAudioDevice LocalMediaOutputWindow::chosenAudioOutput(bool report) const
{
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (outputs.isEmpty())
        return {};
    if (!m_audioOutputDeviceID.isEmpty()) {
        for (const QAudioDevice &output : outputs) {
            if (QString::fromUtf8(output.id()) == m_audioOutputDeviceID)
                return output;
        }
        if (report)
            logLine(QStringLiteral("Lokale Output: Audio-uitgang niet gevonden: ") + m_audioOutputDeviceID +
                    QStringLiteral(" \u2014 standaard audio-uitgang gebruikt"));
    }
    return QMediaDevices::defaultAudioOutput();
}

void LocalMediaOutputWindow::routeAudio(bool report)
{
    const QAudioDevice chosen = chosenAudioOutput(report);
    // A silence that the sound server's loss stopped is opened again at every look, and is how its return
    // is noticed.
    if (m_window && (!m_silence || m_silenceDeviceID != chosen.id() || m_soundServerLost)) {
        closeSilence();
        if (!chosen.isNull())
            openSilence(chosen);
        else
            m_soundServerLost = false;
    }
    if (!m_player)
        return;
    // Without any output device, or while the sound server is away, the FFmpeg backend crashes on the first
    // audio buffer: play the picture alone.
    if (chosen.isNull() || m_soundServerLost || m_fileLostItsSound) {
        m_fileLostItsSound = m_fileLostItsSound || (m_soundServerLost && m_isPlaying);
        m_player->setAudioOutput(nullptr);
        return;
    }
    if (!m_audioOutput)
        m_audioOutput = new QAudioOutput(this);
    if (m_audioOutput->device() != chosen)
        m_audioOutput->setDevice(chosen);
    if (m_player->audioOutput() != m_audioOutput)
        m_player->setAudioOutput(m_audioOutput);
}

void LocalMediaOutputWindow::openSilence(const QAudioDevice &device)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    // No parent: Qt gives a sink's parent to the sound system's own sink object as well, so that a parent
    // that deletes its children would delete that object behind the sink's back once the sink is handed
    // to the event loop for deletion. The source goes with the sink.
    m_silence = new QAudioSink(device, format);
    m_silenceDeviceID = device.id();
    QAudioSink *silence = m_silence;
    QObject::connect(silence, &QAudioSink::stateChanged, this, [this, silence] {
        if (silence == m_silence && silence->error() == QAudio::FatalError)
            soundServerLost();
    });
    m_silence->start(new SilenceSource(m_silence));
    if (m_soundServerLost && m_silence->error() != QAudio::FatalError) {
        m_soundServerLost = false;
        logLine(QStringLiteral("Lokale Output: Geluidsserver weer bereikbaar"));
    }
}

void LocalMediaOutputWindow::soundServerLost()
{
    // Called from Qt's own report of the lost server, before Qt lets go of its connection: a player's sound
    // thread is ended here, while what it writes to is still there (Qt frees that under a thread that goes on
    // writing, which aborted the program).
    if (m_player) {
        m_fileLostItsSound = m_isPlaying;
        m_player->setAudioOutput(nullptr);
    }
    if (m_warmUpPlayer)
        m_warmUpPlayer->setAudioOutput(nullptr);
    if (m_soundServerLost)
        return;
    m_soundServerLost = true;
    logLine(QStringLiteral("Lokale Output: Geluidsserver niet bereikbaar \u2014 verder zonder geluid"));
}

void LocalMediaOutputWindow::closeSilence()
{
    // Out of the window first, so that nothing that runs from here on finds an output half closed.
    QAudioSink *silence = std::exchange(m_silence, nullptr);
    m_silenceDeviceID.clear();
    if (!silence)
        return;
    // Stopping lets go of the output at once: the stream is gone from the sound server, and the sink's
    // stream calls back no more. Qt 6.4's PulseAudio sink runs the event loop in its destructor, so deleting
    // it here ran the window's own timers and queued calls in the middle of this close (or of a change of
    // output): a change of the default output noticed there closed this sink a second time, inside its own
    // destructor. Deleted from the event loop, it runs them between two of the program's steps.
    silence->stop();
    silence->deleteLater();
}

void LocalMediaOutputWindow::handleEnd(const QUrl &url, bool loop)
{
    if (!m_player || m_player->source() != url)
        return;
    if (loop) {
        m_player->setPosition(0);
        m_player->play();
        return;
    }
    // The player keeps its file, so the last picture stays on the screen.
    m_isPlaying = false;
}

void LocalMediaOutputWindow::handleFailure(const QString &reason)
{
    if (!m_currentMediaPath)
        return;
    const QString path = *m_currentMediaPath;
    const quint64 playCount = m_playCount;
    const QPointer<LocalMediaOutputWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, path, playCount, reason] {
            // Reported once per file, and never for a file started after the failing one.
            if (!self || self->m_playCount != playCount || self->m_currentMediaPath != path)
                return;
            const QString text = reason.isEmpty() && self->m_player ? self->m_player->errorString() : reason;
            self->stop();
            emit self->playbackFailed(path, text);
        },
        Qt::QueuedConnection);
}
