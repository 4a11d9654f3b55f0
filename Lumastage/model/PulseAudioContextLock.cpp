// Keeps Qt 6.4's sound engine from letting go of its sound-server connection behind its main loop's back.
//
// Qt 6.4's PulseAudio engine (one per process, made by the first list of sound outputs, QMediaDevices or
// media player) lets go of its connection when the process exits, from the static destructors, and when the
// connection fails: it disconnects and drops its context without the lock of the threaded main loop, and only
// then stops the loop's thread. Disconnecting frees the connection's I/O events; the first one freed wakes
// the loop's thread, which then sweeps the freed events out while the rest are still being freed from
// outside. Its count of freed events goes wrong, and the process aborted at its very end ("Assertion
// 'm->io_events_please_scan == 0' failed at ../src/pulse/mainloop.c:518, function cleanup_io_events()"),
// after a quit that had saved everything, or after a test run that had passed. The sound library asks every
// caller from outside its loop's thread to hold that lock.
//
// This file defines pa_context_disconnect and pa_context_unref in the program itself, ahead of the sound
// library's own: called from outside the loop's thread, they hold the loop's lock. The loop of a context is
// learnt from the calls that make it (pa_threaded_mainloop_get_api, then pa_context_new). The lock is
// recursive, so a caller that already holds it, as the sound library asks, is served as before: once the
// project's Qt floor is a Qt whose engine takes the lock itself, this file goes. The symbols are exported by
// name in CMakeLists.txt beside this file.
#include "PulseAudioContextLock.h"
#include "PulseAudioLibrary.h"

#include <mutex>
#include <unordered_map>

// The sound library's own declarations (pulse/thread-mainloop.h, pulse/context.h); its headers are not needed
// for these.
extern "C" {
struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_proplist;
}

namespace {

struct LibraryFunctions {
    pa_mainloop_api *(*getApi)(pa_threaded_mainloop *) = nullptr;
    void (*freeLoop)(pa_threaded_mainloop *) = nullptr;
    void (*lock)(pa_threaded_mainloop *) = nullptr;
    void (*unlock)(pa_threaded_mainloop *) = nullptr;
    int (*inThread)(pa_threaded_mainloop *) = nullptr;
    pa_context *(*newContext)(pa_mainloop_api *, const char *) = nullptr;
    pa_context *(*newContextWithProplist)(pa_mainloop_api *, const char *, const pa_proplist *) = nullptr;
    void (*disconnect)(pa_context *) = nullptr;
    void (*unref)(pa_context *) = nullptr;
};

const LibraryFunctions &library()
{
    static const LibraryFunctions functions = [] {
        LibraryFunctions found;
        found.getApi = pulseAudioLibraryFunction<decltype(found.getApi)>("pa_threaded_mainloop_get_api");
        found.freeLoop = pulseAudioLibraryFunction<decltype(found.freeLoop)>("pa_threaded_mainloop_free");
        found.lock = pulseAudioLibraryFunction<decltype(found.lock)>("pa_threaded_mainloop_lock");
        found.unlock = pulseAudioLibraryFunction<decltype(found.unlock)>("pa_threaded_mainloop_unlock");
        found.inThread =
            pulseAudioLibraryFunction<decltype(found.inThread)>("pa_threaded_mainloop_in_thread");
        found.newContext = pulseAudioLibraryFunction<decltype(found.newContext)>("pa_context_new");
        found.newContextWithProplist =
            pulseAudioLibraryFunction<decltype(found.newContextWithProplist)>("pa_context_new_with_proplist");
        found.disconnect = pulseAudioLibraryFunction<decltype(found.disconnect)>("pa_context_disconnect");
        found.unref = pulseAudioLibraryFunction<decltype(found.unref)>("pa_context_unref");
        return found;
    }();
    return functions;
}

// The threaded loop behind each loop interface handed out, and the loop of each context made on one. A freed
// loop's entries go with it; a context's entry is replaced when a new context takes its address.
struct Loops {
    std::mutex lock;
    std::unordered_map<pa_mainloop_api *, pa_threaded_mainloop *> ofApi;
    std::unordered_map<pa_context *, pa_threaded_mainloop *> ofContext;
};

// Never destroyed: the engine lets go of its connection from Qt Multimedia's own destructors, which run after
// the program's.
Loops &loops()
{
    static Loops *const loops = new Loops;
    return *loops;
}

void noteContext(pa_context *context, pa_mainloop_api *api)
{
    if (!context)
        return;
    Loops &known = loops();
    const std::lock_guard lock(known.lock);
    const auto loop = known.ofApi.find(api);
    if (loop != known.ofApi.end())
        known.ofContext[context] = loop->second;
    else
        known.ofContext.erase(context);
}

// Runs the call under the context's loop lock when the caller is outside that loop's thread.
template <typename Call> void underLoopLock(pa_context *context, Call call)
{
    const LibraryFunctions &functions = library();
    pa_threaded_mainloop *loop = pulseAudioLoopOfContext(context);
    const bool lockLoop =
        loop && functions.lock && functions.unlock && functions.inThread && !functions.inThread(loop);
    if (lockLoop)
        functions.lock(loop);
    call();
    if (lockLoop)
        functions.unlock(loop);
}

} // namespace

pa_threaded_mainloop *pulseAudioLoopOfContext(const pa_context *context)
{
    Loops &known = loops();
    const std::lock_guard lock(known.lock);
    const auto found = known.ofContext.find(const_cast<pa_context *>(context));
    return found != known.ofContext.end() ? found->second : nullptr;
}

extern "C" pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *loop)
{
    const LibraryFunctions &functions = library();
    if (!functions.getApi)
        return nullptr;
    pa_mainloop_api *api = functions.getApi(loop);
    if (api) {
        Loops &known = loops();
        const std::lock_guard lock(known.lock);
        known.ofApi[api] = loop;
    }
    return api;
}

extern "C" void pa_threaded_mainloop_free(pa_threaded_mainloop *loop)
{
    const LibraryFunctions &functions = library();
    {
        Loops &known = loops();
        const std::lock_guard lock(known.lock);
        std::erase_if(known.ofApi, [loop](const auto &entry) { return entry.second == loop; });
        std::erase_if(known.ofContext, [loop](const auto &entry) { return entry.second == loop; });
    }
    if (functions.freeLoop)
        functions.freeLoop(loop);
}

extern "C" pa_context *pa_context_new(pa_mainloop_api *api, const char *name)
{
    const LibraryFunctions &functions = library();
    if (!functions.newContext)
        return nullptr;
    pa_context *context = functions.newContext(api, name);
    noteContext(context, api);
    return context;
}

extern "C" pa_context *pa_context_new_with_proplist(pa_mainloop_api *api, const char *name,
                                                    const pa_proplist *properties)
{
    const LibraryFunctions &functions = library();
    if (!functions.newContextWithProplist)
        return nullptr;
    pa_context *context = functions.newContextWithProplist(api, name, properties);
    noteContext(context, api);
    return context;
}

extern "C" void pa_context_disconnect(pa_context *context)
{
    const LibraryFunctions &functions = library();
    if (functions.disconnect)
        underLoopLock(context, [&] { functions.disconnect(context); });
}

extern "C" void pa_context_unref(pa_context *context)
{
    const LibraryFunctions &functions = library();
    if (functions.unref)
        underLoopLock(context, [&] { functions.unref(context); });
}
