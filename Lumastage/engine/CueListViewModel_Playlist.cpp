// Playlists clip by clip on the cue's measured time, and the one-shot LOADBG of the next cue.
#include "CueListViewModel.h"

#include "model/Log.h"
#include "model/OutsideText.h"
#include "model/TimerScale.h"

#include <cmath>

#include <algorithm>

namespace {

// Shortest text that reads back as the same number, with at least one fractional digit: 58 -> "58.0".
QString secondsText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

// A clip without a device of its own plays where its cue plays.
MediaItem clipTarget(const MediaItem &clip, const Cue &cue)
{
    MediaItem target = clip;
    if (!target.targetDeviceID) {
        target.targetDeviceID = cue.targetDeviceID;
        target.channel = cue.channel;
        target.layer = cue.layer;
    }
    return target;
}

} // namespace

void CueListViewModel::playPlaylistItem(const MediaItem &clip, const Cue &cue)
{
    const MediaItem target = clipTarget(clip, cue);
    if (isLocalOutputItem(target))
        m_casparClient->playMediaItemOnLocalOutput(target);
    else
        m_casparClient->playMediaItem(target);
}

void CueListViewModel::stopPlaylistItem(const MediaItem &clip, const Cue &cue)
{
    const MediaItem target = clipTarget(clip, cue);
    if (isLocalOutputItem(target))
        m_casparClient->stopMediaItemOnLocalOutput(target);
    else
        m_casparClient->stopMediaItem(target);
}

// The clips may have been edited while the cue was on air; an index past the list means nothing is on air.
void CueListViewModel::stopClipOnAir(const Cue &cue)
{
    if (m_currentPlaylistItemIndex >= 0 && m_currentPlaylistItemIndex < cue.mediaItems.size())
        stopPlaylistItem(cue.mediaItems.at(m_currentPlaylistItemIndex), cue);
}

void CueListViewModel::updatePlaylist(const Cue &cue)
{
    const QList<MediaItem> &clips = cue.mediaItems;
    if (clips.isEmpty())
        return;

    // The first clip still running at the elapsed time; once all have run, the last one stays.
    double total = 0;
    std::optional<qsizetype> target;
    for (qsizetype k = 0; k < clips.size(); ++k) {
        total += clips.at(k).duration;
        if (!target && total > m_elapsedTime)
            target = k;
    }
    const qsizetype targetIndex = target.value_or(clips.size() - 1);

    if (targetIndex != m_currentPlaylistItemIndex) {
        stopClipOnAir(cue);
        const MediaItem &clip = clips.at(targetIndex);
        playPlaylistItem(clip, cue);
        setCurrentPlaylistItemIndex(targetIndex);
        logLine(QStringLiteral("[PLAYLIST] Transitioned to clip ") + QString::number(targetIndex + 1) +
                QLatin1Char('/') + QString::number(clips.size()) + QStringLiteral(": ") +
                outsideExcerpt(clip.name));
    }

    if (cue.autoAdvance && total > 0 && m_elapsedTime >= total) {
        if (cue.videoEndAction == VideoEndAction::stop)
            stopPlaylistItem(clips.last(), cue);
        go();
    }
}

void CueListViewModel::armPreload(const Cue &cue)
{
    if (!cue.preloadNext) {
        logLine(QStringLiteral("[PRELOAD] Preload disabled for cue '") + outsideExcerpt(cue.title) +
                QLatin1Char('\''));
        return;
    }
    if (cue.duration <= 0) {
        logLine(QStringLiteral("[PRELOAD] Cue duration is 0 \u2014 skipping preload"));
        return;
    }
    if (!m_currentCueIndex)
        return;
    const qsizetype nextIndex = *m_currentCueIndex + 1;
    if (nextIndex >= m_cues.size()) {
        logLine(QStringLiteral("[PRELOAD] No next cue after index ") + QString::number(*m_currentCueIndex));
        return;
    }
    const Cue &next = m_cues.at(nextIndex);
    if (next.mediaName.isEmpty()) {
        logLine(QStringLiteral("[PRELOAD] Next cue '") + outsideExcerpt(next.title) +
                QStringLiteral("' has no mediaName \u2014 skipping"));
        return;
    }
    const double delaySeconds = std::max(cue.duration - 2.0, 0.0);
    logLine(QStringLiteral("[PRELOAD] Scheduling LOADBG for '") + next.mediaName + QStringLiteral("' on ") +
            QString::number(next.channel) + QLatin1Char('-') + QString::number(next.layer) +
            QStringLiteral(" in ") + secondsText(delaySeconds) + QLatin1Char('s'));

    const qint64 delayMs = qint64(std::llround(delaySeconds * 1000.0));
    m_preload = PendingPreload{m_clock->monotonicMs() + delayMs, next, false};
    m_preloadTimer->start(scaledMs(int(std::min<qint64>(delayMs, 24 * 3600 * 1000))));
}

void CueListViewModel::cancelPreload()
{
    m_preloadTimer->stop();
    m_preload.reset();
}

// Runs from the preload's own timer and from every elapsed tick: the moment is judged on the monotonic
// clock, so a timer that fires early only waits again for the rest.
void CueListViewModel::checkPreload()
{
    if (!m_preload || m_preload->fired)
        return;
    const qint64 remainingMs = m_preload->dueMs - m_clock->monotonicMs();
    if (remainingMs > 0) {
        if (!m_preloadTimer->isActive())
            m_preloadTimer->start(scaledMs(int(std::min<qint64>(remainingMs, 24 * 3600 * 1000))));
        return;
    }
    m_preloadTimer->stop();
    m_preload->fired = true;
    logLine(QStringLiteral("[PRELOAD] Timer fired \u2014 sending LOADBG now"));
    m_casparClient->preloadCue(m_preload->nextCue);
}
