// The hub's routing of cues and media items to the local output windows.
#include "CasparCGClient.h"

#include "LocalMediaOutputManager.h"

namespace {

// The device a cue or item names, when it is a local output of the device list.
std::optional<Device> localOutputTarget(const CasparCGClient &hub, const std::optional<QUuid> &targetDeviceID)
{
    std::optional<Device> target = hub.device(targetDeviceID);
    if (!target || target->deviceType != DeviceType::localOutput)
        return std::nullopt;
    return target;
}

} // namespace

void CasparCGClient::playCueOnLocalOutput(const Cue &cue)
{
    const std::optional<Device> target = localOutputTarget(*this, cue.targetDeviceID);
    if (!target || cue.localMediaPath.isEmpty())
        return;
    m_localOutputManager->play(target->id, cue.localMediaPath, cue.localMediaLoop, target->scalingMode,
                               target);
}

void CasparCGClient::stopCueOnLocalOutput(const Cue &cue)
{
    const std::optional<Device> target = localOutputTarget(*this, cue.targetDeviceID);
    if (!target)
        return;
    if (cue.videoEndAction == VideoEndAction::freeze)
        m_localOutputManager->freeze(target->id);
    else
        m_localOutputManager->stop(target->id);
}

void CasparCGClient::playMediaItemOnLocalOutput(const MediaItem &item)
{
    const std::optional<Device> target = localOutputTarget(*this, item.targetDeviceID);
    if (!target || item.localMediaPath.isEmpty())
        return;
    m_localOutputManager->play(target->id, item.localMediaPath, item.localMediaLoop, target->scalingMode,
                               target);
}

// Media items have no end action of their own: they always leave the screen black.
void CasparCGClient::stopMediaItemOnLocalOutput(const MediaItem &item)
{
    const std::optional<Device> target = localOutputTarget(*this, item.targetDeviceID);
    if (target)
        m_localOutputManager->stop(target->id);
}
