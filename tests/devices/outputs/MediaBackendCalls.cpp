/*
 * Counts calls into FFmpeg's libavformat by defining avformat_open_input, av_seek_frame and
 * avformat_close_input with the library's own names and signatures, then forwarding each one to
 * the library's function. Each wrapper records its name through note, which updates one shared
 * Calls record guarded by a mutex. Recording happens only while a MediaBackendCalls object exists:
 * its constructor clears earlier results and turns counting on, and its destructor turns it off.
 * Calls made on the QCoreApplication's thread are also listed in the order they happen.
 */
#include "MediaBackendCalls.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <cstdint>
#include <dlfcn.h>

// FFmpeg's own declarations (libavformat/avformat.h); its headers are not needed for these.
extern "C" {
struct AVFormatContext;
struct AVInputFormat;
struct AVDictionary;
}

namespace {

// counts maps a function name to how often it was called; onGuiThread keeps names in call order,
// repeats included.
struct Calls {
    QMutex lock;
    bool counting = false;
    QHash<QString, int> counts;
    QStringList onGuiThread;
};

Calls &calls()
{
    // Never deleted, so wrappers still find it while static objects are being destroyed.
    static Calls *const calls = new Calls;
    return *calls;
}

void note(const char *function)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application instance, no call counts as being on the GUI thread.
    const bool onGuiThread = application && QThread::currentThread() == application->thread();
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    if (!all.counting)
        return;
    ++all.counts[QLatin1String(function)];
    if (onGuiThread)
        all.onGuiThread.append(QLatin1String(function));
}

// The backend's own function: the plug-in loads FFmpeg with local symbols only, so it is looked up in the
// library itself.
template <typename Function> Function backendFunction(const char *name)
{
    // RTLD_NEXT skips these wrappers, so forwarding cannot recurse into them.
    void *function = dlsym(RTLD_NEXT, name);
    if (!function) {
        // RTLD_NOLOAD returns a handle only if the library is already loaded, and dlclose just
        // drops the reference this dlopen took; if both lookups fail, the result is null.
        if (void *library = dlopen("libavformat.so.59", RTLD_NOW | RTLD_NOLOAD)) {
            function = dlsym(library, name);
            dlclose(library);
        }
    }
    return reinterpret_cast<Function>(function);
}

} // namespace

MediaBackendCalls::MediaBackendCalls()
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    all.counting = true;
    all.counts.clear();
    all.onGuiThread.clear();
}

MediaBackendCalls::~MediaBackendCalls()
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    all.counting = false;
}

int MediaBackendCalls::count(const QString &function) const
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    // A name that was never called gives 0.
    return all.counts.value(function);
}

QStringList MediaBackendCalls::onGuiThread() const
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    return all.onGuiThread;
}

extern "C" int avformat_open_input(AVFormatContext **context, const char *url, const AVInputFormat *format,
                                   AVDictionary **options)
{
    // Looked up once, on the first call; C++ makes this static initialisation thread-safe.
    static const auto open = backendFunction<decltype(&avformat_open_input)>("avformat_open_input");
    note("avformat_open_input");
    return open(context, url, format, options);
}

extern "C" int av_seek_frame(AVFormatContext *context, int stream, int64_t timestamp, int flags)
{
    static const auto seek = backendFunction<decltype(&av_seek_frame)>("av_seek_frame");
    note("av_seek_frame");
    return seek(context, stream, timestamp, flags);
}

extern "C" void avformat_close_input(AVFormatContext **context)
{
    static const auto close = backendFunction<decltype(&avformat_close_input)>("avformat_close_input");
    note("avformat_close_input");
    close(context);
}
