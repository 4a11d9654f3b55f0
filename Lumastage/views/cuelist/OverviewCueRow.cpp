/*
 * Derives everything one overview row shows from a stored cue and the live state the list model
 * pushes in. setCue keeps the cue and counts a change only when a field the row shows differs.
 * setState and setTiming supply the active flag, the elapsed time and the playlist index. The
 * text, colour and geometry getters combine these; they keep no state of their own and can be
 * called in any order after setCue. Leaving the active state through setState clears the timing,
 * so a stopped row reads its full duration again.
 */
#include "OverviewCueRow.h"

#include "views/style/NamedColor.h"
#include "views/style/ShownLine.h"

#include <cmath>

namespace {
// Only what a row shows: an edit elsewhere in the show leaves every other row untouched.
bool sameItems(const QList<MediaItem> &a, const QList<MediaItem> &b)
{
    // Lists of different length differ; otherwise items are compared pairwise by position, so the
    // same items in another order count as a change.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Only these media-item fields are compared; a change to any other field of an item does
        // not mark the row changed.
        if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].mediaName != b[i].mediaName ||
            a[i].channel != b[i].channel || a[i].layer != b[i].layer || a[i].duration != b[i].duration ||
            a[i].targetDeviceID != b[i].targetDeviceID || a[i].localMediaPath != b[i].localMediaPath)
            return false;
    }
    return true;
}

bool sameForRow(const Cue &a, const Cue &b)
{
    return a.id == b.id && a.title == b.title && a.duration == b.duration && a.notes == b.notes &&
           a.cueType == b.cueType && a.autoAdvance == b.autoAdvance && a.groupName == b.groupName &&
           sameItems(a.mediaItems, b.mediaItems);
}
} // namespace

QString OverviewCueRow::formatTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // The sign is dropped and minutes are not capped at 59: 3725.9 truncates to 3725 and gives
    // "62:05", and -5.5 gives "00:05".
    const qint64 s = qint64(std::fabs(seconds));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool OverviewCueRow::setCue(const Cue &cue)
{
    // The first call always reports a change, so a new row is drawn and counted once even when the
    // cue equals the default one.
    const bool first = m_updateCount == 0;
    const bool shownChanged = first || !sameForRow(cue, m_cue);
    // The item lines act on the stored copy: it stays current also for fields no row shows.
    m_cue = cue;
    // The count grows only for shown changes, so it counts the updates that needed a repaint.
    if (shownChanged)
        ++m_updateCount;
    return shownChanged;
}

void OverviewCueRow::setState(CueState state, bool isActive)
{
    m_state = state;
    m_isActive = isActive;
    // Leaving the active state clears elapsed time and clip index, so timingText and
    // progressFraction fall back to the cue's planned figures.
    if (!isActive) {
        m_elapsedSeconds = 0;
        m_playlistIndex = 0;
    }
}

void OverviewCueRow::setTiming(double elapsedSeconds, qsizetype currentPlaylistItemIndex)
{
    m_elapsedSeconds = elapsedSeconds;
    m_playlistIndex = currentPlaylistItemIndex;
}

bool OverviewCueRow::isOvertime() const
{
    // Only the running cue with a positive duration can run over; a cue without a duration never
    // does.
    return m_isActive && m_cue.duration > 0 && m_elapsedSeconds > m_cue.duration;
}

double OverviewCueRow::progressFraction() const
{
    // Without a positive duration there is no fill, even when done, and no division by zero. With
    // 45 s elapsed of 60 the result is 0.75; 70 s is clamped to 1.0.
    if (m_cue.duration <= 0)
        return 0;
    if (m_isActive)
        return std::min(1.0, m_elapsedSeconds / m_cue.duration);
    return m_state == CueState::done ? 1.0 : 0.0;
}

QList<double> OverviewCueRow::segmentWidths(double barWidth) const
{
    QList<double> widths;
    const qsizetype n = m_cue.mediaItems.size();
    if (m_cue.cueType != CueType::playlist || n < 2)
        return widths;
    for (const MediaItem &clip : m_cue.mediaItems) {
        // Each clip takes its share of the cue's duration, or an equal share when the cue has
        // none, applied to the bar less n-1. Each width is at least 2. Clips of 30 and 90 s in a
        // 120 s cue on a 201-wide bar give 50 and 150.
        const double f = m_cue.duration > 0 ? clip.duration / m_cue.duration : 1.0 / double(n);
        widths.append(std::max(2.0, f * (barWidth - double(n - 1))));
    }
    return widths;
}

QString OverviewCueRow::numberText() const
{
    // One-based and padded to two digits: index 0 shows "01", index 99 shows "100".
    return QStringLiteral("%1").arg(m_index + 1, 2, 10, QLatin1Char('0'));
}

QString OverviewCueRow::timingText() const
{
    // Idle rows show the planned duration. The running cue counts down and, past its end, counts
    // up with a plus: 65 s into a 60 s cue reads "+00:05".
    if (!m_isActive)
        return formatTime(m_cue.duration);
    if (isOvertime())
        return QStringLiteral("+") + formatTime(m_elapsedSeconds - m_cue.duration);
    return formatTime(m_cue.duration - m_elapsedSeconds);
}

QColor OverviewCueRow::timingColor() const
{
    if (!m_isActive)
        return namedColor(NamedColor::white, 0.3);
    if (isOvertime())
        return namedColor(NamedColor::orange);
    // The last ten seconds turn yellow. An active cue with duration 0 is yellow from the start,
    // since 0 minus elapsed is never above 10.
    return m_cue.duration - m_elapsedSeconds <= 10 ? namedColor(NamedColor::yellow)
                                                   : namedColor(NamedColor::white);
}

QString OverviewCueRow::plannedText() const
{
    // Empty without a planned time; otherwise the hours and minutes of that time converted to
    // local time.
    return m_plannedTime ? m_plannedTime->toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

QString OverviewCueRow::clipText() const
{
    const qsizetype n = m_cue.mediaItems.size();
    // Only the running playlist shows a clip line, and only while the index lies within its items.
    // Index 1 of 3 gives "Clip 2/3: " followed by the second item's name.
    if (!m_isActive || m_cue.cueType != CueType::playlist || m_playlistIndex < 0 || m_playlistIndex >= n)
        return {};
    return QStringLiteral("Clip %1/%2: ").arg(m_playlistIndex + 1).arg(n) +
           shownLine(m_cue.mediaItems[m_playlistIndex].name);
}

QString OverviewCueRow::summaryText() const
{
    const qsizetype n = m_cue.mediaItems.size();
    if (n == 0)
        return {};
    return m_cue.cueType == CueType::playlist ? QStringLiteral("%1 clips").arg(n)
                                              : QStringLiteral("%1").arg(n);
}

QString OverviewCueRow::startStopToolTip() const
{
    if (m_isActive)
        return QStringLiteral("Stop deze cue");
    return m_state == CueState::done ? QStringLiteral("Opnieuw afspelen") : QStringLiteral("Start deze cue");
}

QString OverviewCueRow::expandToolTip() const
{
    return mediaItemsVisible() ? QStringLiteral("Media items inklappen")
                               : QStringLiteral("Media items uitklappen");
}

bool OverviewCueRow::mediaItemsVisible() const
{
    // Either cause shows the lines, but a cue without media items never expands.
    return (m_isActive || m_isManuallyExpanded) && !m_cue.mediaItems.isEmpty();
}

double OverviewCueRow::restingOpacity() const
{
    // The running cue stays fully opaque even when its state is done.
    return m_state == CueState::done && !m_isActive ? 0.3 : 1.0;
}
