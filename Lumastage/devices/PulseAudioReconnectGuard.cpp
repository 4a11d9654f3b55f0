#include "PulseAudioReconnectGuard.h"

#include "model/PulseAudioLibrary.h"

// The sound library's own declarations (pulse/context.h, pulse/thread-mainloop.h); its headers are not
// needed for these two.
extern "C" {
struct pa_context;
struct pa_spawn_api;
struct pa_threaded_mainloop;
}

namespace {

using Connect = int (*)(pa_context *, const char *, int, const pa_spawn_api *);
using Wait = void (*)(pa_threaded_mainloop *);
using State = int (*)(const pa_context *);

// pa_context_state_t's PA_CONTEXT_FAILED.
constexpr int contextFailed = 5;

// Set by a connection that failed at once, for the wait that the same thread makes next, under the same
// lock: the outcome it waits for is already there.
thread_local bool connectionAlreadyFailed = false;

} // namespace

extern "C" int pa_context_connect(pa_context *context, const char *server, int flags, const pa_spawn_api *api)
{
    static const auto connect = pulseAudioLibraryFunction<Connect>("pa_context_connect");
    static const auto state = pulseAudioLibraryFunction<State>("pa_context_get_state");
    if (!connect)
        return -1;
    const int result = connect(context, server, flags, api);
    if (result >= 0 || !state || state(context) != contextFailed)
        return result;
    connectionAlreadyFailed = true;
    return 0;
}

extern "C" void pa_threaded_mainloop_wait(pa_threaded_mainloop *mainloop)
{
    static const auto wait = pulseAudioLibraryFunction<Wait>("pa_threaded_mainloop_wait");
    if (connectionAlreadyFailed) {
        connectionAlreadyFailed = false;
        return;
    }
    if (wait)
        wait(mainloop);
}
