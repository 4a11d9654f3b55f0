/*
 * Builds the overview's top bands and keeps them in step with the view model in both directions.
 * Edits in the name field, the planned-start field, the clear button and the version box go
 * straight to the model. refresh writes the model's values back into those fields under signal
 * blockers, so the echo does not return to the model; it also recomputes the statistics and
 * position badges. refresh runs on the model's name, planned-start, version, cue-list and
 * current-cue signals. A separate timer calls refreshBanner, which rebuilds the banner state from
 * the next scheduled cue and the wall clock; the banner widget paints from a pointer to that
 * stored state.
 */
#include "OverviewHeader.h"

#include "StatBadge.h"
#include "model/RecordValues.h"
#include "model/TextRendering.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Wraps a colour as a style-sheet text-colour rule for labels.
QString css(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(cssColor(c));
}

// A label holding the symbol rendered once into a square pixmap in the given colour.
QLabel *symbol(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(SymbolIcons::image(name, QSize(size, size), color)));
    return label;
}

// A plain widget filled with the given colour through its palette; autoFillBackground is what
// makes the Window colour paint.
QWidget *band(QWidget *parent, const QColor &background)
{
    auto *widget = new QWidget(parent);
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, background);
    widget->setPalette(pal);
    return widget;
}

// The banner paints itself from the header's last computed state.
class BannerBand : public QWidget {
public:
    // Keeps a pointer to the header's optional state rather than a copy, so each repaint sees the
    // latest refreshBanner result without being handed it.
    BannerBand(const std::optional<BannerState> *state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        // The bottom 3 of the 64 pixels form the progress strip; the rest is the coloured row.
        setFixedHeight(64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // With no state there is nothing to paint; refreshBanner also hides the band then.
        if (!*m_state)
            return;
        const BannerState &s = **m_state;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = s.urgent ? namedColor(NamedColor::red) : namedColor(NamedColor::orange);
        const QRect strip(0, height() - 3, width(), 3);
        const QRect row(0, 0, width(), height() - 3);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, colour);
        QColor faded = colour;
        faded.setAlphaF(0.8f);
        gradient.setColorAt(1, faded);
        // Only the urgent state ever sets blinkOn to false, so only the red banner dims to 60 % on
        // its off half-seconds.
        p.setOpacity(s.blinkOn ? 1.0 : 0.6);
        p.fillRect(row, gradient);
        p.setOpacity(1.0);
        SymbolIcons::paint(p,
                           s.urgent ? QStringLiteral("exclamationmark.triangle.fill")
                                    : QStringLiteral("clock.badge.exclamationmark.fill"),
                           QRectF(16, row.center().y() - 9, 18, 18), namedColor(NamedColor::white, 0.9));
        p.setPen(namedColor(NamedColor::white, 0.9));
        const QFont titleFont = appFont(12, QFont::DemiBold, FontDesign::rounded);
        p.setFont(titleFont);
        // The title holds cue titles: drawn as plain text, never interpreted; a long one ends in an ellipsis
        // before the countdown.
        const int textWidth = std::max(0, width() - 200);
        // 200 pixels on the right stay free for the countdown, which is drawn from 156 to 16
        // pixels in from the right edge.
        p.drawText(QRectF(46, 10, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   elidedLine(QFontMetrics(titleFont), s.title, textWidth));
        p.setPen(namedColor(NamedColor::white, 0.6));
        p.setFont(appFont(11, QFont::Normal, FontDesign::monospaced));
        p.drawText(QRectF(46, 32, width() - 200, 18), Qt::AlignLeft | Qt::AlignVCenter, s.scheduledText);
        // The countdown blinks more strongly than the row, dropping to 20 % on off phases.
        p.setOpacity(s.blinkOn ? 1.0 : 0.2);
        p.setPen(Qt::white);
        p.setFont(appFont(28, QFont::Bold, FontDesign::monospaced));
        p.drawText(QRectF(width() - 156, 0, 140, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                   s.countdown);
        p.setOpacity(1.0);
        QColor stripColour = colour;
        stripColour.setAlphaF(0.3f);
        p.fillRect(strip, stripColour);
        // The white fill grows along the strip with progress: 30 s before the start it covers half
        // the width.
        p.fillRect(QRectF(0, strip.top(), s.progress * width(), 3), namedColor(NamedColor::white, 0.3));
    }

private:
    const std::optional<BannerState> *m_state = nullptr;
};
} // namespace

QDateTime OverviewHeader::nextFullHour(const QDateTime &now)
{
    // Truncates now to its whole hour in now's own zone and adds one hour: 14:37 gives 15:00, and
    // 23:20 gives 00:00 on the next day.
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0), now.timeZone());
    const QDateTime next = hour.addSecs(3600);
    // If the computed hour is not a valid date-time, now itself is returned.
    return next.isValid() ? next : now;
}

QString OverviewHeader::countdownText(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // Negative values clamp to 0, unlike formatTime, so a countdown never shows a sign; 90.9 gives
    // "01:30".
    const qint64 s = qint64(std::max(0.0, seconds));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::optional<BannerState>
OverviewHeader::bannerState(const std::optional<CueListViewModel::NextScheduledInfo> &info,
                            const QDateTime &now)
{
    if (!info)
        return std::nullopt;
    // Seconds until the scheduled time, at millisecond precision. Any strictly positive distance
    // shows the banner; at or past the start it disappears.
    const double t = double(now.msecsTo(info->scheduledTime)) / 1000.0;
    if (!(t > 0))
        return std::nullopt;
    BannerState state;
    state.urgent = t <= 10;
    if (state.urgent) {
        // Counts whole half-seconds since the epoch, so the parity flips every 500 ms. For
        // example, 1000.6 s gives 2001, which is odd, so the phase is off.
        const qint64 halfSeconds = qint64(double(now.toMSecsSinceEpoch()) / 1000.0 * 2.0);
        state.blinkOn = halfSeconds % 2 == 0;
    }
    state.title = info->title;
    state.scheduledText =
        QStringLiteral("Gepland om ") + info->scheduledTime.toLocalTime().toString(QStringLiteral("HH:mm"));
    state.countdown = countdownText(t);
    // Progress stays 0 until the last minute, then rises toward 1: t = 15 gives 0.75.
    state.progress = std::max(0.0, 1.0 - t / 60.0);
    return state;
}

OverviewHeader::OverviewHeader(CueListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_model(viewModel)
{
    // Three bands are stacked with no margins or spacing: the header band; the banner, hidden
    // until a state exists, with a divider; and the statistics band with a divider.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor bandColour = QColor::fromRgbF(0.012f, 0.024f, 0.08f);

    QWidget *headerBand = band(this, bandColour);
    auto *header = new QHBoxLayout(headerBand);
    header->setContentsMargins(16, 10, 16, 10);
    header->setSpacing(10);
    header->addWidget(
        symbol(QStringLiteral("tv.and.mediabox"), 14, namedColor(NamedColor::orange, 0.7), headerBand));
    m_name = new QLineEdit(headerBand);
    m_name->setFrame(false);
    m_name->setPlaceholderText(QStringLiteral("Show naam"));
    m_name->setFont(appFont(20, QFont::Bold, FontDesign::rounded));
    // A plain field on the band: no box of its own, white text, whatever palette the application sets.
    m_name->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: white; }"));
    // The placeholder colour goes through the palette, because the style sheet above sets only the
    // text colour.
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::PlaceholderText, namedColor(NamedColor::white, 0.3));
    m_name->setPalette(namePalette);
    header->addWidget(m_name, 1);
    // textEdited fires only on the operator's typing, not on setText, so refresh writing the name
    // back never reaches the model.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model->setShowName(text); });

    auto *plannedBox = new QWidget(headerBand);
    plannedBox->setObjectName(QStringLiteral("plannedStart"));
    plannedBox->setAttribute(Qt::WA_StyledBackground);
    plannedBox->setStyleSheet(
        QStringLiteral("QWidget#plannedStart { background: %1; border: 1px solid %2;"
                       " border-radius: 4px; }")
            .arg(cssColor(namedColor(NamedColor::cyan, 0.05)), cssColor(namedColor(NamedColor::cyan, 0.15))));
    auto *planned = new QHBoxLayout(plannedBox);
    planned->setContentsMargins(10, 6, 10, 6);
    planned->setSpacing(6);
    planned->addWidget(symbol(QStringLiteral("clock"), 10, namedColor(NamedColor::cyan, 0.7), plannedBox));
    auto *start = new QLabel(QStringLiteral("Start"), plannedBox);
    start->setFont(appFont(11, QFont::Medium, FontDesign::monospaced));
    start->setStyleSheet(css(namedColor(NamedColor::white, 0.4)));
    planned->addWidget(start);
    m_planned = new QTimeEdit(plannedBox);
    m_planned->setDisplayFormat(QStringLiteral("HH:mm"));
    // A fixed locale keeps the field's reading of times independent of the system locale.
    m_planned->setLocale(QLocale(QStringLiteral("nl_NL")));
    m_planned->setFixedWidth(70);
    m_planned->setFont(appFont(12, QFont::Medium, FontDesign::monospaced));
    m_planned->setStyleSheet(QStringLiteral("QTimeEdit { color: white; background: transparent; }"));
    planned->addWidget(m_planned);
    connect(m_planned, &QTimeEdit::timeChanged, this, [this](const QTime &time) {
        // The operator types local time on the date of the value shown; the start is stored in UTC, at
        // second 0 of the minute typed.
        const QDateTime typed(shownPlannedStart().date(), time);
        // The date comes from the shown value, so with no stored start at 23:30 the default is
        // 00:00 tomorrow, and typing 20:00 stores 20:00 tomorrow. An invalid combination is
        // dropped and the model keeps its previous start.
        if (typed.isValid())
            m_model->setPlannedShowStartTime(RecordValues::minuteStart(typed));
    });
    m_clearPlanned = new QToolButton(plannedBox);
    m_clearPlanned->setAutoRaise(true);
    m_clearPlanned->setIcon(QIcon(QPixmap::fromImage(SymbolIcons::image(
        QStringLiteral("xmark.circle.fill"), QSize(10, 10), namedColor(NamedColor::white, 0.3)))));
    m_clearPlanned->setToolTip(QStringLiteral("Geplande starttijd wissen"));
    // Clearing stores no start; refresh then hides this button and the field falls back to the
    // next full hour.
    connect(m_clearPlanned, &QToolButton::clicked, this,
            [this] { m_model->setPlannedShowStartTime(std::nullopt); });
    planned->addWidget(m_clearPlanned);
    header->addWidget(plannedBox);

    auto *callsheetBox = new QHBoxLayout;
    callsheetBox->setSpacing(6);
    auto *callsheet = new QLabel(QStringLiteral("Callsheet"), headerBand);
    callsheet->setFont(appFont(11, QFont::Medium, FontDesign::monospaced));
    callsheet->setStyleSheet(css(namedColor(NamedColor::white, 0.4)));
    callsheetBox->addWidget(callsheet);
    auto *chip = new QWidget(headerBand);
    chip->setObjectName(QStringLiteral("versionChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("QWidget#versionChip { background: %1; border: 1px solid %2;"
                                       " border-radius: 3px; }")
                            .arg(cssColor(namedColor(NamedColor::white, 0.06)),
                                 cssColor(namedColor(NamedColor::white, 0.1))));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(8, 4, 8, 4);
    chipLayout->setSpacing(4);
    auto *v = new QLabel(QStringLiteral("v"), chip);
    v->setFont(appFont(12, QFont::Bold, FontDesign::monospaced));
    v->setStyleSheet(css(namedColor(NamedColor::white, 0.6)));
    chipLayout->addWidget(v);
    m_version = new QSpinBox(chip);
    m_version->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_version->setFrame(false);
    // The spin box clamps to this range, so a model value outside it would show clamped.
    m_version->setRange(-999999, 999999);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setFixedWidth(28);
    m_version->setFont(appFont(12, QFont::Bold, FontDesign::monospaced));
    m_version->setStyleSheet(
        QStringLiteral("QSpinBox { background: transparent; border: none; color: white; }"));
    // valueChanged also fires on setValue from code, which is why refresh wraps that call in a
    // blocker.
    connect(m_version, &QSpinBox::valueChanged, this,
            [this](int value) { m_model->setCallsheetVersion(value); });
    chipLayout->addWidget(m_version);
    callsheetBox->addWidget(chip);
    header->addLayout(callsheetBox);
    column->addWidget(headerBand);

    m_banner = new BannerBand(&m_bannerState, this);
    m_banner->hide();
    column->addWidget(m_banner);
    auto *divider1 = band(this, namedColor(NamedColor::white, 0.06));
    divider1->setFixedHeight(1);
    column->addWidget(divider1);

    QWidget *statsBand = band(this, bandColour);
    auto *stats = new QHBoxLayout(statsBand);
    stats->setContentsMargins(16, 12, 16, 12);
    stats->setSpacing(20);
    m_badges = {new StatBadge(QStringLiteral("clock"), QStringLiteral("TOTAAL"),
                              namedColor(NamedColor::white), statsBand),
                new StatBadge(QStringLiteral("list.number"), QStringLiteral("CUES"),
                              namedColor(NamedColor::blue), statsBand),
                new StatBadge(QStringLiteral("film"), QStringLiteral("INSTART"), namedColor(NamedColor::cyan),
                              statsBand),
                new StatBadge(QStringLiteral("mic"), QStringLiteral("SPREEKTIJD"),
                              namedColor(NamedColor::green), statsBand)};
    for (StatBadge *badge : m_badges)
        stats->addWidget(badge);
    stats->addStretch(1);
    m_positionBadge = new QWidget(statsBand);
    auto *position = new QHBoxLayout(m_positionBadge);
    position->setContentsMargins(14, 8, 14, 8);
    position->setSpacing(8);
    auto *cue = new QLabel(QStringLiteral("CUE"), m_positionBadge);
    cue->setFont(appFont(11, QFont::Bold, FontDesign::monospaced));
    cue->setStyleSheet(css(namedColor(NamedColor::white, 0.5)));
    position->addWidget(cue);
    m_position = new QLabel(m_positionBadge);
    m_position->setFont(appFont(17, QFont::Bold, FontDesign::monospaced));
    m_position->setStyleSheet(css(namedColor(NamedColor::white)));
    position->addWidget(m_position);
    m_positionBadge->setStyleSheet(
        QStringLiteral("QWidget#position { background: rgba(255,69,58,0.15); border: 1px solid "
                       "rgba(255,69,58,0.3); border-radius: 3px; }"));
    m_positionBadge->setObjectName(QStringLiteral("position"));
    stats->addWidget(m_positionBadge);
    column->addWidget(statsBand);
    auto *divider2 = band(this, namedColor(NamedColor::white, 0.06));
    divider2->setFixedHeight(1);
    column->addWidget(divider2);

    m_bannerTimer = new QTimer(this);
    // The tick interval is 250 ms passed through scaledMs; at the unscaled rate, each 500 ms blink
    // phase gets at least one repaint.
    m_bannerTimer->setInterval(scaledMs(250));
    connect(m_bannerTimer, &QTimer::timeout, this, &OverviewHeader::refreshBanner);
    m_bannerTimer->start();

    // Each of these model signals reruns the whole refresh; only the timer drives the banner.
    for (auto signal : {&CueListViewModel::showNameChanged, &CueListViewModel::plannedShowStartTimeChanged,
                        &CueListViewModel::callsheetVersionChanged, &CueListViewModel::cuesChanged,
                        &CueListViewModel::currentCueIndexChanged})
        connect(m_model, signal, this, &OverviewHeader::refresh);
    // Fills the fields, badges and banner once, so the header is correct before any signal
    // arrives.
    refresh();
    refreshBanner();
}

void OverviewHeader::refresh()
{
    // Programmatic sets store nothing: showing the default planned start must not mark the show changed.
    {
        const QSignalBlocker blocker(m_name);
        const QString name = shownLine(m_model->showName());
        // Setting the text only when it differs keeps the operator's cursor in place while typing,
        // since each edit comes back from the model through showNameChanged.
        if (m_name->text() != name)
            m_name->setText(name);
    }
    // A spin box repaints on every set, also of the value it shows: this runs on every edit of the show.
    if (const QTime planned = shownPlannedStart().time(); m_planned->time() != planned) {
        const QSignalBlocker blocker(m_planned);
        m_planned->setTime(planned);
    }
    // The clear button shows only while a start is stored; the default next-hour value has nothing
    // to clear.
    m_clearPlanned->setVisible(m_model->plannedShowStartTime().has_value());
    if (m_version->value() != m_model->callsheetVersion()) {
        const QSignalBlocker blocker(m_version);
        m_version->setValue(m_model->callsheetVersion());
    }
    const QList<Cue> &cues = m_model->cues();
    double total = 0;
    int instart = 0;
    int talk = 0;
    // One pass sums every duration and counts instart and talk cues; each comparison adds 0 or 1.
    for (const Cue &cue : cues) {
        total += cue.duration;
        instart += cue.cueType == CueType::instart;
        talk += cue.cueType == CueType::talk;
    }
    // Badges follow the constructor's order: total, cue count, instart, talk.
    m_badges[0]->setValue(formatDuration(total));
    m_badges[1]->setValue(QString::number(cues.size()));
    m_badges[2]->setValue(QString::number(instart));
    m_badges[3]->setValue(QString::number(talk));
    m_position->setText(positionText());
    // The position badge hides while no cue is current, because positionText is then empty.
    m_positionBadge->setVisible(!positionText().isEmpty());
}

QDateTime OverviewHeader::shownPlannedStart() const
{
    const std::optional<QDateTime> &planned = m_model->plannedShowStartTime();
    // Local time is taken before rounding up, so the default follows the operator's local hours.
    return planned ? planned->toLocalTime() : nextFullHour(m_model->clock()->wallNow().toLocalTime());
}

QString OverviewHeader::positionText() const
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    if (!c)
        return {};
    // A one-based position out of the cue count: index 2 of 7 cues reads "3 / 7".
    return QStringLiteral("%1 / %2").arg(*c + 1).arg(m_model->cues().size());
}

void OverviewHeader::refreshBanner()
{
    // The state is rebuilt from scratch on each tick. update is needed because the band paints
    // from this shared state and would otherwise keep its last frame.
    m_bannerState = bannerState(m_model->nextScheduledInfo(), m_model->clock()->wallNow());
    m_banner->setVisible(m_bannerState.has_value());
    m_banner->update();
}
