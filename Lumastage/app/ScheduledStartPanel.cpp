#include "ScheduledStartPanel.h"

#include "TimeFormatters.h"
#include "engine/CueListViewModel.h"
#include "model/RecordValues.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QDateTimeEdit>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
    return label;
}

} // namespace

ScheduledStartPanel::ScheduledStartPanel(CueListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("scheduledStartPanel"));
    setFixedWidth(300 + 40);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    column->addWidget(plainLabel(QStringLiteral("Geplande Start"),
                                 appFont(13, QFont::DemiBold, FontDesign::rounded),
                                 namedColor(NamedColor::white)));
    auto *explanation =
        plainLabel(QStringLiteral("De eerste cue start automatisch op de ingestelde datum en tijd."),
                   appFont(12), namedColor(NamedColor::white, 0.55));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto *dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    dateRow->addWidget(plainLabel(QStringLiteral("Start op"), appFont(13), namedColor(NamedColor::white)));
    m_dateField = new QDateTimeEdit;
    m_dateField->setObjectName(QStringLiteral("scheduleDateField"));
    m_dateField->setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
    m_dateField->setCalendarPopup(true);
    // Five minutes ahead (at second 0 of that minute, as the field can show no seconds), unless a start
    // armed before the panel was first opened (by a rundown import) is still ahead: the field then holds
    // that moment, as it would have followed it had the panel existed.
    const QDateTime now = m_viewModel->clock()->wallNow();
    const std::optional<QDateTime> &armed = m_viewModel->scheduledStartTime();
    m_dateField->setDateTime(
        (armed && *armed > now ? *armed : RecordValues::minuteStart(now.addSecs(300))).toLocalTime());
    dateRow->addWidget(m_dateField, 1);
    column->addLayout(dateRow);

    m_countdownRow = new QFrame;
    m_countdownRow->setObjectName(QStringLiteral("countdownRow"));
    m_countdownRow->setStyleSheet(QStringLiteral("#countdownRow { background: %1; border-radius: 8px; }")
                                      .arg(cssColor(namedColor(NamedColor::green, 0.1))));
    auto *countdown = new QHBoxLayout(m_countdownRow);
    countdown->setContentsMargins(10, 10, 10, 10);
    countdown->setSpacing(8);
    auto *dot = new QLabel;
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;").arg(cssColor(namedColor(NamedColor::green))));
    auto *glow = new QGraphicsDropShadowEffect(dot);
    glow->setBlurRadius(8);
    glow->setOffset(0, 0);
    glow->setColor(namedColor(NamedColor::green));
    dot->setGraphicsEffect(glow);
    countdown->addWidget(dot);
    m_countdownLabel = plainLabel(QString(), appFont(16, QFont::DemiBold, FontDesign::monospaced),
                                  namedColor(NamedColor::green));
    m_countdownLabel->setObjectName(QStringLiteral("countdownLabel"));
    countdown->addWidget(m_countdownLabel, 1);
    column->addWidget(m_countdownRow);

    m_notice = plainLabel(QString(), appFont(12), namedColor(NamedColor::orange));
    m_notice->setObjectName(QStringLiteral("scheduleNotice"));
    m_notice->setWordWrap(true);
    m_notice->hide();
    column->addWidget(m_notice);

    auto *buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(QStringLiteral("Annuleer"));
    m_cancelButton->setFlat(true);
    m_cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(cssColor(namedColor(NamedColor::red))));
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    m_mainButton = new QPushButton;
    m_mainButton->setDefault(true);
    m_mainButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 5px;"
                       " padding: 4px 12px; font-weight: 600; }")
            .arg(cssColor(namedColor(NamedColor::green, 0.85))));
    buttons->addWidget(m_mainButton);
    column->addLayout(buttons);

    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setInterval(scaledMs(1000));
    connect(m_countdownTimer, &QTimer::timeout, this, &ScheduledStartPanel::refreshCountdown);

    connect(m_mainButton, &QPushButton::clicked, this, &ScheduledStartPanel::arm);
    // Disarming goes through the engine, which owns the check timer.
    connect(m_cancelButton, &QPushButton::clicked, m_viewModel, &CueListViewModel::disarmShowStart);
    connect(m_viewModel, &CueListViewModel::isScheduleActiveChanged, this, &ScheduledStartPanel::refresh);
    connect(m_viewModel, &CueListViewModel::scheduledStartTimeChanged, this,
            &ScheduledStartPanel::engineDateChanged);
    refresh();
}

QDateTime ScheduledStartPanel::scheduleDate() const
{
    // The field shows and takes local time to the minute; the start is second 0 of that minute.
    return RecordValues::minuteStart(m_dateField->dateTime());
}

void ScheduledStartPanel::setScheduleDate(const QDateTime &date)
{
    m_dateField->setDateTime(date.toLocalTime());
}

void ScheduledStartPanel::showEvent(QShowEvent *event)
{
    // The earliest accepted value is the moment the panel is drawn.
    m_dateField->setMinimumDateTime(m_viewModel->clock()->wallNow().toLocalTime());
    refresh();
    QWidget::showEvent(event);
}

void ScheduledStartPanel::arm()
{
    const QDateTime date = scheduleDate();
    m_viewModel->scheduleShowStart(date);
    // The engine arms only a moment still ahead; a date that passed while the panel stayed open would
    // otherwise start the show the instant it is entered.
    const bool armed = m_viewModel->isScheduleActive();
    m_notice->setText(armed ? QString()
                            : QStringLiteral("Dit tijdstip is al voorbij; er is niets ingepland."));
    m_notice->setVisible(!armed);
    fitWindow();
}

void ScheduledStartPanel::fitWindow()
{
    // The popover holding the panel was sized for the rows shown when it opened; a row shown later (the
    // countdown, the notice) would otherwise be squeezed to a sliver and its text cut through.
    QWidget *holder = window();
    if (holder == this || holder->windowType() != Qt::Popup || !holder->isVisible())
        return;
    const QRect before = holder->geometry();
    holder->adjustSize();
    // The popover hangs above the rows it was opened from: it grows and shrinks at its top edge.
    holder->move(before.left(), before.bottom() + 1 - holder->height());
}

void ScheduledStartPanel::engineDateChanged()
{
    const std::optional<QDateTime> &date = m_viewModel->scheduledStartTime();
    if (date && *date > m_viewModel->clock()->wallNow())
        setScheduleDate(*date);
}

void ScheduledStartPanel::refresh()
{
    const bool armed = m_viewModel->isScheduleActive();
    m_cancelButton->setVisible(armed);
    m_mainButton->setText(armed ? QStringLiteral("Bijwerken") : QStringLiteral("Inplannen"));
    if (armed)
        m_notice->hide();
    const bool counting = armed && m_viewModel->timeUntilScheduledStart().has_value();
    m_countdownRow->setVisible(counting);
    if (counting) {
        refreshCountdown();
        m_countdownTimer->start();
    } else {
        m_countdownTimer->stop();
    }
    fitWindow();
}

void ScheduledStartPanel::refreshCountdown()
{
    const double remaining = m_viewModel->timeUntilScheduledStart().value_or(0);
    if (remaining > 0) {
        m_countdownLabel->setText(QStringLiteral("Start over ") + formatCountdown(remaining));
        m_countdownLabel->setFont(appFont(16, QFont::DemiBold, FontDesign::monospaced));
    } else {
        m_countdownLabel->setText(QStringLiteral("Wordt gestart..."));
        m_countdownLabel->setFont(appFont(16, QFont::DemiBold, FontDesign::rounded));
    }
}
