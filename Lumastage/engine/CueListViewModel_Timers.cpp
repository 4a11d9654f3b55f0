// The elapsed timer: the cue's time on air in 0.1 s steps, auto-advance and playlist clip changes.
#include "CueListViewModel.h"

#include "model/Log.h"

#include <algorithm>

// Measures the current cue's time on air and drives auto-advance from it, arms and fires the
// show's scheduled start, and plays individual cues at their own scheduled wall times. startTimer
// stamps the cue's start on the monotonic clock, and each elapsed tick derives the elapsed time
// from that stamp. The show start and the per-cue starts are compared with the wall clock, and
// each check disarms what it fires so that it fires only once. nextScheduledInfo picks whichever
// start is closest within the coming minute.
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
    // The preload is checked on every tick, even while no cue is running.
    checkPreload();
    if (!m_isRunning)
        return;
    // Example: 12345 ms since the start gives 123 tenths, shown as 12.3 s. A start stamp ahead of
    // the clock gives 0, not a negative time.
    const qint64 tenths = std::max<qint64>(0, m_clock->monotonicMs() - m_cueStartMs) / 100;
    setElapsedTime(double(tenths) / 10.0);

    const std::optional<Cue> cue = currentCue();
    if (!cue)
        return;
    if (cue->cueType == CueType::playlist) {
        // A playlist changes clips and auto-advances in updatePlaylist, so the cue's own duration
        // check below does not apply to it.
        updatePlaylist(*cue);
        return;
    }
    // With a duration of 10, the cue advances on the first tick that reads 10.0 or more; a
    // duration of 0 never advances.
    if (!cue->autoAdvance || cue->duration <= 0 || m_elapsedTime < cue->duration)
        return;
    leaveByAutoAdvance(*cue);
    go();
}

void CueListViewModel::setScheduledStartTime(const std::optional<QDateTime> &time)
{
    if (m_scheduledStartTime == time)
        return;
    m_scheduledStartTime = time;
    emit scheduledStartTimeChanged();
}

void CueListViewModel::setIsScheduleActive(bool active)
{
    if (m_isScheduleActive == active)
        return;
    m_isScheduleActive = active;
    emit isScheduleActiveChanged();
}

void CueListViewModel::scheduleShowStart(const QDateTime &date)
{
    // Any earlier schedule is disarmed first, and the new moment is stored even when it is not
    // armed.
    m_scheduleTimer->stop();
    setIsScheduleActive(false);
    setScheduledStartTime(date);
    // A moment already gone would start the show the instant it is entered, or on opening an old show.
    if (date <= m_clock->wallNow()) {
        logLine(QStringLiteral("Show start not armed: ") + date.toString(Qt::ISODate) +
                QStringLiteral(" has already passed"));
        return;
    }
    setIsScheduleActive(true);
    m_scheduleTimer->start();
}

void CueListViewModel::disarmShowStart()
{
    m_scheduleTimer->stop();
    setIsScheduleActive(false);
}

void CueListViewModel::checkShowStart()
{
    if (!m_isScheduleActive || !m_scheduledStartTime)
        return;
    if (m_clock->wallNow() < *m_scheduledStartTime)
        return;
    // Disarming comes before go, so the start fires once even if go takes time.
    disarmShowStart();
    // Started by hand before its moment: the schedule only disarms.
    if (!m_currentCueIndex && !m_cues.isEmpty())
        go();
}

std::optional<double> CueListViewModel::timeUntilScheduledStart() const
{
    if (!m_scheduledStartTime || !m_isScheduleActive)
        return std::nullopt;
    // The result can fall below zero in the interval between the moment passing and checkShowStart
    // disarming the schedule.
    return double(m_clock->wallNow().msecsTo(*m_scheduledStartTime)) / 1000.0;
}

void CueListViewModel::startCueScheduleTimer()
{
    armCueSchedules();
    m_cueScheduleTimer->start();
}

void CueListViewModel::armCueSchedules()
{
    const QDateTime now = m_clock->wallNow();
    for (const Cue &cue : std::as_const(m_cues)) {
        // Only future moments are armed, and re-arming a cue replaces its previous moment. A cue
        // whose moment had already passed before it was armed is never played.
        if (cue.scheduledStartTime && *cue.scheduledStartTime > now)
            m_armedCueStarts.insert(cue.id, *cue.scheduledStartTime);
    }
}

void CueListViewModel::checkScheduledCues()
{
    const QDateTime now = m_clock->wallNow();
    // Arming again on every check picks up scheduled times that were edited or added since the
    // last check.
    armCueSchedules();
    for (qsizetype i = 0; i < m_cues.size(); ++i) {
        const Cue &cue = m_cues.at(i);
        if (!cue.scheduledStartTime || *cue.scheduledStartTime > now)
            continue;
        const auto armed = m_armedCueStarts.constFind(cue.id);
        // The armed moment must equal the cue's current moment. A cue moved to a time that has
        // already passed still holds its old future moment and is skipped.
        if (armed == m_armedCueStarts.cend() || *armed != *cue.scheduledStartTime)
            continue;
        m_armedCueStarts.remove(cue.id);
        QList<Cue> cues = m_cues;
        // The cue's scheduled time is cleared in the list so it cannot fire again. At most one cue
        // plays per check; any other due cue waits for the next check.
        cues[i].scheduledStartTime.reset();
        setCues(cues);
        playCue(i);
        return;
    }
}

std::optional<CueListViewModel::NextScheduledInfo> CueListViewModel::nextScheduledInfo() const
{
    const QDateTime now = m_clock->wallNow();
    const auto secondsAhead = [&now](const QDateTime &moment) {
        return double(now.msecsTo(moment)) / 1000.0;
    };
    std::optional<NextScheduledInfo> result;
    if (m_isScheduleActive && m_scheduledStartTime) {
        const double ahead = secondsAhead(*m_scheduledStartTime);
        // Only starts strictly within the next 60 seconds are reported; if the list is empty, the
        // title "Cue 1" is shown.
        if (ahead > 0 && ahead <= 60) {
            const QString firstTitle = m_cues.isEmpty() ? QStringLiteral("Cue 1") : m_cues.first().title;
            result = NextScheduledInfo{QStringLiteral("De show start met \"") + firstTitle + QLatin1Char('"'),
                                       ahead, *m_scheduledStartTime};
        }
    }
    for (const Cue &cue : std::as_const(m_cues)) {
        if (!cue.scheduledStartTime)
            continue;
        const double ahead = secondsAhead(*cue.scheduledStartTime);
        // The nearest start wins. On a tie, the earlier entry stays, so the show start beats a cue
        // scheduled for the same moment.
        if (ahead > 0 && ahead <= 60 && (!result || ahead < result->timeUntil))
            result = NextScheduledInfo{QLatin1Char('"') + cue.title + QStringLiteral("\" start over"), ahead,
                                       *cue.scheduledStartTime};
    }
    return result;
}
