/*
 * Replaces four libavformat entry points in the test process with definitions that record each
 * call and then forward it to the backend's own function. While a MediaBackendCalls object is
 * alive, calls are counted by name and those made on the GUI thread are listed in order; holdOpens
 * makes off-GUI-thread opens of one file name block until release or the object's end. All state
 * lives in one process-wide Calls guarded by its mutex, shared by every thread that reaches the
 * wrappers.
 */
#include "MediaBackendCalls.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <cstdint>
#include <dlfcn.h>

// FFmpeg's own declarations (libavformat/avformat.h); its headers are not needed for these.
extern "C" {
struct AVFormatContext;
struct AVInputFormat;
struct AVDictionary;
}

namespace {

struct Calls {
    QMutex lock;
    bool counting = false;
    QHash<QString, int> counts;
    QStringList onGuiThread;
    // The file name whose opens wait, empty when none do; the held opens wait on released.
    QString heldName;
    int held = 0;
    QWaitCondition released;
};

Calls &calls()
{
    // Allocated once and never freed, so the wrappers can still reach it during static
    // destruction.
    static Calls *const calls = new Calls;
    return *calls;
}

bool isGuiThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    // Without an application instance no thread counts as the GUI thread.
    return application && QThread::currentThread() == application->thread();
}

void note(const char *function)
{
    const bool onGuiThread = isGuiThread();
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    // Nothing is recorded unless a MediaBackendCalls object is alive.
    if (!all.counting)
        return;
    ++all.counts[QLatin1String(function)];
    if (onGuiThread)
        all.onGuiThread.append(QLatin1String(function));
}

void waitWhileHeld(const char *url)
{
    // The GUI thread is never blocked, whatever file it opens.
    if (isGuiThread())
        return;
    // Only the file name is compared. Example: "/tmp/a/clip.mp4" and "/srv/clip.mp4" both match
    // holdOpens("clip.mp4").
    const QString fileName = QFileInfo(QString::fromUtf8(url)).fileName();
    Calls &all = calls();
    QMutexLocker locker(&all.lock);
    if (!all.counting || all.heldName.isEmpty() || all.heldName != fileName)
        return;
    ++all.held;
    // The loop rechecks after each wake-up and ends when release clears the name, another name is
    // set or counting stops.
    while (all.counting && all.heldName == fileName)
        all.released.wait(&all.lock);
    --all.held;
}

// The backend's own function: the plug-in loads FFmpeg with local symbols only, so it is looked up in the
// library itself.
template <typename Function> Function backendFunction(const char *name)
{
    // RTLD_NEXT finds the next definition after these wrappers in the lookup order.
    void *function = dlsym(RTLD_NEXT, name);
    if (!function) {
        // RTLD_NOLOAD takes only an already loaded library, and dlclose drops just the reference
        // that dlopen added.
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
    // Counts and the GUI-thread list start empty; a held name already set is kept.
    all.counting = true;
    all.counts.clear();
    all.onGuiThread.clear();
}

MediaBackendCalls::~MediaBackendCalls()
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    all.counting = false;
    all.heldName.clear();
    // Every open still waiting is released so that no thread stays blocked after the object ends.
    all.released.wakeAll();
}

int MediaBackendCalls::count(const QString &function) const
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    return all.counts.value(function);
}

QStringList MediaBackendCalls::onGuiThread() const
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    return all.onGuiThread;
}

void MediaBackendCalls::holdOpens(const QString &fileName)
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    all.heldName = fileName;
}

void MediaBackendCalls::release()
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    all.heldName.clear();
    all.released.wakeAll();
}

int MediaBackendCalls::heldOpens() const
{
    Calls &all = calls();
    const QMutexLocker locker(&all.lock);
    // The number of opens blocked right now, which lets a test wait until an open has reached the
    // hold.
    return all.held;
}

extern "C" int avformat_open_input(AVFormatContext **context, const char *url, const AVInputFormat *format,
                                   AVDictionary **options)
{
    // The backend's function is looked up once, on the first call.
    static const auto open = backendFunction<decltype(&avformat_open_input)>("avformat_open_input");
    note("avformat_open_input");
    // The call is counted before it may block, so a held open already shows in count.
    waitWhileHeld(url);
    return open(context, url, format, options);
}

extern "C" int avformat_find_stream_info(AVFormatContext *context, AVDictionary **options)
{
    static const auto probe =
        backendFunction<decltype(&avformat_find_stream_info)>("avformat_find_stream_info");
    note("avformat_find_stream_info");
    return probe(context, options);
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
