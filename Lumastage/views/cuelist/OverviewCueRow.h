// The figures of one line of the show overview: number, timing by state, planned start, progress, playlist
// segments and the texts the row shows. A value kept per cue by the list model; the row delegate paints it.
#pragma once

#include "model/Cue.h"
#include "model/Enums.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class OverviewCueRow {
public:
    // Whole seconds of the absolute value as "mm:ss" without an hour field; a value that is not finite is 0.
    static QString formatTime(double seconds);

    // Takes the cue; answers whether anything the row shows changed (the first cue always counts).
    bool setCue(const Cue &cue);
    const Cue &cue() const { return m_cue; }
    void setIndex(qsizetype index) { m_index = index; }
    qsizetype index() const { return m_index; }
    void setState(CueState state, bool isActive);
    void setPlannedTime(const std::optional<QDateTime> &time) { m_plannedTime = time; }
    const std::optional<QDateTime> &plannedTime() const { return m_plannedTime; }
    // What the live cue's commands did not reach ("Niet gestuurd naar ..."); empty on every other row.
    void setUnsentText(const QString &text) { m_unsentText = text; }
    const QString &unsentText() const { return m_unsentText; }
    // The only set the 0.1 s tick makes: it touches the timing text and the fill.
    void setTiming(double elapsedSeconds, qsizetype currentPlaylistItemIndex);

    CueState state() const { return m_state; }
    bool isActive() const { return m_isActive; }
    bool isOvertime() const;
    double progressFraction() const;
    qsizetype playlistIndex() const { return m_playlistIndex; }
    // Widths of the playlist segments on a bar of the given width; empty for the single track.
    QList<double> segmentWidths(double barWidth) const;
    QString numberText() const;
    QString timingText() const;
    QColor timingColor() const;
    QString plannedText() const;
    QString clipText() const;
    // The media-items count beside the title: "3 clips" on a playlist, the bare count elsewhere.
    QString summaryText() const;
    QString startStopToolTip() const;
    QString expandToolTip() const;
    // The operator's own toggle of the media-item lines; the running cue shows them regardless.
    void setManuallyExpanded(bool expanded) { m_isManuallyExpanded = expanded; }
    bool isManuallyExpanded() const { return m_isManuallyExpanded; }
    bool mediaItemsVisible() const;
    // A done row is drawn at 30 % opacity.
    double restingOpacity() const;
    // How often the row took a changed cue; the benchmark and tests check that edits touch one row.
    int updateCount() const { return m_updateCount; }

    // Where the row stands among the groups of the running order.
    bool inGroup = false;
    bool isGroupStart = false;
    bool isGroupEnd = false;
    int memberCount = 1;

private:
    Cue m_cue;
    qsizetype m_index = 0;
    CueState m_state = CueState::done;
    bool m_isActive = false;
    double m_elapsedSeconds = 0;
    qsizetype m_playlistIndex = 0;
    std::optional<QDateTime> m_plannedTime;
    QString m_unsentText;
    bool m_isManuallyExpanded = false;
    int m_updateCount = 0;
};
