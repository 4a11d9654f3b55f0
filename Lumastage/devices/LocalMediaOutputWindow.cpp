#include "LocalMediaOutputWindow.h"

#include "TrueColourVideoSink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayoutItem>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>
#include <QWindow>
#include <mutex>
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

    // The players and their sound are made with the window, not at the first GO, which would otherwise wait
    // for them. Their warm-up draws into the view (unseen: its pictures are black), the first file once it
    // starts.
    m_colours = new TrueColourVideoSink;
    m_colours->setTargetForNextFile(m_playerView->videoSink());
    m_warmUpColours = new TrueColourVideoSink;
    m_warmUpColours->setTarget(m_playerView->videoSink());
    m_player = new LocalMediaOutputPlayer(m_colours, m_warmUpColours);
    QObject::connect(
        m_player, &LocalMediaOutputPlayer::firstPicture, this,
        [this](quint64 playCount, int shownForMs) { startClockOnceShown(playCount, shownForMs, 0); });
    QObject::connect(m_player, &LocalMediaOutputPlayer::noPicture, this, [this](quint64 playCount) {
        if (m_clockAwaited != playCount)
            return;
        // Nothing of this file reaches the view: left as it was, the view would show the earlier file's
        // last picture all through this one.
        m_clockAwaited = 0;
        clearView();
    });
    QObject::connect(m_player, &LocalMediaOutputPlayer::failed, this, &LocalMediaOutputWindow::handleFailure);
    QObject::connect(m_player, &LocalMediaOutputPlayer::warmUpEnded, this, [this] { m_warmingUp = false; });
    m_warmingUp = true;
    // Once everything is connected: its reports may come at once.
    m_player->start(m_audioOutputDeviceID);
    // The players let go of themselves on their thread; at the program's end they are waited for, so that
    // none is still at it while Qt Multimedia lets go of its own.
    static std::once_flag waitAtTheEnd;
    std::call_once(waitAtTheEnd, [] { qAddPostRoutine(&LocalMediaOutputPlayer::waitForAllToEnd); });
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

template <typename Call> void LocalMediaOutputWindow::send(Call call)
{
    if (m_player)
        QMetaObject::invokeMethod(m_player, call, Qt::QueuedConnection);
}

void LocalMediaOutputWindow::pauseWarmUp()
{
    if (!m_warmingUp)
        return;
    m_warmUpColours->setTarget(nullptr);
    send([player = m_player] { player->pauseWarmUp(); });
}

LocalMediaOutputPlayer::State LocalMediaOutputWindow::playerState() const
{
    return m_player ? m_player->state() : LocalMediaOutputPlayer::State();
}

QVideoSink *LocalMediaOutputWindow::playerSink() const
{
    return m_colours ? m_colours->input() : nullptr;
}

QByteArray LocalMediaOutputWindow::silenceDevice() const
{
    return playerState().silenceDevice;
}

void LocalMediaOutputWindow::setAudioOutputDevice(const QString &audioOutputDeviceID)
{
    m_audioOutputDeviceID = audioOutputDeviceID;
    send([player = m_player, audioOutputDeviceID] { player->setAudioOutputDevice(audioOutputDeviceID); });
}

void LocalMediaOutputWindow::play(const QUrl &url, bool loop, ScalingMode scaling,
                                  const QString &audioOutputDeviceID)
{
    const quint64 playCount = ++m_playCount;
    pauseWarmUp();
    if (m_playerView) {
        m_playerView->setAspectRatioMode(aspectRatioMode(scaling));
        m_playerView->show();
    }

    removeObservers();
    // Bound to this file: the end of a file that was replaced in the meantime is not this file's end. A
    // looping file is started again by its player, on the player's thread.
    auto atEnd = [this, playCount, loop](quint64 ended) {
        if (ended == playCount && !loop)
            m_isPlaying = false;
    };
    if (m_player)
        (loop ? m_loopObserver : m_endObserver) =
            QObject::connect(m_player, &LocalMediaOutputPlayer::fileEnded, this, atEnd);

    m_isPlaying = true;
    m_currentMediaPath = url.toLocalFile();
    m_audioOutputDeviceID = audioOutputDeviceID;
    m_clockAwaited = playCount;
    send([player = m_player, playCount, url, loop, audioOutputDeviceID] {
        player->play(playCount, url, loop, audioOutputDeviceID);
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
    if (handle && !handle->isExposed() && waitedMs < windowShownBoundMs) {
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
    // The clock starts with the first picture on the view, and the sound with it. Held back until the picture
    // had stood for its time, the clock started the sound a picture late. The player sends the second
    // picture, decoded while it was paused, the moment its clock starts (and each later one at its time):
    // that one waits for the first picture's time to pass. The warm-up goes with the clock's start.
    if (shownForMs > 0)
        m_colours->holdNextFrameFor(shownForMs);
    m_warmingUp = false;
    send([player = m_player, playCount] { player->startClock(playCount); });
}

void LocalMediaOutputWindow::releaseFile()
{
    pauseWarmUp();
    removeObservers();
    m_clockAwaited = 0;
    m_isPlaying = false;
    m_currentMediaPath.reset();
}

void LocalMediaOutputWindow::stop()
{
    releaseFile();
    clearView();
    send([player = m_player] { player->stop(); });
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
    delete m_window->layout()->replaceWidget(m_playerView, fresh);
    // No frame goes to the old view once it is let go of, and none of the earlier file, which the player may
    // still be letting go of on its thread, to the new one.
    if (m_colours)
        m_colours->setTargetForNextFile(fresh->videoSink());
    m_playerView->hide();
    m_playerView->deleteLater();
    m_playerView = fresh;
    fresh->show();
}

void LocalMediaOutputWindow::close()
{
    releaseFile();
    if (m_player) {
        // Nothing reaches the view from here on; the players let go of everything on their thread, then of
        // the colour sinks.
        m_colours->setTarget(nullptr);
        m_warmUpColours->setTarget(nullptr);
        QObject::disconnect(m_player, nullptr, this, nullptr);
        send([player = m_player] { player->shutDown(); });
        m_player = nullptr;
        m_colours = nullptr;
        m_warmUpColours = nullptr;
    }
    m_warmingUp = false;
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
    m_isPlaying = false;
    send([player = m_player] { player->freeze(); });
}

void LocalMediaOutputWindow::handleFailure(quint64 playCount, const QString &reason)
{
    // Reported once per file, and never for a file started after the failing one.
    if (playCount != m_playCount || !m_currentMediaPath)
        return;
    const QString path = *m_currentMediaPath;
    stop();
    emit playbackFailed(path, reason);
}
