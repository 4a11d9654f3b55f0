#include "PulseAudioSinkWriteGuard.h"

#include "model/PulseAudioLibrary.h"

#include <QString>
#include <QVersionNumber>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <vector>

// The sound library's own declarations (pulse/stream.h); its headers are not needed for these two.
extern "C" {
struct pa_stream;
typedef void (*pa_free_cb_t)(void *p);
}

namespace {

using BeginWrite = int (*)(pa_stream *, void **, size_t *);
using Write = int (*)(pa_stream *, const void *, size_t, pa_free_cb_t, int64_t, int);

// A write that no stream takes: large enough for any block that Qt's sink hands on in one go, and no larger,
// whatever it asks for.
constexpr size_t droppedWriteMax = 256 * 1024;

bool qtReleasesTheLockItself()
{
    static const bool mended =
        QVersionNumber::fromString(QLatin1String(qVersion())) >= QVersionNumber(6, 8, 2);
    return mended;
}

// Per writing thread: Qt's sink copies the sound into it between the two calls, under the main-loop lock.
std::vector<char> &droppedWrite()
{
    thread_local std::vector<char> buffer;
    return buffer;
}

} // namespace

extern "C" int pa_stream_begin_write(pa_stream *stream, void **data, size_t *nbytes)
{
    static const auto beginWrite = pulseAudioLibraryFunction<BeginWrite>("pa_stream_begin_write");
    if (!beginWrite)
        return -1;
    const int result = beginWrite(stream, data, nbytes);
    if (result >= 0 || qtReleasesTheLockItself() || !data || !nbytes || *nbytes == 0)
        return result;
    // The stream takes nothing any more (its server has gone): the block goes nowhere, and the sink goes on
    // to let go of the lock as after any write.
    std::vector<char> &buffer = droppedWrite();
    const size_t wanted = *nbytes == size_t(-1) ? droppedWriteMax : std::min(*nbytes, droppedWriteMax);
    if (buffer.size() < wanted)
        buffer.resize(wanted);
    *data = buffer.data();
    *nbytes = wanted;
    return 0;
}

extern "C" int pa_stream_write(pa_stream *stream, const void *data, size_t nbytes, pa_free_cb_t freeData,
                               int64_t offset, int seek)
{
    static const auto write = pulseAudioLibraryFunction<Write>("pa_stream_write");
    if (!qtReleasesTheLockItself() && data && data == droppedWrite().data())
        return 0;
    if (!write)
        return -1;
    const int result = write(stream, data, nbytes, freeData, offset, seek);
    // A failed write would keep the lock just the same: what did not reach the stream is dropped.
    return result < 0 && !qtReleasesTheLockItself() ? 0 : result;
}
