/*
 * Edits a cue's optional scheduled start. The time is stored in UTC, while the field shows and
 * takes it in local time to the minute. Buttons set it to the next whole hour or clear it through
 * the form's edit, and the field commits on editingFinished through commitTime, which m_shownTime
 * keeps from rewriting an unchanged minute. refresh picks which controls show from whether a time
 * is stored. While one is, it runs a timer so that refreshRemaining redraws the countdown badge or
 * the passed line each tick against now().
 */
#include "ScheduledStartSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "engine/CueListViewModel.h"
#include "engine/EngineClock.h"
#include "model/TimerScale.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolLabel.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A stored time shown at the field's minute resolution.
QDateTime toMinute(const QDateTime &time)
{
    // Example: 14:37:52.400 local gives 14:37:00.000, so the result compares equal to the field's
    // value, which has no seconds.
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
}
} // namespace

ScheduledStartSection::ScheduledStartSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
    QHBoxLayout *titleRow = EditorStyle::row(rows(), 8);
    titleRow->addWidget(EditorStyle::sectionHeader(QStringLiteral("Gepland starttijdstip"),
                                                   QStringLiteral("calendar.badge.clock")));
    titleRow->addStretch(1);
    m_clear = EditorButtons::styledButton(QStringLiteral("Wissen"), QStringLiteral("xmark.circle.fill"),
                                          namedColor(NamedColor::red, 0.7), Qt::transparent, 0, 0, 0,
                                          appFont(EditorStyle::captionSize));
    titleRow->addWidget(m_clear);

    QHBoxLayout *timeRow = EditorStyle::row(rows(), 12);
    m_set = EditorButtons::actionChip(QStringLiteral("Starttijd instellen"), QStringLiteral("plus.circle"),
                                      namedColor(NamedColor::orange));
    m_set->setFont(appFont(EditorStyle::captionSize, QFont::Medium, FontDesign::rounded));
    timeRow->addWidget(m_set);
    m_time = new QDateTimeEdit;
    m_time->setObjectName(QStringLiteral("scheduledStartField"));
    // The field works in local time; commitTime and the set button convert to UTC before storing.
    m_time->setTimeSpec(Qt::LocalTime);
    // Locale short date plus a 24-hour time without seconds, matching toMinute's resolution.
    m_time->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral("  HH:mm"));
    m_time->setCalendarPopup(false);
    // Value-change signals wait until typing ends instead of firing on each keystroke.
    m_time->setKeyboardTracking(false);
    m_time->setFont(appFont(EditorStyle::bodySize, QFont::Normal, FontDesign::monospaced));
    timeRow->addWidget(m_time);

    const QColor orange = namedColor(NamedColor::orange);
    m_remaining = new QWidget;
    m_remaining->setObjectName(QStringLiteral("remainingBadge"));
    m_remaining->setAttribute(Qt::WA_StyledBackground);
    m_remaining->setStyleSheet(QStringLiteral("#remainingBadge { background: %1; border-radius: 6px; }")
                                   .arg(cssColor(namedColor(NamedColor::orange, 0.1))));
    {
        auto *layout = new QHBoxLayout(m_remaining);
        layout->setContentsMargins(10, 5, 10, 5);
        layout->setSpacing(4);
        layout->addWidget(
            new SymbolLabel(QStringLiteral("clock.badge.checkmark"), EditorStyle::captionSize, orange));
        m_remainingText = plainLabel(
            QString(), appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced), orange);
        layout->addWidget(m_remainingText);
    }
    timeRow->addWidget(m_remaining);
    m_passed = new QWidget;
    {
        const QColor dim = EditorStyle::white(0.4);
        auto *layout = new QHBoxLayout(m_passed);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(
            new SymbolLabel(QStringLiteral("clock.badge.exclamationmark"), EditorStyle::captionSize, dim));
        layout->addWidget(plainLabel(QStringLiteral("Verstreken"), appFont(EditorStyle::captionSize), dim));
    }
    timeRow->addWidget(m_passed);
    timeRow->addStretch(1);

    m_info = new QWidget;
    {
        const QColor dim = EditorStyle::white(0.4);
        auto *layout = new QHBoxLayout(m_info);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new SymbolLabel(QStringLiteral("info.circle"), EditorStyle::caption2Size, dim));
        layout->addWidget(plainLabel(QStringLiteral("Deze cue start automatisch op het ingestelde tijdstip."),
                                     appFont(EditorStyle::caption2Size), dim));
        layout->addStretch(1);
    }
    // Without a time the line keeps its place, unseen.
    QSizePolicy keepPlace = m_info->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_info->setSizePolicy(keepPlace);
    rows()->addWidget(m_info);

    m_tick = new QTimer(this);
    m_tick->setInterval(scaledMs(1000));
    // Each tick reads the cue afresh from the form, so a time changed elsewhere is counted from on
    // the next tick.
    connect(m_tick, &QTimer::timeout, this,
            [this] { refreshRemaining(this->form()->cue().read().scheduledStartTime); });

    connect(m_clear, &QPushButton::clicked, this,
            [this] { this->form()->edit([](Cue &cue) { cue.scheduledStartTime.reset(); }); });
    connect(m_set, &QPushButton::clicked, this, [this] {
        // Example: at 10:15 local this stores 11:00 local, converted to UTC like every time
        // written here.
        const QDateTime start = nextWholeHour(now()).toUTC();
        this->form()->edit([&](Cue &cue) { cue.scheduledStartTime = start; });
    });
    connect(m_time, &QDateTimeEdit::editingFinished, this, &ScheduledStartSection::commitTime);
}

QDateTime ScheduledStartSection::now() const
{
    // Falls back to the system clock when the cue has no model.
    if (CueListViewModel *model = form()->cue().model())
        return model->clock()->wallNow();
    return QDateTime::currentDateTime();
}

QDateTime ScheduledStartSection::nextWholeHour(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    QDate date = local.date();
    int hour = local.time().hour();
    // A whole hour that the clock skips (the night summer time starts) gives the one after it.
    for (int step = 0; step < 3; ++step) {
        // Wraps past midnight: at 23:40 hour becomes 24, so it turns to 0 and the date moves on a
        // day.
        if (++hour == 24) {
            hour = 0;
            date = date.addDays(1);
        }
        const QDateTime next(date, QTime(hour, 0), Qt::LocalTime);
        // A skipped hour yields an invalid value or one whose time is moved off the whole hour,
        // and the next > now test rejects any candidate not after now; three tries leave room to
        // step past such an hour.
        if (next.isValid() && next.time() == QTime(hour, 0) && next > now)
            return next;
    }
    // Reached only when none of the tried hours passes these tests.
    return now;
}

QString ScheduledStartSection::formatTimeUntilStart(qint64 seconds)
{
    // Example: 45 gives "45s"; 0 also takes this branch.
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    // Example: 8125 gives 2 and 8125 % 3600 / 60 = 15, so "2u 15m"; seconds are dropped from an
    // hour up.
    return QStringLiteral("%1u %2m").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

void ScheduledStartSection::commitTime()
{
    // The field is there only for a stored time: once that is gone (the engine started the cue, or "Wissen")
    // what the field still holds is not the operator's time any more.
    if (!form()->cue().read().scheduledStartTime)
        return;
    // Minute resolution: the second is 0.
    const QDateTime picked = toMinute(m_time->dateTime());
    // Skips an invalid pick and one that m_shownTime does not report as changed, so leaving the
    // field as it was writes nothing.
    if (!picked.isValid() || !m_shownTime.changed(picked))
        return;
    const QDateTime start = picked.toUTC();
    form()->edit([&](Cue &edited) { edited.scheduledStartTime = start; });
}

void ScheduledStartSection::refreshRemaining(const std::optional<QDateTime> &start)
{
    // No stored time: neither the badge nor the passed line shows.
    if (!start) {
        m_remaining->setVisible(false);
        m_passed->setVisible(false);
        return;
    }
    const QDateTime current = now();
    // A start equal to now already counts as passed and shows "Verstreken".
    const bool ahead = *start > current;
    if (ahead) {
        // Truncated toward zero: 59.9 s ahead reads 59s.
        const QString text = QStringLiteral("Over ") + formatTimeUntilStart(current.msecsTo(*start) / 1000);
        if (m_remainingText->text() != text)
            m_remainingText->setText(text);
    }
    // Visibility is set only when it differs, so the once-a-second redraw does not repeat show and
    // hide calls.
    if (m_remaining->isHidden() == ahead)
        m_remaining->setVisible(ahead);
    if (m_passed->isHidden() != ahead)
        m_passed->setVisible(!ahead);
}

void ScheduledStartSection::refresh(const Cue &cue)
{
    const bool set = cue.scheduledStartTime.has_value();
    // Before the field may hide (which ends its edit): a time changed by another writer replaces what the
    // operator holds in it.
    const std::optional<QDateTime> stored =
        set ? std::optional<QDateTime>(toMinute(*cue.scheduledStartTime)) : std::nullopt;
    // The field is overwritten only when m_shownTime allows it given the field's focus, a time is
    // stored, and the field holds a different value.
    if (m_shownTime.show(stored, m_time->hasFocus()) && stored && m_time->dateTime() != *stored) {
        // Blocks the field's signals so loading the stored time is not taken as the operator's
        // change.
        const QSignalBlocker blocker(m_time);
        m_time->setDateTime(*stored);
    }
    // With a time stored, the clear button, field and info line show and the set button hides;
    // without one, the reverse.
    if (m_clear->isHidden() == set)
        m_clear->setVisible(set);
    if (m_set->isHidden() != set)
        m_set->setVisible(!set);
    if (m_time->isHidden() == set)
        m_time->setVisible(set);
    if (m_info->isHidden() == set)
        m_info->setVisible(set);
    refreshRemaining(cue.scheduledStartTime);
    // The tick runs only while a time is stored, so a cleared schedule stops being redrawn.
    if (set && !m_tick->isActive())
        m_tick->start();
    else if (!set && m_tick->isActive())
        m_tick->stop();
}
