#include "PulseAudioDrainGuard.h"

#include <algorithm>
#include <dlfcn.h>
#include <mutex>
#include <vector>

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
    bool disconnected = false;
};

std::mutex drainsLock;
// Drains whose answer has not come. The sound library cancels a drain without calling it back when its stream
// is gone first: such an entry stays for the program's life, a few bytes per underflow that met a closing
// stream.
std::vector<PendingDrain *> drains;

template <typename Function> Function libraryFunction(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void drainFinished(pa_stream *stream, int success, void *data)
{
    auto *drain = static_cast<PendingDrain *>(data);
    bool disconnected = false;
    {
        const std::lock_guard lock(drainsLock);
        drains.erase(std::remove(drains.begin(), drains.end(), drain), drains.end());
        disconnected = drain->disconnected;
    }
    if (!disconnected)
        drain->callback(stream, success, drain->userdata);
    delete drain;
}

} // namespace

extern "C" pa_operation *pa_stream_drain(pa_stream *stream, pa_stream_success_cb_t callback, void *userdata)
{
    using Drain = pa_operation *(*)(pa_stream *, pa_stream_success_cb_t, void *);
    static const auto drain = libraryFunction<Drain>("pa_stream_drain");
    if (!callback)
        return drain(stream, callback, userdata);
    auto *pending = new PendingDrain{stream, callback, userdata, false};
    {
        const std::lock_guard lock(drainsLock);
        drains.push_back(pending);
    }
    pa_operation *operation = drain(stream, drainFinished, pending);
    if (!operation) {
        const std::lock_guard lock(drainsLock);
        drains.erase(std::remove(drains.begin(), drains.end(), pending), drains.end());
        delete pending;
    }
    return operation;
}

extern "C" int pa_stream_disconnect(pa_stream *stream)
{
    using Disconnect = int (*)(pa_stream *);
    static const auto disconnect = libraryFunction<Disconnect>("pa_stream_disconnect");
    {
        const std::lock_guard lock(drainsLock);
        for (PendingDrain *drain : drains) {
            if (drain->stream == stream)
                drain->disconnected = true;
        }
    }
    return disconnect(stream);
}

void linkPulseAudioDrainGuard() {}
