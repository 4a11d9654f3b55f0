/*
 * Converts clip durations between seconds held as doubles and the minute and second fields of a
 * clip row, and writes edits or measured lengths into one clip of a cue through a CueBinding,
 * finding the clip again by id at each write. fetch looks at the clip's device and either measures
 * the local file through detect or asks the CasparCG hub by media name; both paths end in store,
 * which rounds the value and then recomputes the cue's total. The form's single
 * playlistItemLoading mark is set before a request starts and cleared when its result is handled.
 * Results are delivered on the object resultContext picks, not on the form.
 */
#include "ClipDuration.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "devices/CasparCGClient.h"
#include "engine/MediaDurationReader.h"
#include "model/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// The clamp bound for wholeSeconds, so the cast to qint64 is always given a value it can hold.
constexpr double exactLimit = double(maxExactSeconds);

// Clears the form's loading mark, whichever clip it names: one mark is held for the whole form.
void clearLoadingMark(const QPointer<CueDetailView> &form)
{
    // The QPointer is null once the form has been destroyed, and then nothing is touched;
    // otherwise the mark is reset whichever clip it names at that moment.
    if (form)
        form->updateState([](CueDetailView::State &state) { state.playlistItemLoading.reset(); });
}

} // namespace

qint64 ClipDuration::wholeSeconds(double duration)
{
    if (!std::isfinite(duration))
        return 0;
    // A non-finite value returns 0 before the clamp. Clamping first keeps the conversion in range;
    // truncation goes toward zero, e.g. 125.9 gives 125 and -3.5 gives -3.
    return qint64(std::trunc(std::clamp(duration, -exactLimit, exactLimit)));
}

qint64 ClipDuration::minutes(double duration)
{
    // C++ division truncates toward zero, so 125.9 s gives 2 minutes and -75 s gives -1.
    return wholeSeconds(duration) / 60;
}

qint64 ClipDuration::seconds(double duration)
{
    // The remainder keeps the sign of the dividend: 125.9 s gives 5 and -75 s gives -15.
    return wholeSeconds(duration) % 60;
}

// E.g. duration 125.9 with minutes set to 4 gives 4 * 60 + 5 = 245.0; the .9 is lost because
// seconds() truncates.
double ClipDuration::withMinutes(double duration, qint64 minutes)
{
    // In floating point, so no typed number can overflow.
    return double(minutes) * 60.0 + double(seconds(duration));
}

double ClipDuration::withSeconds(double duration, qint64 seconds)
{
    // E.g. 125.9 with seconds set to 75 gives 2 * 60 + 75 = 195.0, which reads back as 3 minutes
    // and 15 seconds.
    return double(minutes(duration)) * 60.0 + double(seconds);
}

QString ClipDuration::totalText(const QList<MediaItem> &clips)
{
    double sum = 0;
    for (const MediaItem &clip : clips)
        sum += clip.duration;
    // Beyond the integer range the whole seconds are not defined; such a sum shows no time.
    if (!std::isfinite(sum) || std::abs(sum) >= 9223372036854775807.0)
        return QStringLiteral("00:00");
    // E.g. clips of 59.6 and 61.0 sum to 120.6, truncated to 120 and shown as "02:00"; a sum of
    // -75 shows as "-1:-15".
    const qint64 total = qint64(std::trunc(sum));
    if (total == 0)
        return QStringLiteral("00:00");
    // Both parts carry the sign of a negative sum, as the C format gives them.
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(total / 60),
                             static_cast<long long>(total % 60));
}

std::optional<QUuid> ClipDuration::device(const Cue &cue, const MediaItem &clip)
{
    // The clip's own device takes precedence whenever it is set, even if the cue also names one.
    return clip.targetDeviceID ? clip.targetDeviceID : cue.targetDeviceID;
}

bool ClipDuration::isLocalOutput(const CasparCGClient *hub, const std::optional<QUuid> &deviceID)
{
    if (!hub || !deviceID)
        return false;
    const std::optional<Device> found = hub->device(deviceID);
    return found && found->deviceType == DeviceType::localOutput;
}

void ClipDuration::setMinutes(const CueBinding &binding, const QUuid &clipID, qint64 minutes)
{
    // updateItem reports whether the clip was found, and the total is recomputed only after a real
    // write.
    const bool written = binding.updateItem(
        clipID, [&](MediaItem &clip) { clip.duration = withMinutes(clip.duration, minutes); });
    if (written)
        binding.update([](Cue &cue) { cue.updatePlaylistDuration(); });
}

void ClipDuration::setSeconds(const CueBinding &binding, const QUuid &clipID, qint64 seconds)
{
    const bool written = binding.updateItem(
        clipID, [&](MediaItem &clip) { clip.duration = withSeconds(clip.duration, seconds); });
    if (written)
        binding.update([](Cue &cue) { cue.updatePlaylistDuration(); });
}

bool ClipDuration::store(const CueBinding &binding, const QUuid &clipID, double seconds, bool recomputeTotal)
{
    // The check comes first because this function ignores updateItem's return value, yet it must
    // still report a missing clip as false.
    if (!indexOfId(binding.read().mediaItems, clipID))
        return false;
    binding.updateItem(clipID, [&](MediaItem &clip) { clip.duration = roundedSeconds(seconds); });
    if (recomputeTotal)
        binding.update([](Cue &cue) { cue.updatePlaylistDuration(); });
    return true;
}

QObject *ClipDuration::resultContext(const CueDetailView *form)
{
    // The order of preference is the cue's show model, then the hub, then the application object,
    // which is always present.
    if (CueListViewModel *model = form->cue().model())
        return model;
    if (form->casparClient())
        return form->casparClient();
    return QCoreApplication::instance();
}

void ClipDuration::detect(const CueDetailView *form, const QUuid &clipID, const QString &path,
                          bool reportFailure, std::function<void()> done)
{
    const CueBinding binding = form->cue();
    // The position the failure line names when the clip has gone by then.
    const qsizetype startPosition = indexOfId(binding.read().mediaItems, clipID).value_or(-1);
    MediaDurationReader::read(
        path, resultContext(form),
        [binding, clipID, startPosition, reportFailure, done](std::optional<double> seconds,
                                                              const QString &error) {
            // The callback captures the binding and the ids by value and holds no pointer to the
            // form.
            if (seconds) {
                // A length the framework reports but no clip can have changes nothing.
                if (isUsableDuration(*seconds))
                    store(binding, clipID, *seconds, true);
            } else if (reportFailure) {
                const qsizetype position =
                    indexOfId(binding.read().mediaItems, clipID).value_or(startPosition);
                logLine(QStringLiteral("[PLAYLIST] Failed to detect duration for clip ") +
                        QString::number(position) + QStringLiteral(": ") + error);
            }
            // done runs after every outcome, including a length that was rejected as unusable and
            // a failure that was not reported.
            if (done)
                done();
        });
}

void ClipDuration::fetch(CueDetailView *form, const QUuid &clipID)
{
    const Cue cue = form->cue().read();
    const std::optional<qsizetype> index = indexOfId(cue.mediaItems, clipID);
    if (!index)
        return;
    const MediaItem clip = cue.mediaItems.at(*index);
    const std::optional<QUuid> deviceID = device(cue, clip);
    CasparCGClient *hub = form->casparClient();
    const QPointer<CueDetailView> self(form);

    // A local-output clip is always measured from its file and never asks the server, even when it
    // has a media name.
    if (isLocalOutput(hub, deviceID)) {
        if (clip.localMediaPath.isEmpty())
            return;
        // The mark is set only once the request is certain to start; the early returns above and
        // below leave it untouched.
        form->updateState([&](CueDetailView::State &state) { state.playlistItemLoading = clipID; });
        // Measured like a chosen file, but a file that cannot be read only ends the mark.
        detect(form, clipID, clip.localMediaPath, false, [self]() { clearLoadingMark(self); });
        return;
    }
    // The server path needs a device, a media name and the hub; missing any of them starts
    // nothing.
    if (!deviceID || clip.mediaName.isEmpty() || !hub)
        return;
    form->updateState([&](CueDetailView::State &state) { state.playlistItemLoading = clipID; });
    const CueBinding binding = form->cue();
    // Guarded by QPointer, so if the context object has been destroyed before the answer arrives,
    // the answer is dropped.
    const QPointer<QObject> context(resultContext(form));
    hub->fetchDuration(clip.mediaName, *deviceID,
                       [binding, clipID, self, context](std::optional<double> seconds) {
                           if (!context)
                               return;
                           // Handled on the GUI thread after the current turn, whichever thread answers.
                           QMetaObject::invokeMethod(
                               context,
                               [binding, clipID, self, seconds]() {
                                   clearLoadingMark(self);
                                   // The mark is cleared first, even when the server returned no
                                   // length or an unusable one.
                                   if (seconds && isUsableDuration(*seconds))
                                       store(binding, clipID, *seconds, true);
                               },
                               Qt::QueuedConnection);
                       });
}
