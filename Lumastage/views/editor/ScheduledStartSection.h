// The cue's scheduled start: set to the next whole hour, changed in a date and time field, cleared; with the
// time left until it or "Verstreken" beside it. Times are shown and typed in local time.
#pragma once

#include "EditorControls.h"
#include "EditorSection.h"

#include <QDateTime>

class QDateTimeEdit;
class QLabel;
class QPushButton;
class QTimer;

class ScheduledStartSection : public EditorSection {
    Q_OBJECT
public:
    explicit ScheduledStartSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    // The start of the next whole hour after now in the local calendar (23:40 gives 00:00 of the next day);
    // now itself when no such time can be formed.
    static QDateTime nextWholeHour(const QDateTime &now);
    // "45s", "12m 5s", "2u 15m" for whole seconds from now.
    static QString formatTimeUntilStart(qint64 seconds);

    // The show engine's wall clock: the one the schedule is checked against.
    QDateTime now() const;

    QPushButton *clearButton() const { return m_clear; }
    QPushButton *setButton() const { return m_set; }
    QDateTimeEdit *timeField() const { return m_time; }
    QWidget *remainingBadge() const { return m_remaining; }
    QLabel *remainingLabel() const { return m_remainingText; }
    QWidget *passedLabel() const { return m_passed; }
    QWidget *infoLine() const { return m_info; }

private:
    // The badge or "Verstreken", from the stored time and now.
    void refreshRemaining(const std::optional<QDateTime> &start);
    void commitTime();

    QPushButton *m_clear;
    QPushButton *m_set;
    QDateTimeEdit *m_time;
    // The stored time (to the minute) the field last showed: none while the cue has no time.
    ShownValue<std::optional<QDateTime>> m_shownTime;
    QWidget *m_remaining;
    QLabel *m_remainingText;
    QWidget *m_passed;
    QWidget *m_info;
    // Redraws the time left once a second while a time is set and the section is shown.
    QTimer *m_tick;
};
