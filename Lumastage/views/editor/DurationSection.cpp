/*
 * Edits a cue's duration in two whole-number fields for minutes and seconds, shows it as a mm:ss
 * badge coloured by cue type, and for an instart cue offers or reports a duration fetch from the
 * server. The static helpers turn the double duration into whole seconds and back with overflow
 * checks, so a typed number reaches the cue only when the result is in range. Each field commits
 * on editingFinished through commit, which writes through the form or else refreshes. refresh
 * rebuilds every widget from the cue, while ShownValue keeps a field the operator is typing in
 * from being overwritten.
 */
#include "DurationSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "views/style/ActivitySpinner.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolLabel.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// Talk and any type not listed fall through to green.
QColor typeColour(CueType type)
{
    switch (type) {
    case CueType::instart:
        return namedColor(NamedColor::cyan);
    case CueType::countdown:
        return namedColor(NamedColor::orange);
    case CueType::playlist:
        return namedColor(NamedColor::indigo);
    case CueType::talk:
        break;
    }
    return namedColor(NamedColor::green);
}

// One of the two number fields with its caption under it.
QLineEdit *numberField(const QString &caption, QBoxLayout *into)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->setContentsMargins(0, 0, 0, 0);
    auto *field = new QLineEdit;
    // The placeholder shows while the field is empty, which is what showNumber leaves when the
    // duration has no whole-second value.
    field->setPlaceholderText(QStringLiteral("0"));
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(80);
    field->setFont(appFont(EditorStyle::largeTitleSize, QFont::DemiBold, FontDesign::monospaced));
    field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: %1; border: 1.5px solid %2; "
                                        "border-radius: 10px; padding: 16px 0px; }")
                             .arg(cssColor(EditorStyle::white(0.08)), cssColor(EditorStyle::white(0.2))));
    column->addWidget(field, 0, Qt::AlignHCenter);
    QFont captionFont = appFont(EditorStyle::captionSize, QFont::Medium, FontDesign::rounded);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    QLabel *label = plainLabel(caption.toUpper(), captionFont, EditorStyle::white(0.5));
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    into->addLayout(column);
    return field;
}

// A duration of whole seconds as stored, or none beyond what a double holds exactly.
std::optional<double> storable(qint64 seconds)
{
    // The bound is symmetric, so a negative result beyond it is refused as well as a positive one.
    if (seconds > maxExactSeconds || seconds < -maxExactSeconds)
        return std::nullopt;
    return double(seconds);
}

} // namespace

DurationSection::DurationSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    const QColor cyanStatus = namedColor(NamedColor::cyan, 0.7);
    QHBoxLayout *titleRow = EditorStyle::row(rows(), 8);
    titleRow->addWidget(
        new SymbolLabel(QStringLiteral("timer"), EditorStyle::headlineSize, EditorStyle::white(0.6)));
    m_title =
        plainLabel(QString(), appFont(EditorStyle::headlineSize, QFont::DemiBold), EditorStyle::white(0.6));
    titleRow->addWidget(m_title);
    // This status and the "from server" one have their visibility set only in refresh.
    m_fetching = new QWidget;
    {
        auto *layout = new QHBoxLayout(m_fetching);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(new ActivitySpinner(cyanStatus));
        layout->addWidget(plainLabel(QStringLiteral("Ophalen van server..."),
                                     appFont(EditorStyle::caption2Size), cyanStatus));
    }
    titleRow->addWidget(m_fetching);
    m_fromServer = new QWidget;
    {
        auto *layout = new QHBoxLayout(m_fromServer);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        layout->addWidget(
            new SymbolLabel(QStringLiteral("checkmark.circle.fill"), EditorStyle::caption2Size, cyanStatus));
        layout->addWidget(
            plainLabel(QStringLiteral("Van server"), appFont(EditorStyle::caption2Size), cyanStatus));
    }
    titleRow->addWidget(m_fromServer);
    titleRow->addStretch(1);

    m_fieldsRow = new QWidget;
    auto *fields = new QHBoxLayout(m_fieldsRow);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(16);
    m_minutes = numberField(QStringLiteral("min"), fields);
    QLabel *separator = plainLabel(QStringLiteral(":"),
                                   appFont(EditorStyle::titleSize, QFont::Normal, FontDesign::monospaced),
                                   EditorStyle::white(0.3));
    fields->addWidget(separator, 0, Qt::AlignTop);
    separator->setContentsMargins(0, 18, 0, 0);
    m_seconds = numberField(QStringLiteral("sec"), fields);
    fields->addStretch(1);
    m_badge = plainLabel(QString(), appFont(EditorStyle::bodySize, QFont::DemiBold, FontDesign::monospaced),
                         Qt::black);
    m_badge->setObjectName(QStringLiteral("durationBadge"));
    // The badge owns the shadow; refresh casts graphicsEffect() back to QGraphicsDropShadowEffect
    // to recolour it, so the badge must keep this effect.
    auto *shadow = new QGraphicsDropShadowEffect(m_badge);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(16);
    m_badge->setGraphicsEffect(shadow);
    fields->addWidget(m_badge, 0, Qt::AlignVCenter);
    rows()->addWidget(m_fieldsRow);

    m_fetch = EditorButtons::actionChip(QStringLiteral("Duur ophalen van server"),
                                        QStringLiteral("arrow.down.circle"), namedColor(NamedColor::cyan));
    m_fetch->setFont(appFont(EditorStyle::captionSize));
    rows()->addWidget(m_fetch, 0, Qt::AlignLeft);

    connect(m_minutes, &QLineEdit::editingFinished, this, &DurationSection::commitMinutes);
    connect(m_seconds, &QLineEdit::editingFinished, this, &DurationSection::commitSeconds);
    // The media name is read from the cue at click time, not when the section was built.
    connect(m_fetch, &QPushButton::clicked, this,
            [this] { this->form()->fetchDurationFromServer(this->form()->cue().read().mediaName); });
}

std::optional<qint64> DurationSection::wholeSeconds(double duration)
{
    // 2^63 is exact in a double; anything at or beyond it, or not finite, has no 64-bit value.
    constexpr double limit = 9223372036854775808.0;
    // Example: NaN, infinity and 1e19 give none; -2^63 passes because it is exactly qint64's
    // minimum.
    if (!std::isfinite(duration) || duration >= limit || duration < -limit)
        return std::nullopt;
    // Truncation toward zero: 90.7 gives 90 and -90.7 gives -90.
    return qint64(std::trunc(duration));
}

std::optional<double> DurationSection::withMinutes(double duration, qint64 minutes)
{
    // Example: withMinutes(125.4, 3) has whole 125, keeps 125 % 60 = 5 seconds and gives 3 * 60 +
    // 5 = 185. The fraction is dropped. With -125 the kept seconds are -5, because C++ % keeps the
    // sign.
    const std::optional<qint64> whole = wholeSeconds(duration);
    qint64 scaled = 0;
    qint64 result = 0;
    // The GCC/Clang builtins return true on overflow, so a huge minutes count gives none instead
    // of wrapping.
    if (!whole || __builtin_mul_overflow(minutes, qint64(60), &scaled) ||
        __builtin_add_overflow(scaled, *whole % 60, &result))
        return std::nullopt;
    return storable(result);
}

std::optional<double> DurationSection::withSeconds(double duration, qint64 seconds)
{
    // Example: withSeconds(125.4, 10) keeps 125 / 60 * 60 = 120 and gives 130. Seconds are not
    // limited to 0–59: typing 90 gives 210.
    const std::optional<qint64> whole = wholeSeconds(duration);
    qint64 result = 0;
    // (whole / 60) * 60 never overflows: it is whole rounded toward zero.
    if (!whole || __builtin_add_overflow(*whole / 60 * 60, seconds, &result))
        return std::nullopt;
    return storable(result);
}

QString DurationSection::formattedDuration(double duration)
{
    const std::optional<qint64> whole = wholeSeconds(duration);
    // Example: 125.9 truncates to 125 and shows "02:05"; 3725 shows "62:05", because minutes are
    // not folded into hours.
    if (!whole)
        return QStringLiteral("--:--");
    if (*whole == 0)
        return QStringLiteral("00:00");
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(*whole / 60),
                             static_cast<long long>(*whole % 60));
}

QString DurationSection::title(CueType type)
{
    // Talk and any type not listed fall through to the spoken-time title.
    switch (type) {
    case CueType::instart:
        return QStringLiteral("Duur (filmpje)");
    case CueType::countdown:
        return QStringLiteral("Countdown Duur");
    case CueType::playlist:
        return QStringLiteral("Totale Duur (berekend)");
    case CueType::talk:
        break;
    }
    return QStringLiteral("Spreektijd (richtlijn)");
}

void DurationSection::commitMinutes()
{
    commit(m_minutes, m_shownMinutes, &DurationSection::withMinutes);
}

void DurationSection::commitSeconds()
{
    commit(m_seconds, m_shownSeconds, &DurationSection::withSeconds);
}

void DurationSection::commit(QLineEdit *field, const ShownValue<std::optional<qint64>> &shown,
                             std::optional<double> (*change)(double, qint64))
{
    // typed is none when the text does not parse, and then nothing is written.
    const std::optional<qint64> typed = IntegerField::parse(field->text());
    // Committed: from here on the field shows the stored value, whether the edit applied or not.
    field->setModified(false);
    const Cue cue = form()->cue().read();
    // The number shown, left as it was, keeps the duration's fraction: 90.7 s stays 90.7 s.
    const std::optional<double> duration =
        typed && shown.changed(typed) ? change(cue.duration, *typed) : std::nullopt;
    // Example: with 125.4 stored and minutes changed from 2 to 3, 185.0 is written. A result equal
    // to the stored duration, or an edit the form does not apply, falls through to the refresh
    // below.
    if (duration && *duration != cue.duration &&
        form()->edit([&](Cue &edited) { edited.duration = *duration; }))
        return;
    // With the modified flag already cleared, showNumber no longer treats the field as being typed
    // in and puts the stored number back.
    refresh(form()->cue().read());
}

void DurationSection::showNumber(QLineEdit *field, ShownValue<std::optional<qint64>> &shown,
                                 std::optional<qint64> value)
{
    if (!shown.show(value, field->hasFocus() && field->isModified()))
        return;
    // The number is formatted in the default locale, so group separators may appear, e.g. "1,234"
    // in an English locale.
    const QString text = value ? QLocale().toString(*value) : QString();
    // When the text already parses to the stored number, the operator's own spelling of it is
    // kept. For none the text is always replaced, so unparsable text is cleared.
    if (IntegerField::parse(field->text()) == value && value)
        return;
    setTextIfDifferent(field, text);
}

void DurationSection::refresh(const Cue &cue)
{
    const bool instart = cue.cueType == CueType::instart;
    const bool loading = form()->state().isLoadingDuration;
    const QString titleText = title(cue.cueType);
    if (m_title->text() != titleText)
        m_title->setText(titleText);
    const bool fetching = instart && loading;
    // The "from server" mark needs an instart cue with a positive duration and a media name while
    // nothing loads; it does not check where the duration came from.
    const bool fromServer = instart && !loading && cue.duration > 0 && !cue.mediaName.isEmpty();
    if (m_fetching->isHidden() == fetching)
        m_fetching->setVisible(fetching);
    if (m_fromServer->isHidden() == fromServer)
        m_fromServer->setVisible(fromServer);

    const std::optional<qint64> whole = wholeSeconds(cue.duration);
    // A field being typed in keeps the operator's text until it commits.
    showNumber(m_minutes, m_shownMinutes, whole ? std::optional<qint64>(*whole / 60) : std::nullopt);
    showNumber(m_seconds, m_shownSeconds, whole ? std::optional<qint64>(*whole % 60) : std::nullopt);
    const QString badgeText = formattedDuration(cue.duration);
    if (m_badge->text() != badgeText)
        m_badge->setText(badgeText);

    const QColor colour = typeColour(cue.cueType);
    // m_badgeColour starts invalid, so the first refresh always styles the badge.
    if (colour != m_badgeColour) {
        m_badgeColour = colour;
        m_badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 8px 16px; }")
                .arg(cssColor(colour)));
        QColor glow = colour;
        glow.setAlphaF(0.3);
        static_cast<QGraphicsDropShadowEffect *>(m_badge->graphicsEffect())->setColor(glow);
    }

    // Playlist durations are computed, so the fields are disabled and dimmed for them.
    // setGraphicsEffect(nullptr) deletes the dimming effect when editing is allowed again.
    const bool editable = cue.cueType != CueType::playlist;
    if (m_fieldsRow->isEnabled() != editable) {
        m_fieldsRow->setEnabled(editable);
        if (editable) {
            m_fieldsRow->setGraphicsEffect(nullptr);
        } else {
            auto *dim = new QGraphicsOpacityEffect(m_fieldsRow);
            dim->setOpacity(0.6);
            m_fieldsRow->setGraphicsEffect(dim);
        }
    }

    // The fetch button needs a zero duration and no load in progress, so it never shows together
    // with the spinner or the "from server" mark.
    const bool fetchShown = instart && !cue.mediaName.isEmpty() && cue.duration == 0 && !loading;
    if (m_fetch->isHidden() == fetchShown)
        m_fetch->setVisible(fetchShown);
}
