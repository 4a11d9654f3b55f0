#include "LocalMediaOutputPlayer.h"

#include "TrueColourVideoSink.h"
#include "model/Log.h"
#include "sound/SoundServerLink.h"
#include "sound/SoundServerOutputs.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The outputs' threads and the players on them. A thread whose output has closed is kept for the next one
// rather than ended: ending it would mean waiting for it, and a Reconnect makes the next output at once.
struct Threads {
    std::mutex lock;
    QList<QThread *> idle;
    QList<QThread *> all;
    // A player goes from the list as it is deleted, on its own thread; the lock keeps it from going while a
    // shut-down is posted to it.
    QList<LocalMediaOutputPlayer *> players;
};

// Never destroyed: a thread may let go of its player after the program's own static destructors.
Threads &threads()
{
    static Threads *const threads = new Threads;
    return *threads;
}

// The output that sound sent to that device is heard on: the program's own sound system's device for the
// server's default has no name of its own, and stands for the output that is the default now.
QByteArray outputHeardOn(const QByteArray &device)
{
    if (!device.isEmpty() || !soundServerOutputsInstalled())
        return device;
    for (const SoundOutput &output : SoundServerLink::instance().outputs()) {
        if (output.isDefault)
            return output.name;
    }
    return {};
}

} // namespace

LocalMediaOutputPlayer::LocalMediaOutputPlayer(TrueColourVideoSink *fileColours,
                                               TrueColourVideoSink *warmUpColours)
    : m_colours(fileColours), m_warmUpColours(warmUpColours)
{
}

LocalMediaOutputPlayer::~LocalMediaOutputPlayer()
{
    Threads &known = threads();
    const std::lock_guard lock(known.lock);
    known.players.removeAll(this);
    if (m_thread)
        known.idle.append(m_thread);
}

void LocalMediaOutputPlayer::start(const QString &audioOutputDeviceID)
{
    {
        Threads &known = threads();
        const std::lock_guard lock(known.lock);
        if (!known.idle.isEmpty()) {
            m_thread = known.idle.takeLast();
        } else {
            m_thread = new QThread;
            m_thread->setObjectName(QStringLiteral("Lokale Output"));
            m_thread->start();
            known.all.append(m_thread);
        }
        known.players.append(this);
    }
    moveToThread(m_thread);
    QMetaObject::invokeMethod(
        this, [this, audioOutputDeviceID] { setUp(audioOutputDeviceID); }, Qt::QueuedConnection);
}

void LocalMediaOutputPlayer::waitForAllToEnd()
{
    Threads &known = threads();
    {
        const std::lock_guard lock(known.lock);
        for (LocalMediaOutputPlayer *player : std::as_const(known.players))
            QMetaObject::invokeMethod(player, &LocalMediaOutputPlayer::shutDown, Qt::QueuedConnection);
    }
    // Far longer than any player takes to let go; a thread stuck in the media backend does not keep the
    // program from ending.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        {
            const std::lock_guard lock(known.lock);
            if (known.players.isEmpty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QList<QThread *> ending;
    bool allLetGo = false;
    {
        const std::lock_guard lock(known.lock);
        allLetGo = known.players.isEmpty();
        if (allLetGo) {
            ending = std::exchange(known.all, {});
            known.idle.clear();
        }
    }
    for (QThread *thread : std::as_const(ending)) {
        thread->quit();
        allLetGo = thread->wait(deadline) && allLetGo;
    }
    if (allLetGo)
        return;
    // A thread still inside the media backend would run on through the program's static destructors and Qt
    // Multimedia's own, into objects they free: the program ends here instead, without them. Everything of
    // the show was saved before the application object went.
    logLine(QStringLiteral("Lokale Output: afgesloten zonder te wachten op een vastgelopen speler"));
    std::fflush(nullptr);
    std::_Exit(0);
}

LocalMediaOutputPlayer::State LocalMediaOutputPlayer::state() const
{
    const QMutexLocker locker(&m_stateMutex);
    return m_state;
}

void LocalMediaOutputPlayer::publish()
{
    State now;
    if (m_player) {
        now.playbackState = m_player->playbackState();
        now.positionMs = m_player->position();
        now.source = m_player->source();
        if (m_player->audioOutput())
            now.soundDevice = outputHeardOn(m_player->audioOutput()->device().id());
    }
    if (m_silence)
        now.silenceDevice = outputHeardOn(m_silenceDeviceID);
    const QMutexLocker locker(&m_stateMutex);
    m_state = now;
}

void LocalMediaOutputPlayer::setUp(const QString &audioOutputDeviceID)
{
    if (m_shutDown)
        return;
    m_audioOutputDeviceID = audioOutputDeviceID;
    m_player = new QMediaPlayer(this);
    m_player->setVideoSink(m_colours->input());
    // On the player's own thread, once the picture has gone on to the view (the sink's own connection comes
    // first). The count is set once the player has the file, after it has ended the earlier file's decoding
    // threads: a picture of an earlier file never counts as the first of this one.
    QObject::connect(
        m_colours->input(), &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            quint64 awaited = m_awaitedPicture;
            if (awaited == 0 || !frame.isValid() || !m_awaitedPicture.compare_exchange_strong(awaited, 0))
                return;
            // A picture's time is its frame rate's; an odd one is held no longer than a 10 fps picture.
            const int shownForMs =
                int(std::clamp<qint64>((frame.endTime() - frame.startTime()) / 1000, 0, 100));
            emit firstPicture(awaited, shownForMs);
        },
        Qt::DirectConnection);
    // Errors and unreadable media arrive from the backend, possibly while it is still inside its own calls:
    // reported in a task of their own.
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, this,
                     [this](QMediaPlayer::Error error, const QString &text) {
                         if (error != QMediaPlayer::NoError)
                             handleFailure(text);
                     });
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::InvalidMedia)
                             handleFailure(m_player->errorString());
                         else if (status == QMediaPlayer::EndOfMedia)
                             handleEnd();
                         publish();
                     });
    QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, this, &LocalMediaOutputPlayer::publish);
    QObject::connect(m_player, &QMediaPlayer::positionChanged, this, &LocalMediaOutputPlayer::publish);

    // With Qt's own sound system, a new default output, or the chosen one coming back, moves the sound there;
    // the player keeps going. The list is the sound server link's, read without waiting (a QMediaDevices here
    // would hear of it from the main thread). The program's own sound system keeps the same device
    // throughout: its streams follow the server by themselves.
    m_outputWatch = new QTimer(this);
    m_outputWatch->setInterval(500);
    QObject::connect(m_outputWatch, &QTimer::timeout, this, [this] { routeAudio(false); });
    m_outputWatch->start();
    routeAudio(false);
    startWarmUp();
    publish();
}

void LocalMediaOutputPlayer::startWarmUp()
{
    // A player of its own: a GO that took over a player still busy with the clip waited seconds for it to let
    // go on a loaded machine. A GO, stop or freeze that comes first pauses this one; it is let go of once it
    // has ended, when the next file's clock starts, or at the close. Its black pictures go to the view, so
    // that the view's own drawing is set up as well: on the black window they do not show.
    auto *warmUp = new QObject(this);
    auto *player = new QMediaPlayer(warmUp);
    player->setVideoSink(m_warmUpColours->input());
    const QAudioDevice device = chosenAudioOutput(false);
    if (!device.isNull()) {
        auto *audio = new QAudioOutput(device, warmUp);
        audio->setMuted(true);
        player->setAudioOutput(audio);
    }
    m_warmUp = warmUp;
    m_warmUpPlayer = player;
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

void LocalMediaOutputPlayer::pauseWarmUp()
{
    // Paused, the clip no longer takes the processor from the file: its video thread only hands on pictures
    // that go nowhere. A clip that has ended stays as it is (a pause would start it again from its start).
    if (m_warmUpPlayer && m_warmUpPlayer->playbackState() == QMediaPlayer::PlayingState)
        m_warmUpPlayer->pause();
}

void LocalMediaOutputPlayer::endWarmUp()
{
    if (!m_warmUp)
        return;
    pauseWarmUp();
    delete std::exchange(m_warmUp, nullptr);
    m_warmUpPlayer = nullptr;
    emit warmUpEnded();
}

void LocalMediaOutputPlayer::setAudioOutputDevice(const QString &audioOutputDeviceID)
{
    m_audioOutputDeviceID = audioOutputDeviceID;
    routeAudio(false);
}

void LocalMediaOutputPlayer::play(quint64 playCount, const QUrl &url, bool loop,
                                  const QString &audioOutputDeviceID)
{
    if (!m_player)
        return;
    pauseWarmUp();
    m_playCount = playCount;
    m_loop = loop;
    m_isPlaying = true;
    m_clockAwaited = false;
    m_awaitedPicture = 0;
    m_audioOutputDeviceID = audioOutputDeviceID;
    // A file that starts has sound from its start if there is any output to play it on.
    m_soundAwaited = false;
    routeAudio(true, true);
    // The player takes the file it already has as no change and restarts it in place, which after the
    // file's end can leave it on its first picture without sound. Letting go of the file first makes the
    // same file start as any other does.
    if (m_player->source() == url)
        m_player->setSource(QUrl());
    m_player->setSource(url);
    // Nothing of the earlier file comes any more: the view that the window keeps for this file takes the
    // pictures from here on, and a hold of the earlier file's second picture keeps none of this file's.
    m_colours->startNextFile();
    // The player's clock ran from play() on while the first picture was still being decoded, and the
    // pictures that it had run past then came all at once: the view drew only the last of them, so the first
    // picture seen was the second, third or fourth one, with the sound already running. Paused, the player
    // decodes and sends the first picture alone; the clock and the sound start as that picture reaches the
    // view (startClock). Which file has a picture is known once the FFmpeg backend has the file.
    if (!m_player->hasVideo()) {
        m_player->play();
        // No first picture will let go of a warm-up that this GO paused.
        endWarmUp();
        emit noPicture(playCount);
        publish();
        return;
    }
    m_clockAwaited = true;
    m_awaitedPicture = playCount;
    m_player->pause();
    // A picture that has not come by then (a broken video stream) keeps the file waiting no longer; the file
    // then runs as it can, its sound at least.
    QTimer::singleShot(firstPictureBoundMs, this, [this, playCount] {
        quint64 awaited = playCount;
        if (m_awaitedPicture.compare_exchange_strong(awaited, 0))
            emit firstPicture(playCount, 0);
    });
    publish();
}

void LocalMediaOutputPlayer::startClock(quint64 playCount)
{
    if (!m_player || m_playCount != playCount || !m_clockAwaited)
        return;
    m_clockAwaited = false;
    m_awaitedPicture = 0;
    // A warm-up that the GO paused is let go of now, while the first picture stands anyway.
    endWarmUp();
    m_player->play();
    publish();
}

void LocalMediaOutputPlayer::releaseFile()
{
    pauseWarmUp();
    m_loop = false;
    m_isPlaying = false;
    m_clockAwaited = false;
    m_awaitedPicture = 0;
}

void LocalMediaOutputPlayer::stop()
{
    releaseFile();
    if (m_player) {
        m_player->stop();
        m_player->setSource(QUrl());
    }
    publish();
}

void LocalMediaOutputPlayer::freeze()
{
    // No restart at the end any more; a file still waiting for its first picture stays paused on it.
    releaseFile();
    if (m_player)
        m_player->pause();
    publish();
}

void LocalMediaOutputPlayer::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    if (m_outputWatch)
        m_outputWatch->stop();
    releaseFile();
    // The players go before the sinks that they draw into, which go on the GUI thread.
    delete std::exchange(m_warmUp, nullptr);
    m_warmUpPlayer = nullptr;
    delete std::exchange(m_player, nullptr);
    delete std::exchange(m_audioOutput, nullptr);
    closeSilence();
    m_colours->deleteLater();
    m_warmUpColours->deleteLater();
    publish();
    // Deleted once the silence handed to the event loop is gone; the thread then waits for the next output.
    deleteLater();
}

void LocalMediaOutputPlayer::handleEnd()
{
    if (!m_isPlaying)
        return;
    if (!m_loop) {
        // The player keeps its file, so the last picture stays on the screen.
        m_isPlaying = false;
        emit fileEnded(m_playCount);
        return;
    }
    // A loop that started while there was no sound output at all has sound from this start on if one has
    // come since: the player has stopped at the end, so the sound comes in with the first picture.
    if (m_soundAwaited) {
        m_soundAwaited = false;
        routeAudio(false, true);
    }
    m_player->setPosition(0);
    m_player->play();
    emit fileEnded(m_playCount);
}

void LocalMediaOutputPlayer::handleFailure(const QString &reason)
{
    if (!m_isPlaying && !m_clockAwaited)
        return;
    const quint64 playCount = m_playCount;
    QMetaObject::invokeMethod(
        this,
        [this, playCount, reason] {
            if (m_playCount != playCount || m_shutDown)
                return;
            emit failed(playCount, reason.isEmpty() && m_player ? m_player->errorString() : reason);
        },
        Qt::QueuedConnection);
}

QAudioDevice LocalMediaOutputPlayer::chosenAudioOutput(bool report) const
{
    if (soundServerOutputsInstalled()) {
        // The chosen output or nowhere: sound that goes to another output meanwhile is heard where the show
        // does not want it.
        const QByteArray name = m_audioOutputDeviceID.toUtf8();
        if (report && !name.isEmpty()) {
            // On this thread the list waits for the server's first one. A server that is not reached is
            // logged as such by the link.
            const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
            const bool listed =
                std::any_of(outputs.cbegin(), outputs.cend(),
                            [&name](const QAudioDevice &output) { return output.id() == name; });
            if (!listed && SoundServerLink::instance().isConnected())
                logLine(QStringLiteral("Lokale Output: Audio-uitgang niet gevonden: ") +
                        m_audioOutputDeviceID);
        }
        return soundServerOutput(name);
    }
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

void LocalMediaOutputPlayer::routeAudio(bool report, bool fileStart)
{
    if (m_shutDown)
        return;
    // The sound server link never waits for the server: a server that is away, hangs or comes back costs
    // nothing here, and the streams follow it by themselves. Only the choice of output is made here.
    const QAudioDevice chosen = chosenAudioOutput(report);
    if (m_silenceDeviceID != chosen.id() || (!m_silence && !chosen.isNull())) {
        closeSilence();
        if (!chosen.isNull()) {
            m_silence = SoundServerLink::instance().openSilence(chosen.id());
            m_silenceDeviceID = chosen.id();
        }
    }
    if (m_player) {
        if (chosen.isNull()) {
            // No output at all (Qt's own sound system, and no sound server was ever reached): the picture
            // plays alone. Qt makes no sink for no output, and the FFmpeg backend writes into the sink it did
            // not get (a crash). The program's own sound system always has a device to give.
            m_soundAwaited = m_soundAwaited || m_isPlaying;
            m_player->setAudioOutput(nullptr);
        } else if (!m_player->audioOutput() && m_isPlaying && !fileStart) {
            // Qt 6.4's player, given sound in the middle of a file, stops its picture: the sound comes at the
            // file's next start from its beginning. With the program's own sound system the player has its
            // sound from its set-up on, and a change of device mid-file keeps the picture going.
            m_soundAwaited = true;
        } else {
            if (!m_audioOutput)
                m_audioOutput = new QAudioOutput(this);
            if (m_audioOutput->device() != chosen)
                m_audioOutput->setDevice(chosen);
            if (m_player->audioOutput() != m_audioOutput)
                m_player->setAudioOutput(m_audioOutput);
        }
    }
    publish();
}

void LocalMediaOutputPlayer::closeSilence()
{
    m_silence.reset();
    m_silenceDeviceID.clear();
}
