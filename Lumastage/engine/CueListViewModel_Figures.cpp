// Timing figures for every display, computed from the published state on each call.
#include "CueListViewModel.h"

#include <cmath>

std::optional<Cue> CueListViewModel::currentCue() const
{
    if (!m_currentCueIndex || *m_currentCueIndex < 0 || *m_currentCueIndex >= m_cues.size())
        return std::nullopt;
    return m_cues.at(*m_currentCueIndex);
}

double CueListViewModel::remainingTime() const
{
    if (!m_currentCueIndex || *m_currentCueIndex >= m_cues.size())
        return 0;
    return m_cues.at(*m_currentCueIndex).duration - m_elapsedTime;
}

bool CueListViewModel::isOvertime() const
{
    if (!m_currentCueIndex || *m_currentCueIndex >= m_cues.size())
        return false;
    return m_cues.at(*m_currentCueIndex).duration < m_elapsedTime;
}

bool CueListViewModel::isWarning() const
{
    if (isOvertime())
        return false;
    const double remaining = remainingTime();
    return remaining > 0 && remaining <= 10.0;
}

// Measured on the monotonic clock when this run recorded the start; a start read from a show file has only
// its date.
double CueListViewModel::showElapsedTime() const
{
    if (!m_showStartTime)
        return 0;
    if (m_showStartMs)
        return double(m_clock->monotonicMs() - *m_showStartMs) / 1000.0;
    return double(m_showStartTime->msecsTo(m_clock->wallNow())) / 1000.0;
}

std::optional<QDateTime> CueListViewModel::plannedStartTime(qsizetype index) const
{
    if (!m_plannedShowStartTime || index < 0 || index >= m_cues.size())
        return std::nullopt;
    double offsetSeconds = 0;
    for (qsizetype i = 0; i < index; ++i)
        offsetSeconds += m_cues.at(i).duration;
    return m_plannedShowStartTime->addMSecs(qint64(std::llround(offsetSeconds * 1000.0)));
}

QList<QDateTime> CueListViewModel::plannedStartTimes() const
{
    // The same sums as plannedStartTime, each carried on from the one before: a long show's list redraws its
    // planned times without adding up the show once per row.
    QList<QDateTime> times;
    if (!m_plannedShowStartTime)
        return times;
    times.reserve(m_cues.size());
    // In UTC: the same instants, without a time-zone look-up for each.
    const QDateTime start = m_plannedShowStartTime->toUTC();
    double offsetSeconds = 0;
    for (const Cue &cue : std::as_const(m_cues)) {
        times.append(start.addMSecs(qint64(std::llround(offsetSeconds * 1000.0))));
        offsetSeconds += cue.duration;
    }
    return times;
}

std::optional<double> CueListViewModel::scheduleDeviation() const
{
    if (!m_plannedShowStartTime || !m_currentCueIndex)
        return std::nullopt;
    const QDateTime plannedCueStart = plannedStartTime(*m_currentCueIndex).value_or(*m_plannedShowStartTime);
    const double plannedOffset = double(m_plannedShowStartTime->msecsTo(plannedCueStart)) / 1000.0;
    const double actualOffset = showElapsedTime();
    return actualOffset - plannedOffset;
}

std::optional<double> CueListViewModel::showDuration() const
{
    if (!m_showStartTime || !m_showEndTime)
        return std::nullopt;
    return double(m_showStartTime->msecsTo(*m_showEndTime)) / 1000.0;
}
