#include "PulseAudioDrainGuard.h"

#include "model/PulseAudioLibrary.h"

#include <QString>
#include <cstdint>
#include <mutex>
#include <unordered_map>

// The sound library's own declarations (pulse/stream.h); its headers are not needed for these two.
extern "C" {
struct pa_stream;
struct pa_operation;
typedef void (*pa_stream_success_cb_t)(pa_stream *stream, int success, void *userdata);
}

namespace {

struct PendingDrain {
    pa_stream *stream = nullptr;
    pa_stream_success_cb_t callback = nullptr;
    void *userdata = nullptr;
};

// Drains whose answer has not come, by a number of their own that the sound library hands back as the
// callback's data. A disconnect takes its stream's drains out: an answer that comes after it finds nothing
// and goes no further, and a drain that the sound library cancels along with the stream (it then never
// answers) leaves nothing behind.
struct Drains {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, PendingDrain> pending;
    std::uintptr_t last = 0;
};

// Never destroyed: streams still go after the program's own destructors, from Qt Multimedia's.
Drains &drains()
{
    static Drains *const drains = new Drains;
    return *drains;
}

bool guardInForce()
{
    // The Qt that the program runs on, not the one it was built with.
    static const bool needed =
        pulseAudioDrainGuardNeeded(QVersionNumber::fromString(QLatin1String(qVersion())));
    return needed;
}

void drainFinished(pa_stream *stream, int success, void *data)
{
    PendingDrain drain;
    {
        Drains &known = drains();
        const std::lock_guard lock(known.lock);
        const auto found = known.pending.find(reinterpret_cast<std::uintptr_t>(data));
        if (found == known.pending.end())
            return;
        drain = found->second;
        known.pending.erase(found);
    }
    drain.callback(stream, success, drain.userdata);
}

} // namespace

bool pulseAudioDrainGuardNeeded(const QVersionNumber &qtVersion)
{
    return qtVersion < QVersionNumber(6, 5, 1);
}

std::size_t pendingPulseAudioDrains()
{
    Drains &known = drains();
    const std::lock_guard lock(known.lock);
    return known.pending.size();
}

extern "C" pa_operation *pa_stream_drain(pa_stream *stream, pa_stream_success_cb_t callback, void *userdata)
{
    using Drain = pa_operation *(*)(pa_stream *, pa_stream_success_cb_t, void *);
    static const auto drain = pulseAudioLibraryFunction<Drain>("pa_stream_drain");
    if (!drain)
        return nullptr;
    if (!callback || !guardInForce())
        return drain(stream, callback, userdata);
    Drains &known = drains();
    std::uintptr_t number = 0;
    {
        const std::lock_guard lock(known.lock);
        number = ++known.last;
        known.pending.emplace(number, PendingDrain{stream, callback, userdata});
    }
    pa_operation *operation = drain(stream, drainFinished, reinterpret_cast<void *>(number));
    if (!operation) {
        const std::lock_guard lock(known.lock);
        known.pending.erase(number);
    }
    return operation;
}

extern "C" int pa_stream_disconnect(pa_stream *stream)
{
    using Disconnect = int (*)(pa_stream *);
    static const auto disconnect = pulseAudioLibraryFunction<Disconnect>("pa_stream_disconnect");
    // The sound library's "not supported".
    constexpr int notSupported = -19;
    if (!disconnect)
        return notSupported;
    if (guardInForce()) {
        Drains &known = drains();
        const std::lock_guard lock(known.lock);
        std::erase_if(known.pending, [stream](const auto &entry) { return entry.second.stream == stream; });
    }
    return disconnect(stream);
}
