#include "PlaylistDurationFetch.h"

#include "ClipDuration.h"
#include "CueDetailView.h"
#include "EditorControls.h"
#include "devices/CasparCGClient.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace {

// The requests of one run still in flight. The run itself holds one count while it starts them, so the
// final step cannot run before the last request has started.
struct Group {
    int inFlight = 1;
    std::function<void()> finalStep;
};

// Lowers the count; at zero the final step is queued on the GUI thread, after the current turn.
void lower(const std::shared_ptr<Group> &group, const QPointer<QObject> &context)
{
    if (--group->inFlight != 0 || !context)
        return;
    QMetaObject::invokeMethod(context, group->finalStep, Qt::QueuedConnection);
}

} // namespace

void PlaylistDurationFetch::run(CueDetailView *form)
{
    if (form->state().isFetchingAllPlaylistDurations)
        return;
    form->updateState([](CueDetailView::State &state) { state.isFetchingAllPlaylistDurations = true; });

    const CueBinding binding = form->cue();
    const Cue cue = binding.read();
    CasparCGClient *hub = form->casparClient();
    const QPointer<CueDetailView> self(form);
    const QPointer<QObject> context(ClipDuration::resultContext(form));
    auto group = std::make_shared<Group>();
    group->finalStep = [binding, self]() {
        binding.update([](Cue &edited) { edited.updatePlaylistDuration(); });
        if (self)
            self->updateState(
                [](CueDetailView::State &state) { state.isFetchingAllPlaylistDurations = false; });
    };

    for (const MediaItem &clip : cue.mediaItems) {
        // Only clips without any duration are asked; a negative one counts as set.
        if (clip.duration != 0)
            continue;
        const std::optional<QUuid> deviceID = ClipDuration::device(cue, clip);
        if (!deviceID)
            continue;
        if (ClipDuration::isLocalOutput(hub, deviceID)) {
            if (clip.localMediaPath.isEmpty())
                continue;
            ++group->inFlight;
            // The measuring stores the clip's duration and the total itself, as soon as it has the file's.
            ClipDuration::detect(form, clip.id, clip.localMediaPath, true,
                                 [group, context]() { lower(group, context); });
            continue;
        }
        if (clip.mediaName.isEmpty() || !hub)
            continue;
        ++group->inFlight;
        const QUuid clipID = clip.id;
        hub->fetchDuration(clip.mediaName, *deviceID,
                           [binding, clipID, group, context](std::optional<double> seconds) {
                               if (!context)
                                   return;
                               QMetaObject::invokeMethod(
                                   context,
                                   [binding, clipID, group, context, seconds]() {
                                       // The total follows in the final step.
                                       if (seconds && isUsableDuration(*seconds))
                                           ClipDuration::store(binding, clipID, *seconds, false);
                                       lower(group, context);
                                   },
                                   Qt::QueuedConnection);
                           });
    }
    lower(group, context);
}
