// GO, stop and play at index: what leaves the air and what goes on, in the fixed order the devices expect.
#include "CueListViewModel.h"

void CueListViewModel::go()
{
    if (!m_currentCueIndex) {
        if (m_cues.isEmpty())
            return;
        recordShowStart();
        setCurrent(0);
        startCurrent(0);
        return;
    }

    const qsizetype index = *m_currentCueIndex;
    const Cue cue = m_cues.at(index);
    stopTimer();
    stopGroupedCues(index);
    if (index + 1 >= m_cues.size())
        return;
    leaveByGo(cue, m_cues.at(index + 1));
    setCurrent(index + 1);
    startCurrent(index + 1);
}

void CueListViewModel::startCurrent(qsizetype index)
{
    const Cue cue = m_cues.at(index);
    // The hub reports a command that cannot go out while it is being sent.
    m_collectingUnsent = UnsentCommands{cue.id, {}, {}};
    startCue(cue);
    runDeviceCommands(cue);
    m_casparClient->sendPrompterScript(cue, index);
    startGroupedCues(index);
    const UnsentCommands collected = *m_collectingUnsent;
    m_collectingUnsent.reset();
    setUnsentCommands(collected.deviceIDs.isEmpty() ? std::nullopt
                                                    : std::optional<UnsentCommands>(collected));
    startTimer();
}

void CueListViewModel::noteCommandNotSent(const QUuid &deviceID)
{
    if (!m_collectingUnsent || m_collectingUnsent->deviceIDs.contains(deviceID))
        return;
    m_collectingUnsent->deviceIDs.append(deviceID);
    m_collectingUnsent->deviceNames.append(m_casparClient->deviceName(deviceID));
}

void CueListViewModel::setUnsentCommands(const std::optional<UnsentCommands> &unsent)
{
    if (!unsent && !m_unsentCommands)
        return;
    m_unsentCommands = unsent;
    emit unsentCommandsChanged();
}

QString CueListViewModel::unsentCommandsText(const QUuid &cueID) const
{
    if (!m_unsentCommands || m_unsentCommands->cueID != cueID)
        return {};
    return QStringLiteral("Niet gestuurd naar ") + m_unsentCommands->deviceNames.join(QStringLiteral(", "));
}

void CueListViewModel::stop()
{
    if (!m_currentCueIndex)
        return;
    const qsizetype index = *m_currentCueIndex;
    const Cue cue = m_cues.at(index);
    cancelPreload();
    stopTimer();
    leaveByStop(cue);
    stopGroupedCues(index);
    setCurrent(std::nullopt);
}

void CueListViewModel::playCue(qsizetype index)
{
    if (index < 0 || index >= m_cues.size())
        return;
    stopTimer();
    recordShowStart();
    setCurrent(index);
    startCurrent(index);
}

void CueListViewModel::startCue(const Cue &cue)
{
    cancelPreload();
    if (isLocalOutputCue(cue)) {
        m_casparClient->playCueOnLocalOutput(cue);
    } else if (cue.cueType == CueType::playlist) {
        setCurrentPlaylistItemIndex(0);
        if (!cue.mediaItems.isEmpty())
            playPlaylistItem(cue.mediaItems.first(), cue);
    } else if (cue.cueType == CueType::countdown) {
        m_casparClient->startCountdown(cue);
    } else {
        m_casparClient->playCue(cue);
    }
    armPreload(cue);
}

bool CueListViewModel::isLocalOutputCue(const Cue &cue) const
{
    if (!cue.targetDeviceID)
        return false;
    const std::optional<Device> device = m_casparClient->device(cue.targetDeviceID);
    return device && device->deviceType == DeviceType::localOutput;
}

bool CueListViewModel::isLocalOutputItem(const MediaItem &item) const
{
    if (!item.targetDeviceID)
        return false;
    const std::optional<Device> device = m_casparClient->device(item.targetDeviceID);
    return device && device->deviceType == DeviceType::localOutput;
}

void CueListViewModel::endShow()
{
    if (!m_showStartTime || m_showEndTime)
        return;
    stopTimer();
    setShowEndTime(m_clock->wallNow());
    setCurrent(std::nullopt);
}

void CueListViewModel::resetPlayback()
{
    stopTimer();
    setCurrent(std::nullopt);
    setElapsedTime(0);
    setShowStartTime(std::nullopt);
    setShowEndTime(std::nullopt);
}

// With "Last Frame (Freeze)" the last frame stays until the next cue's media replaces it; a Countdown always
// goes, but keeps the background layer onto which the next cue was preloaded.
void CueListViewModel::leaveByGo(const Cue &cue, const std::optional<Cue> &nextCue)
{
    const bool clear = cue.videoEndAction == VideoEndAction::stop;
    if (cue.cueType == CueType::playlist) {
        if (clear)
            stopClipOnAir(cue);
    } else if (isLocalOutputCue(cue)) {
        if (clear)
            m_casparClient->stopCueOnLocalOutput(cue);
    } else if (cue.cueType == CueType::countdown) {
        m_casparClient->stopCountdown(cue, nextCue);
    } else if (cue.cueType == CueType::instart) {
        if (clear)
            m_casparClient->stopCue(cue);
    }
}

// Stop takes the cue off whatever its end action; a playlist's other clips were never on air.
void CueListViewModel::leaveByStop(const Cue &cue)
{
    if (cue.cueType == CueType::playlist) {
        stopClipOnAir(cue);
        return;
    }
    if (isLocalOutputCue(cue))
        m_casparClient->stopCueOnLocalOutput(cue);
    else if (cue.cueType == CueType::countdown)
        m_casparClient->stopCountdown(cue, std::nullopt);
    else
        m_casparClient->stopCue(cue);
    stopMediaItems(cue);
}

// A playlist's own end is decided clip by clip, so it never comes here.
void CueListViewModel::leaveByAutoAdvance(const Cue &cue)
{
    const bool clear = cue.videoEndAction == VideoEndAction::stop;
    if (isLocalOutputCue(cue)) {
        if (clear)
            m_casparClient->stopCueOnLocalOutput(cue);
    } else if (cue.cueType == CueType::countdown) {
        m_casparClient->stopCountdown(cue, std::nullopt);
    } else if (cue.cueType == CueType::instart) {
        if (clear)
            m_casparClient->stopCue(cue);
    }
}

// Items are taken as they are: one that names no device goes to the hub's first device, not the cue's.
void CueListViewModel::stopMediaItems(const Cue &cue)
{
    for (const MediaItem &item : cue.mediaItems) {
        if (isLocalOutputItem(item))
            m_casparClient->stopMediaItemOnLocalOutput(item);
        else
            m_casparClient->stopMediaItem(item);
    }
}

void CueListViewModel::runDeviceCommands(const Cue &cue)
{
    for (const DeviceCommand &command : cue.deviceCommands)
        m_casparClient->executeDeviceCommand(command);
}
