#include "SoundServerLink.h"

#include "SoundStreamClock.h"
#include "model/Log.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pulse/pulseaudio.h>

namespace {

// After a loss, or an attempt that failed, the server is tried again this soon, then at this pace.
constexpr int reconnectEveryMs = 500;
// A server that takes the connection but does not answer it is given up on and tried again after this.
constexpr int connectBoundMs = 3000;
// A stream that the server refused on an output it lists is asked for again after this, then half as often
// each time up to the longest wait; a stream whose output is missing waits for the server's list to name it.
constexpr int streamRetryMs = 1000;
constexpr int streamRetryLongestMs = 16000;
// How long a new stream's clock waits for the server to make the stream: a healthy server makes it within
// milliseconds, and its sound then starts with the first sample. A server that takes longer costs the start
// of the sound, never the picture.
constexpr int firstOpenBoundMs = 200;
// A connected server is asked something at this pace. One that has not answered for hangBoundMs hangs: its
// streams' clocks run on their own until it answers again (its connection and streams stay: it may go on).
// How long an output takes its sound is no sign (an output may hold a second of sound); an unanswered
// question is. Between a hang's start and its finding the streams take nothing and their clocks stand once
// their buffer has run out: the pictures stand up to about heartbeatEveryMs + hangBoundMs - defaultBufferMs.
// After logBoundMs the hang is logged as a server away.
constexpr int heartbeatEveryMs = 50;
constexpr int hangBoundMs = 250;
constexpr int logBoundMs = 2000;
// What a stream keeps ahead unless asked otherwise.
constexpr int defaultBufferMs = 100;

const QString lostLine =
    QStringLiteral("Lokale Output: Geluidsserver niet bereikbaar \u2014 verder zonder geluid");
const QString backLine = QStringLiteral("Lokale Output: Geluidsserver weer bereikbaar");

QString refusalLine(const QByteArray &output, const QAudioFormat &format, const char *reason)
{
    return QStringLiteral(
               "Lokale Output: Geluidsserver neemt geen geluid aan van %1 kanalen, %2 Hz, naar %3: %4")
        .arg(format.channelCount())
        .arg(format.sampleRate())
        .arg(output.isEmpty() ? QStringLiteral("standaard audio-uitgang") : QString::fromUtf8(output),
             QString::fromUtf8(reason));
}

double bytesPerSecond(const QAudioFormat &format)
{
    return std::max(1, format.bytesForDuration(1000000));
}

qint64 microseconds(const QAudioFormat &format, qint64 bytes)
{
    return qint64(double(bytes) * 1e6 / bytesPerSecond(format));
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

pa_sample_format_t sampleFormat(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return PA_SAMPLE_U8;
    case QAudioFormat::Int16:
        return PA_SAMPLE_S16NE;
    case QAudioFormat::Int32:
        return PA_SAMPLE_S32NE;
    case QAudioFormat::Float:
        return PA_SAMPLE_FLOAT32NE;
    default:
        return PA_SAMPLE_INVALID;
    }
}

pa_channel_position_t serverPosition(QAudioFormat::AudioChannelPosition position, int *aux)
{
    switch (position) {
    case QAudioFormat::FrontLeft:
        return PA_CHANNEL_POSITION_FRONT_LEFT;
    case QAudioFormat::FrontRight:
        return PA_CHANNEL_POSITION_FRONT_RIGHT;
    case QAudioFormat::FrontCenter:
        return PA_CHANNEL_POSITION_FRONT_CENTER;
    case QAudioFormat::LFE:
    case QAudioFormat::LFE2:
        return PA_CHANNEL_POSITION_LFE;
    case QAudioFormat::BackLeft:
        return PA_CHANNEL_POSITION_REAR_LEFT;
    case QAudioFormat::BackRight:
        return PA_CHANNEL_POSITION_REAR_RIGHT;
    case QAudioFormat::FrontLeftOfCenter:
        return PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER;
    case QAudioFormat::FrontRightOfCenter:
        return PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER;
    case QAudioFormat::BackCenter:
        return PA_CHANNEL_POSITION_REAR_CENTER;
    case QAudioFormat::SideLeft:
        return PA_CHANNEL_POSITION_SIDE_LEFT;
    case QAudioFormat::SideRight:
        return PA_CHANNEL_POSITION_SIDE_RIGHT;
    case QAudioFormat::TopCenter:
        return PA_CHANNEL_POSITION_TOP_CENTER;
    case QAudioFormat::TopFrontLeft:
        return PA_CHANNEL_POSITION_TOP_FRONT_LEFT;
    case QAudioFormat::TopFrontCenter:
        return PA_CHANNEL_POSITION_TOP_FRONT_CENTER;
    case QAudioFormat::TopFrontRight:
        return PA_CHANNEL_POSITION_TOP_FRONT_RIGHT;
    case QAudioFormat::TopBackLeft:
        return PA_CHANNEL_POSITION_TOP_REAR_LEFT;
    case QAudioFormat::TopBackCenter:
        return PA_CHANNEL_POSITION_TOP_REAR_CENTER;
    case QAudioFormat::TopBackRight:
        return PA_CHANNEL_POSITION_TOP_REAR_RIGHT;
    default:
        // Places the server has no name for are heard nowhere rather than somewhere wrong.
        return pa_channel_position_t(PA_CHANNEL_POSITION_AUX0 + std::min((*aux)++, 31));
    }
}

// Where each channel of sound in that format is meant to be heard: the places its format names (the media
// backend names them for a clip's channels), else the usual order for the count (5.1 for six, 7.1 for
// eight). Without a map the server takes its own default for the count, which puts a 5.1 clip's channels in
// the wrong places and has none for eight.
pa_channel_map soundChannelMap(const QAudioFormat &format)
{
    pa_channel_map map;
    pa_channel_map_init(&map);
    const int channels = format.channelCount();
    if (channels <= 0 || channels > int(PA_CHANNELS_MAX))
        return map;
    if (channels == 1) {
        pa_channel_map_init_mono(&map);
        return map;
    }
    quint32 config = format.channelConfig();
    if (int(qPopulationCount(config)) != channels)
        config = QAudioFormat::defaultChannelConfigForChannelCount(channels);
    if (int(qPopulationCount(config)) != channels) {
        pa_channel_map_init_extend(&map, unsigned(channels), PA_CHANNEL_MAP_WAVEEX);
        return map;
    }
    map.channels = uint8_t(channels);
    int aux = 0;
    int channel = 0;
    for (int position = 0; position < QAudioFormat::NChannelPositions; ++position) {
        if (config & (1u << position))
            map.map[channel++] = serverPosition(QAudioFormat::AudioChannelPosition(position), &aux);
    }
    return map;
}

template <typename Sample> void scale(const char *from, char *to, qint64 bytes, qreal volume)
{
    const qint64 count = bytes / qint64(sizeof(Sample));
    for (qint64 i = 0; i < count; ++i) {
        Sample sample;
        std::memcpy(&sample, from + i * qint64(sizeof(Sample)), sizeof(Sample));
        sample = Sample(sample * volume);
        std::memcpy(to + i * qint64(sizeof(Sample)), &sample, sizeof(Sample));
    }
}

// The sound at that volume (below 1). Done here rather than with the server's volume of the stream, which a
// server may apply to every stream of the program, or to the output itself.
void copyAtVolume(const QAudioFormat &format, const char *from, char *to, qint64 bytes, qreal volume)
{
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        for (qint64 i = 0; i < bytes; ++i)
            to[i] = char(quint8(128 + (quint8(from[i]) - 128) * volume));
        return;
    case QAudioFormat::Int16:
        scale<qint16>(from, to, bytes, volume);
        return;
    case QAudioFormat::Int32:
        scale<qint32>(from, to, bytes, volume);
        return;
    case QAudioFormat::Float:
        scale<float>(from, to, bytes, volume);
        return;
    default:
        std::memcpy(to, from, size_t(bytes));
    }
}

} // namespace

struct SoundStream::State {
    // The server's stream while there is one; ready once the server has made it.
    pa_stream *server = nullptr;
    bool ready = false;
    // The server made a stream for this one at least once.
    bool everReady = false;
    bool closed = false;
    bool retryPending = false;
    // The next wait before a refused stream is asked for again.
    int retryMs = streamRetryMs;
    // The server cannot take sound in this format at all: asked for no more. A refusal is logged once.
    bool unplayable = false;
    bool refusalLogged = false;
    bool paused = false;
    qreal volume = 1.0;
    qint64 openedAtNs = 0;
    // Bytes the writer handed over in all, and of those, bytes that went to the current server stream.
    qint64 written = 0;
    qint64 writtenToServer = 0;
    // The server hung while this stream was heard: the stream's clock ran on its own, and the server stream
    // is taken up again from where it is once the server answers.
    bool stalled = false;
    SoundStreamClock clock{0};
};

class SoundServerLinkPrivate {
public:
    void start();
    void lock() { pa_threaded_mainloop_lock(loop); }
    void unlock() { pa_threaded_mainloop_unlock(loop); }

    // All of the following run with the loop's lock held.
    void connectNow();
    void after(int ms, std::function<void()> task);
    void scheduleReconnect();
    void ready();
    void lost(pa_context *context);
    void refreshOutputs();
    void heartbeat(quint64 forAttempt);
    void checkHang(qint64 now);
    void logLoss();
    void logReturn();
    void publish(QList<SoundOutput> list);
    void makeServerStream(SoundStream *stream);
    void dropServerStream(SoundStream *stream);
    void retryLater(SoundStream *stream);
    void refused(SoundStream *stream, int error, bool forGood);
    bool listed(const QByteArray &output) const;
    void close(SoundStream *stream);
    bool following(const SoundStream *stream) const;
    bool waitingForFirstOpen(const SoundStream *stream, qint64 now) const;
    qint64 processed(SoundStream *stream, qint64 now);
    void hangs();
    void answers();
    // What the stream takes now, and whether it goes to the server's stream (otherwise nowhere).
    qint64 room(SoundStream *stream, qint64 now, bool *toServer);
    // Sends what it can of the sound to the server's stream, and says how much that was.
    qint64 writeToServer(SoundStream *stream, const char *data, qint64 length);

    static void onContextState(pa_context *context, void *data);
    static void onSubscription(pa_context *context, pa_subscription_event_type_t type, uint32_t, void *data);
    static void onServerInfo(pa_context *context, const pa_server_info *info, void *data);
    static void onSinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *data);
    static void onStreamState(pa_stream *server, void *data);
    static void onSilenceWanted(pa_stream *server, size_t bytes, void *data);
    static void onOrphanState(pa_stream *server, void *data);

    pa_threaded_mainloop *loop = nullptr;
    pa_mainloop_api *api = nullptr;
    pa_context *context = nullptr;
    bool connected = false;
    // The loss has been logged, and the return will be.
    bool lossLogged = false;
    bool reconnectPending = false;
    // The heartbeat's question is out; and since when the server has answered none (0: it answered the last).
    // A reply without an answer (libpulse gives up on a question after 30 s) is no answer.
    bool heartbeatOutstanding = false;
    qint64 unansweredSinceNs = 0;
    bool hanging = false;
    quint64 attempt = 0;
    QByteArray defaultName;
    QList<SoundOutput> listing;
    quint64 nextStreamId = 1;
    QHash<quint64, SoundStream *> streams;

    // The outputs, readable without the loop's lock.
    mutable QMutex outputsMutex;
    QList<SoundOutput> outputs;
    std::function<void()> observer;
    // Set once the first list came, or the first attempt failed.
    std::mutex firstMutex;
    std::condition_variable firstCondition;
    bool firstOutcome = false;
    std::atomic<bool> isConnected{false};
};

// ---- the link's own thread -------------------------------------------------------------------------------

void SoundServerLinkPrivate::start()
{
    loop = pa_threaded_mainloop_new();
    if (!loop)
        qFatal("The sound library could not make its main loop");
    pa_threaded_mainloop_set_name(loop, "Geluidsserver");
    api = pa_threaded_mainloop_get_api(loop);
    lock();
    if (pa_threaded_mainloop_start(loop) < 0)
        qFatal("The sound library could not start its main loop");
    connectNow();
    unlock();
}

void SoundServerLinkPrivate::after(int ms, std::function<void()> task)
{
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(ms) * PA_USEC_PER_MSEC);
    auto *held = new std::function<void()>(std::move(task));
    api->time_new(
        api, &when,
        [](pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *data) {
            auto *task = static_cast<std::function<void()> *>(data);
            api->time_free(event);
            (*task)();
            delete task;
        },
        held);
}

void SoundServerLinkPrivate::connectNow()
{
    reconnectPending = false;
    const quint64 thisAttempt = ++attempt;
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Lumastage");
    // No memory shared with the server, and so no ring buffer of the connection's: libpulse 16 spins for good
    // in its connection's teardown (holding the loop's lock, so every writer waits for good too) when the
    // server dies while that ring is being set up, and a server dies as it takes a connection easily enough
    // (one that crashes at its start, or killed while it restarts). The sound then crosses the socket: a
    // copy more of a few hundred kilobytes a second.
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "1");
    pa_context *made = pa_context_new_with_proplist(api, "Lumastage", properties);
    pa_proplist_free(properties);
    if (!made) {
        scheduleReconnect();
        return;
    }
    context = made;
    pa_context_set_state_callback(made, onContextState, this);
    pa_context_set_subscribe_callback(made, onSubscription, this);
    if (pa_context_connect(made, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        lost(made);
        return;
    }
    // A server that took the connection and hangs never fails it: it is given up on here.
    after(connectBoundMs, [this, made, thisAttempt] {
        if (context == made && attempt == thisAttempt && !connected)
            lost(made);
    });
}

void SoundServerLinkPrivate::scheduleReconnect()
{
    if (reconnectPending)
        return;
    reconnectPending = true;
    after(reconnectEveryMs, [this] {
        if (!context)
            connectNow();
        else
            reconnectPending = false;
    });
}

void SoundServerLinkPrivate::onContextState(pa_context *context, void *data)
{
    auto *link = static_cast<SoundServerLinkPrivate *>(data);
    if (context != link->context)
        return;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        link->ready();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // Let go of outside the sound library's own report.
        link->after(0, [link, context] { link->lost(context); });
        break;
    default:
        break;
    }
}

void SoundServerLinkPrivate::ready()
{
    connected = true;
    isConnected = true;
    hanging = false;
    logReturn();
    heartbeatOutstanding = false;
    unansweredSinceNs = 0;
    heartbeat(attempt);
    pa_operation *subscribing = pa_context_subscribe(
        context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
        nullptr);
    if (subscribing)
        pa_operation_unref(subscribing);
    refreshOutputs();
    for (SoundStream *stream : std::as_const(streams))
        makeServerStream(stream);
}

void SoundServerLinkPrivate::lost(pa_context *lostContext)
{
    if (lostContext != context)
        return;
    for (SoundStream *stream : std::as_const(streams))
        dropServerStream(stream);
    pa_context_set_state_callback(lostContext, nullptr, nullptr);
    pa_context_set_subscribe_callback(lostContext, nullptr, nullptr);
    pa_context_disconnect(lostContext);
    pa_context_unref(lostContext);
    context = nullptr;
    const bool wasConnected = connected;
    connected = false;
    hanging = false;
    isConnected = false;
    if (wasConnected || !firstOutcome)
        logLoss();
    if (!firstOutcome) {
        const std::lock_guard guard(firstMutex);
        firstOutcome = true;
        firstCondition.notify_all();
    }
    scheduleReconnect();
}

void SoundServerLinkPrivate::logLoss()
{
    if (lossLogged)
        return;
    lossLogged = true;
    logLine(lostLine);
}

void SoundServerLinkPrivate::logReturn()
{
    if (!lossLogged)
        return;
    lossLogged = false;
    logLine(backLine);
}

void SoundServerLinkPrivate::heartbeat(quint64 forAttempt)
{
    if (!connected || attempt != forAttempt)
        return;
    const qint64 now = nowNs();
    if (!heartbeatOutstanding) {
        heartbeatOutstanding = true;
        if (unansweredSinceNs == 0)
            unansweredSinceNs = now;
        pa_operation *asking = pa_context_get_server_info(
            context,
            [](pa_context *asked, const pa_server_info *info, void *data) {
                auto *link = static_cast<SoundServerLinkPrivate *>(data);
                if (asked != link->context)
                    return;
                link->heartbeatOutstanding = false;
                if (!info)
                    return;
                link->unansweredSinceNs = 0;
                link->answers();
            },
            this);
        if (asking)
            pa_operation_unref(asking);
        else
            heartbeatOutstanding = false;
    }
    checkHang(now);
    after(heartbeatEveryMs, [this, forAttempt] { heartbeat(forAttempt); });
}

// Also asked at every write, so that a hang is found as soon as its bound has passed, not at the next beat.
void SoundServerLinkPrivate::checkHang(qint64 now)
{
    if (!connected || unansweredSinceNs == 0)
        return;
    if (now - unansweredSinceNs > qint64(hangBoundMs) * 1000000)
        hangs();
    if (now - unansweredSinceNs > qint64(logBoundMs) * 1000000)
        logLoss();
}

void SoundServerLinkPrivate::hangs()
{
    if (hanging)
        return;
    const qint64 now = nowNs();
    for (SoundStream *stream : std::as_const(streams)) {
        if (following(stream)) {
            // The clock goes on from what was played.
            processed(stream, now);
            stream->m_state->stalled = true;
        }
    }
    hanging = true;
}

void SoundServerLinkPrivate::answers()
{
    logReturn();
    if (!hanging)
        return;
    hanging = false;
    const qint64 now = nowNs();
    for (SoundStream *stream : std::as_const(streams)) {
        SoundStream::State &state = *stream->m_state;
        if (!state.stalled)
            continue;
        // The clock ran on by itself up to now.
        processed(stream, now);
        state.stalled = false;
        if (!state.server || !state.ready)
            continue;
        // The writer's time from here on is the stream's from where the server's writing stands: what the
        // server still holds from before the hang plays first, and the clock waits for it. (Dropping that
        // with a flush would move the server's write index back behind what was counted as written to it, and
        // the clock would wait for that much more after every hang.)
        state.clock.join(microseconds(stream->m_format, state.written),
                         microseconds(stream->m_format, state.writtenToServer));
    }
}

// ---- the list of outputs ----------------------------------------------------------------------------------

void SoundServerLinkPrivate::onSubscription(pa_context *context, pa_subscription_event_type_t type, uint32_t,
                                            void *data)
{
    auto *link = static_cast<SoundServerLinkPrivate *>(data);
    if (context != link->context)
        return;
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SERVER)
        link->refreshOutputs();
}

void SoundServerLinkPrivate::refreshOutputs()
{
    // The server answers in order: the default output's name comes before the end of the list.
    if (pa_operation *asking = pa_context_get_server_info(context, onServerInfo, this))
        pa_operation_unref(asking);
    listing.clear();
    if (pa_operation *asking = pa_context_get_sink_info_list(context, onSinkInfo, this))
        pa_operation_unref(asking);
}

void SoundServerLinkPrivate::onServerInfo(pa_context *context, const pa_server_info *info, void *data)
{
    auto *link = static_cast<SoundServerLinkPrivate *>(data);
    if (context == link->context && info)
        link->defaultName = QByteArray(info->default_sink_name ? info->default_sink_name : "");
}

void SoundServerLinkPrivate::onSinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *data)
{
    auto *link = static_cast<SoundServerLinkPrivate *>(data);
    if (context != link->context)
        return;
    if (eol == 0 && info) {
        SoundOutput output;
        output.name = QByteArray(info->name ? info->name : "");
        output.description = QString::fromUtf8(info->description ? info->description : "");
        if (!output.name.isEmpty())
            link->listing.append(output);
        return;
    }
    if (eol < 0)
        return;
    QList<SoundOutput> list = std::exchange(link->listing, {});
    for (SoundOutput &output : list)
        output.isDefault = output.name == link->defaultName;
    link->publish(std::move(list));
}

void SoundServerLinkPrivate::publish(QList<SoundOutput> list)
{
    bool changed = false;
    {
        const QMutexLocker locker(&outputsMutex);
        changed = outputs != list;
        outputs = std::move(list);
    }
    if (!firstOutcome) {
        const std::lock_guard guard(firstMutex);
        firstOutcome = true;
        firstCondition.notify_all();
    }
    if (changed && observer)
        observer();
    // A stream whose output was missing is made as soon as the output is there again.
    for (SoundStream *stream : std::as_const(streams))
        makeServerStream(stream);
}

bool SoundServerLinkPrivate::listed(const QByteArray &output) const
{
    if (output.isEmpty())
        return true;
    const QMutexLocker locker(&outputsMutex);
    return std::any_of(outputs.cbegin(), outputs.cend(),
                       [&](const SoundOutput &known) { return known.name == output; });
}

// ---- the streams ------------------------------------------------------------------------------------------

void SoundServerLinkPrivate::makeServerStream(SoundStream *stream)
{
    SoundStream::State &state = *stream->m_state;
    if (!connected || state.server || state.closed || state.unplayable)
        return;
    // An output that is missing is never stood in for by another: its stream waits for it.
    if (!listed(stream->m_output))
        return;
    pa_sample_spec spec;
    spec.format = sampleFormat(stream->m_format.sampleFormat());
    spec.rate = uint32_t(stream->m_format.sampleRate());
    spec.channels = uint8_t(stream->m_format.channelCount());
    const pa_channel_map channels = soundChannelMap(stream->m_format);
    if (!pa_sample_spec_valid(&spec) || !pa_channel_map_compatible(&channels, &spec)) {
        refused(stream, PA_ERR_INVALID, true);
        return;
    }
    pa_stream *server =
        pa_stream_new(context, stream->m_silence ? "Lumastage stilte" : "Lumastage", &spec, &channels);
    if (!server) {
        refused(stream, pa_context_errno(context), true);
        return;
    }
    pa_stream_set_state_callback(server, onStreamState, stream);
    if (stream->m_silence)
        pa_stream_set_write_callback(server, onSilenceWanted, stream);
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(stream->m_bufferBytes);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    // A stream on a chosen output stays there: the server would move it to its default when the output goes
    // away, or when the default changes. Only a stream on the server's default follows the default.
    const auto flags =
        pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                          PA_STREAM_ADJUST_LATENCY | (stream->m_output.isEmpty() ? 0 : PA_STREAM_DONT_MOVE));
    // Known as this stream's before the connect: the server's answer may come within it.
    state.server = server;
    state.ready = false;
    if (pa_stream_connect_playback(server,
                                   stream->m_output.isEmpty() ? nullptr : stream->m_output.constData(),
                                   &buffer, flags, nullptr, nullptr) < 0) {
        state.server = nullptr;
        pa_stream_set_state_callback(server, nullptr, nullptr);
        pa_stream_set_write_callback(server, nullptr, nullptr);
        pa_stream_unref(server);
        refused(stream, pa_context_errno(context), false);
        return;
    }
}

void SoundServerLinkPrivate::onStreamState(pa_stream *server, void *data)
{
    auto *stream = static_cast<SoundStream *>(data);
    SoundServerLinkPrivate *link = stream->m_link;
    SoundStream::State &state = *stream->m_state;
    if (state.server != server)
        return;
    switch (pa_stream_get_state(server)) {
    case PA_STREAM_READY: {
        const qint64 now = nowNs();
        // The writer's time from here on is the server stream's from its start.
        link->processed(stream, now);
        state.ready = true;
        state.everReady = true;
        state.stalled = link->hanging;
        state.writtenToServer = 0;
        state.retryMs = streamRetryMs;
        state.clock.join(microseconds(stream->m_format, state.written), 0);
        if (state.paused)
            if (pa_operation *corking = pa_stream_cork(server, 1, nullptr, nullptr))
                pa_operation_unref(corking);
        break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED: {
        const int error = link->context ? pa_context_errno(link->context) : PA_ERR_UNKNOWN;
        // The library holds the stream through its own report.
        link->dropServerStream(stream);
        // A stream ended with its connection is the connection's loss, which is handled on its own.
        if (!link->connected || !link->context || pa_context_get_state(link->context) != PA_CONTEXT_READY)
            break;
        // Its output went away (or was not there after all): the stream comes back with it, made when the
        // server lists the output again (or in a second, if it still does: a stream ended by hand).
        if (error == PA_ERR_NOENTITY || error == PA_ERR_KILLED) {
            state.retryMs = streamRetryMs;
            link->retryLater(stream);
        } else {
            link->refused(stream, error, false);
        }
        break;
    }
    default:
        break;
    }
}

void SoundServerLinkPrivate::onSilenceWanted(pa_stream *server, size_t bytes, void *)
{
    void *buffer = nullptr;
    size_t size = bytes;
    if (pa_stream_begin_write(server, &buffer, &size) < 0 || !buffer)
        return;
    std::memset(buffer, 0, size);
    pa_stream_write(server, buffer, size, nullptr, 0, PA_SEEK_RELATIVE);
}

void SoundServerLinkPrivate::dropServerStream(SoundStream *stream)
{
    SoundStream::State &state = *stream->m_state;
    pa_stream *server = std::exchange(state.server, nullptr);
    if (!server)
        return;
    // The clock goes on from what was played.
    processed(stream, nowNs());
    state.ready = false;
    state.stalled = false;
    pa_stream_set_state_callback(server, nullptr, nullptr);
    pa_stream_set_write_callback(server, nullptr, nullptr);
    pa_stream_unref(server);
}

void SoundServerLinkPrivate::retryLater(SoundStream *stream)
{
    SoundStream::State &state = *stream->m_state;
    if (state.retryPending)
        return;
    state.retryPending = true;
    const int waitMs = state.retryMs;
    state.retryMs = std::min(state.retryMs * 2, streamRetryLongestMs);
    const quint64 id = stream->m_id;
    after(waitMs, [this, id] {
        SoundStream *again = streams.value(id);
        if (!again)
            return;
        again->m_state->retryPending = false;
        makeServerStream(again);
    });
}

// A refusal on an output the server lists is said once; the stream is asked for again less and less often,
// or never again when the server cannot take its format at all (forGood). Its clock runs on meanwhile.
void SoundServerLinkPrivate::refused(SoundStream *stream, int error, bool forGood)
{
    SoundStream::State &state = *stream->m_state;
    if (!state.refusalLogged) {
        state.refusalLogged = true;
        logLine(refusalLine(stream->m_output, stream->m_format, pa_strerror(error)));
    }
    if (forGood)
        state.unplayable = true;
    else
        retryLater(stream);
}

void SoundServerLinkPrivate::onOrphanState(pa_stream *server, void *)
{
    switch (pa_stream_get_state(server)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(server);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(server, nullptr, nullptr);
        pa_stream_unref(server);
        break;
    default:
        break;
    }
}

void SoundServerLinkPrivate::close(SoundStream *stream)
{
    SoundStream::State &state = *stream->m_state;
    state.closed = true;
    streams.remove(stream->m_id);
    pa_stream *server = std::exchange(state.server, nullptr);
    if (!server)
        return;
    pa_stream_set_write_callback(server, nullptr, nullptr);
    if (pa_stream_get_state(server) == PA_STREAM_CREATING) {
        // A disconnect does nothing to a stream that the server has not made yet, and a server that answers
        // late would then keep it for good: it is taken down once made.
        pa_stream_set_state_callback(server, onOrphanState, nullptr);
        return;
    }
    pa_stream_set_state_callback(server, nullptr, nullptr);
    pa_stream_disconnect(server);
    pa_stream_unref(server);
}

bool SoundServerLinkPrivate::following(const SoundStream *stream) const
{
    const SoundStream::State &state = *stream->m_state;
    return state.server && state.ready && !state.stalled;
}

bool SoundServerLinkPrivate::waitingForFirstOpen(const SoundStream *stream, qint64 now) const
{
    const SoundStream::State &state = *stream->m_state;
    return connected && !state.everReady && state.server &&
           now - state.openedAtNs < qint64(firstOpenBoundMs) * 1000000;
}

qint64 SoundServerLinkPrivate::processed(SoundStream *stream, qint64 now)
{
    SoundStream::State &state = *stream->m_state;
    const qint64 writtenUs = microseconds(stream->m_format, state.written);
    if (following(stream)) {
        const pa_timing_info *timing = pa_stream_get_timing_info(state.server);
        if (!timing || timing->read_index_corrupt)
            return state.clock.stand(now);
        SoundStreamClock::ServerReport report;
        report.readUs = microseconds(stream->m_format, timing->read_index);
        report.playing = timing->playing != 0;
        struct timeval wall;
        pa_gettimeofday(&wall);
        report.ageUs = pa_timeval_cmp(&wall, &timing->timestamp) > 0
                           ? qint64(pa_timeval_diff(&wall, &timing->timestamp))
                           : 0;
        report.transportUs = qint64(timing->transport_usec);
        report.sinkLatencyUs = qint64(timing->sink_usec);
        return state.clock.follow(report, state.paused, now, writtenUs);
    }
    if (state.paused || waitingForFirstOpen(stream, now))
        return state.clock.stand(now);
    // Played at the pace it would have been, as far as anything was written.
    return state.clock.runOn(now, writtenUs);
}

qint64 SoundServerLinkPrivate::room(SoundStream *stream, qint64 now, bool *toServer)
{
    SoundStream::State &state = *stream->m_state;
    *toServer = false;
    if (state.paused || state.closed)
        return 0;
    checkHang(now);
    if (following(stream)) {
        const size_t room = pa_stream_writable_size(state.server);
        if (room == size_t(-1))
            return 0;
        *toServer = true;
        return qint64(room);
    }
    if (waitingForFirstOpen(stream, now))
        return 0;
    // Nothing hears it: taken at the pace it would have been played, a buffer ahead.
    const qint64 processedUs = processed(stream, now);
    const qint64 aheadBytes =
        state.written - qint64(double(processedUs) * bytesPerSecond(stream->m_format) / 1e6);
    const qint64 frame = std::max(1, stream->m_format.bytesPerFrame());
    return std::max<qint64>(0, stream->m_bufferBytes - aheadBytes) / frame * frame;
}

qint64 SoundServerLinkPrivate::writeToServer(SoundStream *stream, const char *data, qint64 length)
{
    SoundStream::State &state = *stream->m_state;
    // The server hands out one block of its memory at a time (about 64 KiB): a longer write takes several.
    qint64 sent = 0;
    while (sent < length) {
        void *buffer = nullptr;
        size_t size = size_t(length - sent);
        if (pa_stream_begin_write(state.server, &buffer, &size) < 0 || !buffer || size == 0)
            break;
        size = std::min(size, size_t(length - sent));
        if (state.volume < 1.0)
            copyAtVolume(stream->m_format, data + sent, static_cast<char *>(buffer), qint64(size),
                         state.volume);
        else
            std::memcpy(buffer, data + sent, size);
        if (pa_stream_write(state.server, buffer, size, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            pa_stream_cancel_write(state.server);
            break;
        }
        sent += qint64(size);
    }
    state.writtenToServer += sent;
    return sent;
}

// ---- SoundStream ------------------------------------------------------------------------------------------

SoundStream::SoundStream(SoundServerLinkPrivate *link, const QByteArray &output, const QAudioFormat &format,
                         qsizetype bufferBytes, bool silence)
    : m_link(link), m_output(output), m_format(format), m_bufferBytes(bufferBytes), m_silence(silence),
      m_id(link->nextStreamId++), m_state(std::make_unique<State>())
{
    m_state->openedAtNs = nowNs();
    m_state->clock = SoundStreamClock(m_state->openedAtNs);
}

SoundStream::~SoundStream()
{
    m_link->lock();
    m_link->close(this);
    m_link->unlock();
}

qint64 SoundStream::write(const char *data, qint64 length)
{
    if (length <= 0)
        return 0;
    m_link->lock();
    bool toServer = false;
    qint64 taken = std::min(length, m_link->room(this, nowNs(), &toServer));
    // Only what reached the server counts as written to it: the rest is the writer's to hand over again.
    if (toServer)
        taken = m_link->writeToServer(this, data, taken);
    m_state->written += taken;
    m_link->unlock();
    return taken;
}

qint64 SoundStream::bytesFree()
{
    m_link->lock();
    bool toServer = false;
    const qint64 free = m_link->room(this, nowNs(), &toServer);
    m_link->unlock();
    return free;
}

qint64 SoundStream::processedUSecs()
{
    m_link->lock();
    const qint64 result = m_link->processed(this, nowNs());
    m_link->unlock();
    return result;
}

void SoundStream::setVolume(qreal volume)
{
    m_link->lock();
    m_state->volume = std::clamp<qreal>(volume, 0, 1);
    m_link->unlock();
}

void SoundStream::setPaused(bool paused)
{
    m_link->lock();
    State &state = *m_state;
    if (state.paused != paused) {
        m_link->processed(this, nowNs());
        state.paused = paused;
        if (state.server && state.ready)
            if (pa_operation *corking = pa_stream_cork(state.server, paused ? 1 : 0, nullptr, nullptr))
                pa_operation_unref(corking);
    }
    m_link->unlock();
}

// ---- SoundServerLink --------------------------------------------------------------------------------------

SoundServerLink::SoundServerLink() : d(new SoundServerLinkPrivate) {}

SoundServerLink &SoundServerLink::instance()
{
    static SoundServerLink *const link = [] {
        auto *made = new SoundServerLink;
        made->d->start();
        return made;
    }();
    return *link;
}

bool SoundServerLink::waitForFirstOutcome(int ms)
{
    std::unique_lock lock(d->firstMutex);
    return d->firstCondition.wait_for(lock, std::chrono::milliseconds(ms),
                                      [this] { return d->firstOutcome; });
}

QList<SoundOutput> SoundServerLink::outputs() const
{
    const QMutexLocker locker(&d->outputsMutex);
    return d->outputs;
}

bool SoundServerLink::isConnected() const
{
    return d->isConnected;
}

void SoundServerLink::setOutputsObserver(std::function<void()> observer)
{
    d->lock();
    d->observer = std::move(observer);
    d->unlock();
}

std::shared_ptr<SoundStream> SoundServerLink::openStream(const QByteArray &output, const QAudioFormat &format,
                                                         qsizetype bufferBytes)
{
    if (bufferBytes <= 0)
        bufferBytes = format.bytesForDuration(qint64(defaultBufferMs) * 1000);
    d->lock();
    std::shared_ptr<SoundStream> stream(new SoundStream(d, output, format, bufferBytes, false));
    d->streams.insert(stream->m_id, stream.get());
    d->makeServerStream(stream.get());
    d->unlock();
    return stream;
}

std::shared_ptr<SoundStream> SoundServerLink::openSilence(const QByteArray &output)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    d->lock();
    std::shared_ptr<SoundStream> stream(
        new SoundStream(d, output, format, format.bytesForDuration(qint64(defaultBufferMs) * 1000), true));
    d->streams.insert(stream->m_id, stream.get());
    d->makeServerStream(stream.get());
    d->unlock();
    return stream;
}
