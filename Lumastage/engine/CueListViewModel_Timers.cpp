// The elapsed timer: the cue's time on air in 0.1 s steps, auto-advance and playlist clip changes.
#include "CueListViewModel.h"

#include <algorithm>

void CueListViewModel::startTimer()
{
    setElapsedTime(0);
    setIsRunning(true);
    m_cueStartMs = m_clock->monotonicMs();
    m_elapsedTimer->start();
}

void CueListViewModel::stopTimer()
{
    m_elapsedTimer->stop();
    setIsRunning(false);
    setElapsedTime(0);
}

// The time on air is read from the monotonic clock against the cue's start, so a busy GUI thread delays a
// refresh but never loses time; it is shown in whole tenths.
void CueListViewModel::onElapsedTick()
{
    checkPreload();
    if (!m_isRunning)
        return;
    const qint64 tenths = std::max<qint64>(0, m_clock->monotonicMs() - m_cueStartMs) / 100;
    setElapsedTime(double(tenths) / 10.0);

    const std::optional<Cue> cue = currentCue();
    if (!cue)
        return;
    if (cue->cueType == CueType::playlist) {
        updatePlaylist(*cue);
        return;
    }
    if (!cue->autoAdvance || cue->duration <= 0 || m_elapsedTime < cue->duration)
        return;
    leaveByAutoAdvance(*cue);
    go();
}
