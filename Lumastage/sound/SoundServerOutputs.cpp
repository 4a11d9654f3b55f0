/*
 * Serves Qt Multimedia's lists of sound outputs and its audio sinks from SoundServerLink, on Qt
 * 6.4 only; on any other Qt both public functions report that nothing is installed.
 * SoundServerDevices turns the link's outputs into QAudioDevices and makes one SoundServerSink per
 * requested device. A sink's open() asks the link for a SoundStream on the device's id, which its
 * push writer or its 10 ms pull timer then feeds. The first list or sink request registers, once,
 * an observer that queues audioOutputsChanged onto the application's thread. A mutex and a flag,
 * set by a Qt post routine as the application goes, guard that queueing. The devices object is
 * installed by a static initializer as the library loads.
 */
#include "SoundServerOutputs.h"

#include "SoundServerLink.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <mutex>

#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define LUMASTAGE_SOUND_OUTPUTS 1
#include "QtMultimediaPlatform64.h"
#endif

#ifdef LUMASTAGE_SOUND_OUTPUTS

namespace {

// A QAudioSink's sound, into a SoundStream. Push mode (start() hands out a device to write into) is what the
// media backend uses; pull mode reads from the source on the sink's own thread every 10 ms.
class SoundServerSink : public QPlatformAudioSink {
public:
    // output is the device id handed to openStream; an empty one is the server's default output.
    SoundServerSink(const QByteArray &output, QObject *parent) : QPlatformAudioSink(parent), m_output(output)
    {
    }
    // Destroying the sink releases its stream and deletes the writer device that start() handed
    // out.
    ~SoundServerSink() override { close(); }

    // Pull mode. Each start first drops whatever a previous start made, so a sink holds at most
    // one stream. An invalid format leaves the sink Stopped with OpenError. The timer is the
    // sink's child, so it fires on the sink's thread.
    void start(QIODevice *source) override
    {
        close();
        if (!open())
            return;
        m_source = source;
        m_pull = new QTimer(this);
        m_pull->setInterval(10);
        QObject::connect(m_pull, &QTimer::timeout, this, [this] { pull(); });
        m_pull->start();
        setState(QAudio::ActiveState);
    }

    // Push mode. The returned device writes straight into the stream. The sink starts Idle and
    // turns Active on the first write the stream takes anything of. The sink owns the device and
    // deletes it on the next start, stop or destruction.
    QIODevice *start() override
    {
        close();
        if (!open())
            return nullptr;
        m_writer = new Writer(this);
        m_writer->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        setState(QAudio::IdleState);
        return m_writer;
    }

    // Stopping a sink that is already stopped emits nothing. Otherwise the stream is released and
    // the error cleared before Stopped is announced.
    void stop() override
    {
        if (m_state == QAudio::StoppedState)
            return;
        close();
        setError(QAudio::NoError);
        setState(QAudio::StoppedState);
    }
    void reset() override { stop(); }
    // Only an Active or Idle sink suspends. Pausing the stream makes its clock stand, so
    // processedUSecs holds still while suspended.
    void suspend() override
    {
        if (m_state != QAudio::ActiveState && m_state != QAudio::IdleState)
            return;
        if (m_stream)
            m_stream->setPaused(true);
        setState(QAudio::SuspendedState);
    }
    // Resuming goes to Active in pull mode and to Idle in push mode; a push sink turns Active
    // again on its next accepted write.
    void resume() override
    {
        if (m_state != QAudio::SuspendedState)
            return;
        if (m_stream)
            m_stream->setPaused(false);
        setState(m_source ? QAudio::ActiveState : QAudio::IdleState);
    }
    qsizetype bytesFree() const override
    {
        // Outside Active and Idle there is no room, matching write(), which takes nothing in those
        // states.
        return m_stream && (m_state == QAudio::ActiveState || m_state == QAudio::IdleState)
                   ? m_stream->bytesFree()
                   : 0;
    }
    void setBufferSize(qsizetype value) override { m_bufferSize = value; }
    qsizetype bufferSize() const override
    {
        // Without a set size this is 100 ms of the format. Example: 48 kHz stereo Int16 gives
        // 48000 × 4 bytes × 0.1 s = 19200 bytes. open() reads it only at start, so a size set
        // later applies from the next start.
        return m_bufferSize > 0 ? m_bufferSize : m_format.bytesForDuration(100000);
    }
    // Each start opens a new stream, so this counts from 0 again after every start and reads 0
    // while stopped.
    qint64 processedUSecs() const override { return m_stream ? m_stream->processedUSecs() : 0; }
    QAudio::Error error() const override { return m_error; }
    QAudio::State state() const override { return m_state; }
    void setFormat(const QAudioFormat &format) override { m_format = format; }
    QAudioFormat format() const override { return m_format; }
    void setVolume(qreal volume) override
    {
        // The clamped volume is kept across starts, because open() applies it to every new stream.
        m_volume = std::clamp<qreal>(volume, 0, 1);
        if (m_stream)
            m_stream->setVolume(m_volume);
    }
    qreal volume() const override { return m_volume; }

private:
    // Sequential and opened Unbuffered, so each write reaches writeData at once and a short return
    // tells the writer how much the stream took. Reading gives nothing.
    class Writer : public QIODevice {
    public:
        explicit Writer(SoundServerSink *sink) : m_sink(sink) {}
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *, qint64) override { return 0; }
        qint64 writeData(const char *data, qint64 length) override { return m_sink->write(data, length); }

    private:
        SoundServerSink *const m_sink;
    };

    // openStream returns at once even while the server is away. In that case the stream plays
    // nowhere at playing pace until it is heard, so an open with a valid format always succeeds.
    bool open()
    {
        if (!m_format.isValid()) {
            setError(QAudio::OpenError);
            setState(QAudio::StoppedState);
            return false;
        }
        m_stream = SoundServerLink::instance().openStream(m_output, m_format, bufferSize());
        m_stream->setVolume(m_volume);
        setError(QAudio::NoError);
        return true;
    }

    // Releases everything a start made. Bytes read from a pull source and not yet taken are lost
    // with m_pending.
    void close()
    {
        delete std::exchange(m_pull, nullptr);
        m_source = nullptr;
        m_pending.clear();
        delete std::exchange(m_writer, nullptr);
        m_stream.reset();
    }

    // Called through Writer::writeData in push mode.
    qint64 write(const char *data, qint64 length)
    {
        if (!m_stream || (m_state != QAudio::ActiveState && m_state != QAudio::IdleState))
            return 0;
        const qint64 taken = m_stream->write(data, length);
        if (taken > 0)
            setState(QAudio::ActiveState);
        return taken;
    }

    // Never reads more than the stream has room for, and leftovers go first. Example: with 3000
    // bytes pending, a stream that takes 1000 leaves 2000 and the source is not read on this tick.
    void pull()
    {
        if (!m_source || !m_stream || m_state == QAudio::SuspendedState)
            return;
        // What was read and not taken goes first: a source hands out what it has only once.
        if (!m_pending.isEmpty()) {
            m_pending.remove(0, m_stream->write(m_pending.constData(), m_pending.size()));
            if (!m_pending.isEmpty())
                return;
        }
        const qint64 wanted = m_stream->bytesFree();
        if (wanted <= 0)
            return;
        m_pending = m_source->read(wanted);
        // An empty read at the source's end stops the timer and idles the sink. An empty read
        // before the end just waits for the next tick.
        if (m_pending.isEmpty()) {
            if (m_source->atEnd()) {
                setState(QAudio::IdleState);
                m_pull->stop();
            }
            return;
        }
        m_pending.remove(0, m_stream->write(m_pending.constData(), m_pending.size()));
    }

    // Signals are sent only on a change of state or error.
    void setState(QAudio::State state)
    {
        if (m_state == state)
            return;
        m_state = state;
        emit stateChanged(state);
    }
    void setError(QAudio::Error error)
    {
        if (m_error == error)
            return;
        m_error = error;
        emit errorChanged(error);
    }

    const QByteArray m_output;
    QAudioFormat m_format;
    qsizetype m_bufferSize = 0;
    qreal m_volume = 1.0;
    std::shared_ptr<SoundStream> m_stream;
    Writer *m_writer = nullptr;
    QIODevice *m_source = nullptr;
    QTimer *m_pull = nullptr;
    QByteArray m_pending;
    QAudio::State m_state = QAudio::StoppedState;
    QAudio::Error m_error = QAudio::NoError;
};

// Serves outputs only: no inputs and no audio sources.
class SoundServerDevices : public QPlatformMediaDevices {
public:
    QList<QAudioDevice> audioInputs() const override { return {}; }

    QList<QAudioDevice> audioOutputs() const override
    {
        SoundServerLink &link = SoundServerLink::instance();
        watch(link);
        // An output's thread that sets up its sound finds the outputs of a server that is running; the GUI
        // thread never waits for the server, and hears of the list when it comes (QMediaDevices).
        const QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() != application->thread())
            link.waitForFirstOutcome(SoundServerLink::firstListBoundMs);
        // Builds new devices from the link's current list on each call; the list is empty until
        // the server was first reached.
        QList<QAudioDevice> devices;
        for (const SoundOutput &output : link.outputs())
            devices.append(outputDevice(output.name, output.description, output.isDefault));
        return devices;
    }

    // The device id is the server's name of the output, which createAudioSink passes back to the
    // sink as its output.
    static QAudioDevice outputDevice(const QByteArray &name, const QString &description, bool isDefault)
    {
        auto *device = new QAudioDevicePrivate(name, QAudioDevice::Output);
        device->description = description;
        device->isDefault = isDefault;
        // What the sound server takes: it converts anything else itself.
        device->minimumChannelCount = 1;
        device->maximumChannelCount = PA_CHANNELS_MAX_VALUE;
        device->minimumSampleRate = 1;
        device->maximumSampleRate = PA_RATE_MAX_VALUE;
        device->supportedSampleFormats = {QAudioFormat::UInt8, QAudioFormat::Int16, QAudioFormat::Int32,
                                          QAudioFormat::Float};
        device->preferredFormat.setChannelCount(2);
        device->preferredFormat.setSampleRate(48000);
        device->preferredFormat.setSampleFormat(QAudioFormat::Int16);
        return device->create();
    }

    QPlatformAudioSource *createAudioSource(const QAudioDevice &, QObject *) override { return nullptr; }

    // Any id is accepted, listed or not, and an empty id is the default output.
    QPlatformAudioSink *createAudioSink(const QAudioDevice &device, QObject *parent) override
    {
        watch(SoundServerLink::instance());
        return new SoundServerSink(device.id(), parent);
    }

private:
    // The sound library's PA_CHANNELS_MAX and PA_RATE_MAX.
    static constexpr int PA_CHANNELS_MAX_VALUE = 32;
    static constexpr int PA_RATE_MAX_VALUE = 48000 * 16;

    // QMediaDevices hears of a new list on the main thread, where its signal is sent from: the list of
    // QMediaDevices objects is Qt's, unguarded, and changes there.
    void watch(SoundServerLink &link) const
    {
        // Registered once per devices object, whichever thread asks first. The observer runs on
        // the link's thread and only queues a call, so it returns at once as setOutputsObserver
        // requires.
        std::call_once(m_watching, [this, &link] {
            link.setOutputsObserver([this] {
                const QMutexLocker locker(&applicationMutex());
                QCoreApplication *application = QCoreApplication::instance();
                if (application && !applicationGone())
                    QMetaObject::invokeMethod(
                        application, [this] { audioOutputsChanged(); }, Qt::QueuedConnection);
            });
            // Post routines run as the QCoreApplication is destroyed. Taking the same mutex here
            // means the observer either queues onto a living application or sees the flag set and
            // queues nothing.
            qAddPostRoutine([] {
                const QMutexLocker locker(&applicationMutex());
                applicationGone() = true;
            });
        });
    }
    // Function-local statics exist whenever the observer or the post routine first runs, whatever
    // the order of static initialization.
    static QMutex &applicationMutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static bool &applicationGone()
    {
        static bool gone = false;
        return gone;
    }

    mutable std::once_flag m_watching;
};

} // namespace

// Installed as the library is loaded, before main() and so before anything can ask Qt for sound.
extern "C" Q_DECL_EXPORT const bool lumastage_sound_outputs_installed = [] {
    // When the Qt multimedia platform does not match, nothing is installed and Qt keeps its own
    // devices.
    if (!qtMultimediaPlatformMatches())
        return false;
    QPlatformMediaDevices::setDevices(new SoundServerDevices);
    return true;
}();

bool soundServerOutputsInstalled()
{
    return lumastage_sound_outputs_installed;
}

QAudioDevice soundServerOutput(const QByteArray &name)
{
    if (!lumastage_sound_outputs_installed)
        return {};
    // The same device whatever the list says meanwhile: a device that compares unequal is a change of output
    // to the media backend, which makes its sink again.
    return SoundServerDevices::outputDevice(name, QString::fromUtf8(name), name.isEmpty());
}

#else

// Used when the Qt version is not 6.4: Qt's own sound system serves and no device is made.
bool soundServerOutputsInstalled()
{
    return false;
}

QAudioDevice soundServerOutput(const QByteArray &)
{
    return {};
}

#endif
