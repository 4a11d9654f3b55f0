#include "PulseAudioStreamOpenGuard.h"

#include "model/PulseAudioContextLock.h"
#include "model/PulseAudioLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>

// The sound library's own declarations (pulse/def.h, pulse/stream.h, pulse/context.h, pulse/mainloop-api.h,
// pulse/thread-mainloop.h); its headers are not needed for these.
extern "C" {
struct pa_stream;
struct pa_time_event;
struct timeval;
void pa_threaded_mainloop_wait(pa_threaded_mainloop *);
int pa_stream_disconnect(pa_stream *);
struct pa_buffer_attr {
    uint32_t maxlength;
    uint32_t tlength;
    uint32_t prebuf;
    uint32_t minreq;
    uint32_t fragsize;
};
using pa_time_event_cb_t = void (*)(struct pa_mainloop_api *, pa_time_event *, const struct timeval *,
                                    void *);
using pa_time_event_destroy_cb_t = void (*)(struct pa_mainloop_api *, pa_time_event *, void *);
// The leading members of the loop interface, up to the ones used here; the layout is the library's ABI.
struct pa_mainloop_api {
    void *userdata;
    void *ioNew;
    void *ioEnable;
    void *ioFree;
    void *ioSetDestroy;
    void *timeNew;
    void *timeRestart;
    void (*timeFree)(pa_time_event *);
    void (*timeSetDestroy)(pa_time_event *, pa_time_event_destroy_cb_t);
};
}

namespace {

// pa_stream_state_t.
enum StreamState { unconnected = 0, creating = 1, ready = 2 };

struct LibraryFunctions {
    int (*connectPlayback)(pa_stream *, const char *, const pa_buffer_attr *, int, const void *,
                           pa_stream *) = nullptr;
    int (*state)(const pa_stream *) = nullptr;
    const pa_buffer_attr *(*bufferAttr)(pa_stream *) = nullptr;
    pa_context *(*context)(const pa_stream *) = nullptr;
    pa_time_event *(*timeNew)(const pa_context *, uint64_t, pa_time_event_cb_t, void *) = nullptr;
    void (*timeRestart)(const pa_context *, pa_time_event *, uint64_t) = nullptr;
    uint64_t (*now)() = nullptr;
    pa_stream *(*ref)(pa_stream *) = nullptr;
    void (*unref)(pa_stream *) = nullptr;
    int (*inThread)(pa_threaded_mainloop *) = nullptr;
    void (*signal)(pa_threaded_mainloop *, int) = nullptr;
    pa_mainloop_api *(*api)(pa_threaded_mainloop *) = nullptr;
};

const LibraryFunctions &library()
{
    static const LibraryFunctions functions = [] {
        LibraryFunctions found;
        const auto find = [](auto &function, const char *name) {
            function = pulseAudioLibraryFunction<std::remove_reference_t<decltype(function)>>(name);
        };
        find(found.connectPlayback, "pa_stream_connect_playback");
        find(found.state, "pa_stream_get_state");
        find(found.bufferAttr, "pa_stream_get_buffer_attr");
        find(found.context, "pa_stream_get_context");
        find(found.timeNew, "pa_context_rttime_new");
        find(found.timeRestart, "pa_context_rttime_restart");
        find(found.now, "pa_rtclock_now");
        find(found.ref, "pa_stream_ref");
        find(found.unref, "pa_stream_unref");
        find(found.inThread, "pa_threaded_mainloop_in_thread");
        find(found.signal, "pa_threaded_mainloop_signal");
        find(found.api, "pa_threaded_mainloop_get_api");
        return found;
    }();
    return functions;
}

// The streams given up, each with the buffer that its sink is shown. An entry goes when its address is
// connected again (the library hands a freed stream's address to a later one).
struct GivenUp {
    std::mutex lock;
    std::unordered_map<const pa_stream *, pa_buffer_attr> streams;
    // Read without the lock first: almost always nothing is given up.
    std::atomic<std::size_t> size{0};
    std::atomic<quint64> count{0};
};

// Never destroyed: Qt's sinks are let go of from Qt Multimedia's own destructors, after the program's.
GivenUp &givenUp()
{
    static GivenUp *const given = new GivenUp;
    return *given;
}

std::optional<pa_buffer_attr> shownBuffer(const pa_stream *stream)
{
    GivenUp &given = givenUp();
    if (given.size.load() == 0)
        return std::nullopt;
    const std::lock_guard lock(given.lock);
    const auto found = given.streams.find(stream);
    if (found == given.streams.end())
        return std::nullopt;
    return found->second;
}

// How often the wait looks at its stream: the sink's own callbacks wake it when the stream fails or asks for
// data, not when it becomes ready.
constexpr uint64_t lookEveryUs = 20 * 1000;

// The wait's state, read and written under the main-loop lock (the time event runs on the loop's thread
// with the lock held).
struct Wait {
    pa_threaded_mainloop *loop = nullptr;
    const pa_context *context = nullptr;
    uint64_t deadlineUs = 0;
    bool timedOut = false;
};

void look(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *data)
{
    const LibraryFunctions &functions = library();
    auto *wait = static_cast<Wait *>(data);
    const uint64_t now = functions.now();
    if (now >= wait->deadlineUs)
        wait->timedOut = true;
    else
        functions.timeRestart(wait->context, event, std::min(now + lookEveryUs, wait->deadlineUs));
    functions.signal(wait->loop, 0);
}

// A stream given up is still being made on the server, which makes it once it answers again. Qt's sink can
// take nothing back by then: its disconnect of a stream that the server has not made yet does nothing, and
// the stream stayed on the server for good, a silent stream of the program's on an output. The stream is
// held here and looked at on its loop until the server has made it (it is then taken down) or it has
// failed. A loop that is freed first (the connection lost for good) frees the look with it; the stream is
// then left as it is.
struct Orphan {
    pa_stream *stream = nullptr;
    const pa_context *context = nullptr;
    pa_mainloop_api *api = nullptr;
};

constexpr uint64_t orphanLookEveryUs = 100 * 1000;

void lookAtOrphan(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *data)
{
    const LibraryFunctions &functions = library();
    auto *orphan = static_cast<Orphan *>(data);
    const int state = functions.state(orphan->stream);
    if (state == creating || state == unconnected) {
        functions.timeRestart(orphan->context, event, functions.now() + orphanLookEveryUs);
        return;
    }
    if (state == ready)
        pa_stream_disconnect(orphan->stream);
    functions.unref(orphan->stream);
    orphan->api->timeFree(event);
}

void forgetOrphan(pa_mainloop_api *, pa_time_event *, void *data)
{
    delete static_cast<Orphan *>(data);
}

// Under the main-loop lock, outside the loop's thread.
void takeDown(pa_stream *stream, const Wait &wait)
{
    const LibraryFunctions &functions = library();
    if (!functions.ref || !functions.unref)
        return;
    auto *orphan = new Orphan{functions.ref(stream), wait.context, functions.api(wait.loop)};
    pa_time_event *event =
        functions.timeNew(wait.context, functions.now() + orphanLookEveryUs, lookAtOrphan, orphan);
    if (!event) {
        functions.unref(stream);
        delete orphan;
        return;
    }
    orphan->api->timeSetDestroy(event, forgetOrphan);
}

void giveUp(pa_stream *stream, const pa_buffer_attr *asked)
{
    // What Qt's sink asks for (its buffer of 100 ms) where it asked; otherwise a buffer of that order.
    pa_buffer_attr shown{};
    shown.tlength = asked && asked->tlength != uint32_t(-1) ? asked->tlength : 19200;
    shown.maxlength = shown.tlength * 4;
    shown.prebuf = shown.tlength;
    shown.minreq = shown.tlength / 4;
    shown.fragsize = uint32_t(-1);
    GivenUp &given = givenUp();
    const std::lock_guard lock(given.lock);
    given.streams[stream] = shown;
    given.size = given.streams.size();
    ++given.count;
}

void forget(const pa_stream *stream)
{
    GivenUp &given = givenUp();
    if (given.size.load() == 0)
        return;
    const std::lock_guard lock(given.lock);
    given.streams.erase(stream);
    given.size = given.streams.size();
}

} // namespace

quint64 pulseAudioStreamOpensGivenUp()
{
    return givenUp().count.load();
}

extern "C" int pa_stream_connect_playback(pa_stream *stream, const char *device, const pa_buffer_attr *buffer,
                                          int flags, const void *volume, pa_stream *syncWith)
{
    const LibraryFunctions &functions = library();
    if (!functions.connectPlayback)
        return -1;
    forget(stream);
    const int result = functions.connectPlayback(stream, device, buffer, flags, volume, syncWith);
    if (result < 0 || !functions.state || !functions.context || !functions.timeNew ||
        !functions.timeRestart || !functions.now || !functions.inThread || !functions.signal ||
        !functions.api)
        return result;
    Wait wait;
    wait.context = functions.context(stream);
    wait.loop = pulseAudioLoopOfContext(wait.context);
    if (!wait.loop || functions.inThread(wait.loop))
        return result;
    const uint64_t now = functions.now();
    wait.deadlineUs = now + uint64_t(streamOpenBoundMs) * 1000;
    pa_time_event *event = functions.timeNew(wait.context, now + lookEveryUs, look, &wait);
    int state = functions.state(stream);
    while (event && (state == unconnected || state == creating) && !wait.timedOut) {
        pa_threaded_mainloop_wait(wait.loop);
        state = functions.state(stream);
    }
    if (event)
        functions.api(wait.loop)->timeFree(event);
    if (state != ready) {
        giveUp(stream, buffer);
        takeDown(stream, wait);
    }
    return result;
}

extern "C" int pa_stream_get_state(const pa_stream *stream)
{
    const LibraryFunctions &functions = library();
    if (shownBuffer(stream))
        return ready;
    return functions.state ? functions.state(stream) : 3;
}

extern "C" const pa_buffer_attr *pa_stream_get_buffer_attr(pa_stream *stream)
{
    const LibraryFunctions &functions = library();
    const pa_buffer_attr *real = functions.bufferAttr ? functions.bufferAttr(stream) : nullptr;
    if (real)
        return real;
    const std::optional<pa_buffer_attr> shown = shownBuffer(stream);
    if (!shown)
        return nullptr;
    // Per thread: the sink copies what it needs before it asks again.
    thread_local pa_buffer_attr copy{};
    copy = *shown;
    return &copy;
}
