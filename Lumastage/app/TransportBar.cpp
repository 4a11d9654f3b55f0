#include "TransportBar.h"

#include "RedPillLabel.h"
#include "TimeFormatters.h"
#include "engine/CueListViewModel.h"
#include "model/AppLanguage.h"
#include "model/OutsideText.h"
#include "model/TimerScale.h"
#include "remote/TimerWindowView.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/PlainText.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolLabel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The platform text styles this row uses, in pixels.
constexpr double captionSize = 12;
constexpr double titleSize = 28;
constexpr double title2Size = 22;
// How much of the next cue's name the GO button shows before it cuts the name.
constexpr int nextTitleCharacters = 24;

QLabel *styledLabel(QLabel *label, const QFont &font, const QColor &color, double letterSpacing = 0)
{
    label->setTextFormat(Qt::PlainText);
    QFont spaced = font;
    if (letterSpacing > 0)
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(spaced);
    // Through the palette: a style sheet without a selector also dresses the tooltip Qt shows for the label
    // (the tip is a child of it), which made the next cue's name black on a see-through tip.
    setTextColor(label, color);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, double letterSpacing = 0)
{
    return styledLabel(new QLabel(text), font, color, letterSpacing);
}

// A cue title on one line: as wide as its text while there is room, cut with an ellipsis when there is not.
class TruncatingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

QLabel *dot(NamedColor color, int side)
{
    auto *label = new QLabel;
    label->setFixedSize(side, side);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(cssColor(namedColor(color)))
                             .arg(side / 2));
    return label;
}

QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Text inputs keep Space and Escape: typing a space in a field must never start a cue.
bool isTextInput(QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget))
        return true;
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// Fields of one line, which Escape leaves; in a text of several lines Escape stays with the text.
bool isSingleLineInput(QWidget *widget)
{
    return isTextInput(widget) && !qobject_cast<QTextEdit *>(widget) &&
           !qobject_cast<QPlainTextEdit *>(widget);
}

} // namespace

TransportBar::TransportBar(CueListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("transportBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(4);
    buildStandbyRow(column);
    buildLiveRows(column);
    layout->addWidget(column, 1);

    m_stopButton = buildStopButton();
    layout->addWidget(m_stopButton, 0, Qt::AlignVCenter);
    m_goButton = buildGoButton();
    layout->addWidget(m_goButton, 0, Qt::AlignVCenter);
    installShortcuts();

    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(scaledMs(500));
    connect(m_blinkTimer, &QTimer::timeout, this, &TransportBar::blinkTick);
    m_deviationTimer = new QTimer(this);
    m_deviationTimer->setInterval(scaledMs(1000));
    connect(m_deviationTimer, &QTimer::timeout, this, &TransportBar::refreshDeviation);

    CueListViewModel *model = m_viewModel;
    connect(model, &CueListViewModel::currentCueIndexChanged, this, &TransportBar::refresh);
    connect(model, &CueListViewModel::cuesChanged, this, &TransportBar::refresh);
    // The 0.1 s tick of a running cue moves only the time texts.
    connect(model, &CueListViewModel::elapsedTimeChanged, this, &TransportBar::refreshRemaining);
    connect(model, &CueListViewModel::plannedShowStartTimeChanged, this, &TransportBar::refresh);
    connect(model, &CueListViewModel::showStartTimeChanged, this, &TransportBar::refreshDeviation);
    connect(model, &CueListViewModel::unsentCommandsChanged, this, &TransportBar::refreshUnsent);
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        m_standbyLabel->setText(AppLanguage::shared().localized(QStringLiteral("pb.standby")));
    });
    refresh();
}

TransportBar::~TransportBar()
{
    // The timer window's pair would outlive the bar and swallow Space and Escape there.
    for (const QPointer<QShortcut> &shortcut : std::as_const(m_shortcuts))
        delete shortcut.data();
}

void TransportBar::buildStandbyRow(QWidget *column)
{
    m_standbyRow = new QWidget;
    m_standbyRow->setObjectName(QStringLiteral("standbyRow"));
    auto *layout = row(m_standbyRow, 6);
    layout->addStretch();
    layout->addWidget(dot(NamedColor::green, 7));
    m_standbyLabel =
        textLabel(AppLanguage::shared().localized(QStringLiteral("pb.standby")),
                  appFont(9, QFont::Bold, FontDesign::monospaced), namedColor(NamedColor::green), 2);
    m_standbyLabel->setObjectName(QStringLiteral("runStateLabel"));
    layout->addWidget(m_standbyLabel);

    m_startGroup = new QWidget;
    auto *start = row(m_startGroup, 3);
    const QColor startColor = namedColor(NamedColor::cyan, 0.6);
    start->addWidget(new SymbolLabel(QStringLiteral("clock"), 9, startColor));
    m_startLabel = textLabel(QString(), appFont(10, QFont::Medium, FontDesign::monospaced), startColor);
    m_startLabel->setObjectName(QStringLiteral("plannedStartLabel"));
    start->addWidget(m_startLabel);
    layout->addWidget(m_startGroup);
    layout->addStretch();
    column->layout()->addWidget(m_standbyRow);
}

void TransportBar::buildLiveRows(QWidget *column)
{
    m_liveRows = new QWidget;
    m_liveRows->setObjectName(QStringLiteral("liveRows"));
    auto *rows = new QVBoxLayout(m_liveRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    auto *first = new QWidget;
    auto *firstLayout = row(first, 6);
    firstLayout->addStretch();
    firstLayout->addWidget(dot(NamedColor::red, 7));
    auto *live = textLabel(QStringLiteral("LIVE"), appFont(9, QFont::Bold, FontDesign::monospaced),
                           namedColor(NamedColor::red), 2);
    live->setObjectName(QStringLiteral("liveLabel"));
    firstLayout->addWidget(live);
    // A cue title is the user's text: shown plain, on one line, cut when too long.
    m_titleLabel = styledLabel(new TruncatingLabel, appFont(captionSize, QFont::Medium),
                               namedColor(NamedColor::white, 0.85));
    m_titleLabel->setObjectName(QStringLiteral("currentTitleLabel"));
    firstLayout->addWidget(m_titleLabel);
    firstLayout->addStretch();
    rows->addWidget(first);

    auto *second = new QWidget;
    auto *secondLayout = row(second, 12);
    secondLayout->addStretch();
    m_remainingBadge = new QFrame;
    m_remainingBadge->setObjectName(QStringLiteral("remainingBadge"));
    auto *badge = row(m_remainingBadge, 6);
    badge->setContentsMargins(20, 8, 20, 8);
    m_plusLabel = textLabel(QStringLiteral("+"), appFont(title2Size, QFont::Bold, FontDesign::monospaced),
                            namedColor(NamedColor::orange));
    m_plusLabel->setObjectName(QStringLiteral("overtimeSign"));
    badge->addWidget(m_plusLabel);
    m_timeLabel = textLabel(QString(), appFont(titleSize, QFont::Bold, FontDesign::monospaced),
                            namedColor(NamedColor::white));
    m_timeLabel->setObjectName(QStringLiteral("remainingTimeLabel"));
    badge->addWidget(m_timeLabel);
    secondLayout->addWidget(m_remainingBadge);

    m_deviationBadge = new QFrame;
    m_deviationBadge->setObjectName(QStringLiteral("deviationBadge"));
    auto *deviation = row(m_deviationBadge, 4);
    deviation->setContentsMargins(10, 3, 10, 3);
    m_deviationSymbol = new SymbolLabel(QString(), 9, Qt::white);
    deviation->addWidget(m_deviationSymbol);
    m_deviationTime = textLabel(QString(), appFont(9, QFont::Bold, FontDesign::monospaced), Qt::white);
    m_deviationTime->setObjectName(QStringLiteral("deviationTime"));
    deviation->addWidget(m_deviationTime);
    m_deviationLabel = textLabel(QString(), appFont(8, QFont::DemiBold, FontDesign::monospaced), Qt::white);
    m_deviationLabel->setObjectName(QStringLiteral("deviationLabel"));
    deviation->addWidget(m_deviationLabel);
    secondLayout->addWidget(m_deviationBadge);
    secondLayout->addStretch();
    rows->addWidget(second);

    // Commands of the cue on air that reached no device: said until the next cue starts.
    m_unsentLabel =
        textLabel(QString(), appFont(captionSize, QFont::DemiBold), namedColor(NamedColor::orange));
    m_unsentLabel->setObjectName(QStringLiteral("unsentCommandsLabel"));
    m_unsentLabel->setAlignment(Qt::AlignCenter);
    m_unsentLabel->hide();
    rows->addWidget(m_unsentLabel);
    column->layout()->addWidget(m_liveRows);
}

QPushButton *TransportBar::buildStopButton()
{
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("stopButton"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Stop current cue (Esc)"));
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    auto *label =
        textLabel(QStringLiteral("STOP"), appFont(13, QFont::Bold, FontDesign::monospaced), Qt::white, 1);
    QFrame *pill =
        redPillLabel({new SymbolLabel(QStringLiteral("stop.fill"), 14, Qt::white), label}, 6, 16, 10);
    auto *layout = row(button, 0);
    layout->addWidget(pill);
    button->setFixedSize(pill->sizeHint());
    connect(button, &QPushButton::clicked, m_viewModel, &CueListViewModel::stop);
    return button;
}

QPushButton *TransportBar::buildGoButton()
{
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("goButton"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Trigger next cue (Spacebar)"));
    button->setStyleSheet(
        QStringLiteral("QPushButton#goButton { border: none; background: %1; border-radius: 3px; }")
            .arg(cssColor(namedColor(NamedColor::green))));
    auto *layout = row(button, 8);
    layout->setContentsMargins(20, 10, 20, 10);
    auto *play = new SymbolLabel(QStringLiteral("play.fill"), 14, Qt::black);
    play->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(play);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        textLabel(QStringLiteral("GO"), appFont(16, QFont::Bold, FontDesign::monospaced), Qt::black, 2));
    m_nextTitleLabel = styledLabel(new TruncatingLabel, appFont(9), QColor(0, 0, 0, int(255 * 0.8)));
    m_nextTitleLabel->setObjectName(QStringLiteral("nextTitleLabel"));
    // Room for about 24 characters of the next cue's name, whatever the name: the button keeps its width
    // from cue to cue, and a longer name is cut with an ellipsis (the whole name is its tooltip, so the
    // label takes the hover; a click still reaches the button).
    m_nextTitleLabel->setFixedWidth(m_nextTitleLabel->fontMetrics().averageCharWidth() * nextTitleCharacters);
    m_nextTitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    texts->addWidget(m_nextTitleLabel);
    layout->addLayout(texts);
    connect(button, &QPushButton::clicked, m_viewModel, &CueListViewModel::go);
    return button;
}

void TransportBar::installShortcuts()
{
    addShowKeys(this);
    // The timer window gets its pair as it shows (it is made anew each time it opens).
    qApp->installEventFilter(this);
}

bool TransportBar::runsShowKeys(const QWidget *shown) const
{
    // The keys are the show's in the window the bar lives in and in the timer window of the bar's show, a
    // display with no keys of its own. Every other window (the cue editor, the settings sheet, the help
    // window, any dialog, modal or not, any popup) keeps Space and Escape as its own keys. Each of the two
    // windows has a pair of shortcuts in Qt's window context, which matches only while that window is the
    // active window and no dialog modal to it (or to the whole program) blocks its input: so a dialog modal
    // to another window leaves their keys alone. (It would also match from a tool window owned by one of
    // them; the program has none.)
    if (shown == window())
        return true;
    const auto *timer = qobject_cast<const TimerWindowView *>(shown);
    return timer && timer->viewModel() == m_viewModel;
}

bool TransportBar::hasShowKeys(const QWidget *shown) const
{
    return std::any_of(m_shortcuts.cbegin(), m_shortcuts.cend(),
                       [shown](const QPointer<QShortcut> &shortcut) {
                           return shortcut && shortcut->parentWidget()->window() == shown;
                       });
}

void TransportBar::addShowKeys(QWidget *owner)
{
    m_shortcuts.removeIf([](const QPointer<QShortcut> &shortcut) { return !shortcut; });
    for (const int key : {int(Qt::Key_Space), int(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), owner);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { triggerShortcut(key); });
        m_shortcuts.append(shortcut);
    }
}

bool TransportBar::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto *field = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Show) {
        if (field->isWindow() && runsShowKeys(field) && !hasShowKeys(field))
            addShowKeys(field);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::ShortcutOverride) {
        // A press comes past here as its override, before the shortcut map matches it: whether it repeats a
        // held key.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyRelease) {
                m_releasedKey = key->key();
                m_releasedAt = key->timestamp();
            } else {
                m_pressRepeats =
                    key->isAutoRepeat() || (key->timestamp() != 0 && key->key() == m_releasedKey &&
                                            key->timestamp() == m_releasedAt);
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || m_handingReturn)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool isReturn = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A completer's list takes its Return itself; fields of other windows (the editor, a dialog) keep theirs.
    if (!isReturn || field != QApplication::focusWidget() || field->window() != window() ||
        !isSingleLineInput(field) || QApplication::activePopupWidget())
        return QWidget::eventFilter(watched, event);
    // The field has its say first (it ends the edit and keeps it), then the focus goes back to the list.
    m_handingReturn = true;
    QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(field, &press);
    m_handingReturn = false;
    if (QApplication::focusWidget() == field)
        field->clearFocus();
    // A Return that opened another window (a dialog) leaves the focus there.
    const QWidget *now = QApplication::focusWidget();
    if (!now || now->window() == window())
        emit textFieldLeft(window());
    event->accept();
    return true;
}

void TransportBar::handBack(QWidget *target, int key, bool repeat)
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString(QChar(0x1b));
    // The shortcuts step aside meanwhile, or the key would come straight back to them.
    const auto setShortcutsEnabled = [this](bool enabled) {
        for (const QPointer<QShortcut> &shortcut : std::as_const(m_shortcuts)) {
            if (shortcut)
                shortcut->setEnabled(enabled);
        }
    };
    setShortcutsEnabled(false);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
    setShortcutsEnabled(true);
}

void TransportBar::triggerShortcut(int key)
{
    // Taken once, so a press whose override the filter did not see counts as a press of its own.
    const bool repeat = std::exchange(m_pressRepeats, false);
    QWidget *focus = QApplication::focusWidget();
    if (isTextInput(focus)) {
        // The shortcut took the key before the field saw it: hand it back, repeats too.
        handBack(focus, key, repeat);
        // Escape then leaves a one-line field (after the field has had its say, such as ending an edit), so
        // that the next Space is GO again; it never stops the show.
        if (key == Qt::Key_Escape) {
            QWidget *field = QApplication::focusWidget();
            if (isSingleLineInput(field)) {
                field->clearFocus();
                emit textFieldLeft(field->window());
            }
        }
        return;
    }
    // A key held down is one press: the keyboard's repeats (every 40 ms after 0.66 s on X) run nothing.
    if (repeat)
        return;
    if (key == Qt::Key_Space)
        m_viewModel->go();
    else if (isLive())
        m_viewModel->stop();
}

QString TransportBar::unsentText() const
{
    return m_unsentLabel->isHidden() ? QString() : m_unsentLabel->text();
}

bool TransportBar::isLive() const
{
    return m_viewModel->currentCue().has_value();
}

TransportBar::TimingState TransportBar::timingState(bool isOvertime, bool isWarning)
{
    if (isOvertime)
        return TimingState::overtime;
    return isWarning ? TimingState::warning : TimingState::normal;
}

TransportBar::DeviationClass TransportBar::deviationClass(double deviationSeconds)
{
    if (deviationSeconds > 5)
        return DeviationClass::behind;
    if (deviationSeconds < -5)
        return DeviationClass::ahead;
    return DeviationClass::onSchedule;
}

void TransportBar::refresh()
{
    const std::optional<Cue> current = m_viewModel->currentCue();
    const bool live = current.has_value();
    m_standbyRow->setVisible(!live);
    m_liveRows->setVisible(live);
    m_stopButton->setVisible(live);
    // A title from a file has no length bound: the labels hold what a line can show, so GO never waits for a
    // title of megabytes to be shaped.
    if (live)
        m_titleLabel->setText(shownLine(current->title));
    refreshStart();
    refreshUnsent();

    const std::optional<qsizetype> next = m_viewModel->nextCueIndex();
    const QList<Cue> &cues = m_viewModel->cues();
    const bool hasNext = next && *next >= 0 && *next < cues.size();
    const QString nextTitle = hasNext ? cues[*next].title : QString();
    m_nextTitleLabel->setText(shownLine(nextTitle));
    // The tip keeps the title's own lines, as far as a line could show.
    m_nextTitleLabel->setToolTip(plainToolTip(outsideExcerpt(nextTitle, shownLineMaxChars)));
    m_nextTitleLabel->setVisible(hasNext);
    // A push button sizes itself from its own text; this one is drawn by its layout.
    m_goButton->layout()->invalidate();
    m_goButton->setMinimumSize(m_goButton->layout()->sizeHint());

    refreshRemaining();
    refreshDeviation();
    if (live && m_viewModel->plannedShowStartTime())
        m_deviationTimer->start();
    else
        m_deviationTimer->stop();
}

void TransportBar::refreshUnsent()
{
    const std::optional<Cue> current = m_viewModel->currentCue();
    const QString text = current ? m_viewModel->unsentCommandsText(current->id) : QString();
    m_unsentLabel->setText(text);
    m_unsentLabel->setVisible(!text.isEmpty());
}

void TransportBar::refreshStart()
{
    const std::optional<QDateTime> &planned = m_viewModel->plannedShowStartTime();
    m_startGroup->setVisible(planned.has_value());
    if (planned)
        m_startLabel->setText(QStringLiteral("Start: ") +
                              planned->toLocalTime().toString(QStringLiteral("HH:mm")));
}

void TransportBar::refreshRemaining()
{
    if (!isLive()) {
        m_blinkTimer->stop();
        return;
    }
    const TimingState state = timingState(m_viewModel->isOvertime(), m_viewModel->isWarning());
    m_plusLabel->setVisible(state == TimingState::overtime);
    m_timeLabel->setText(formatMinutesSeconds(std::fabs(m_viewModel->remainingTime())));
    if (state != m_timingState || m_appliedStyle < 0) {
        m_timingState = state;
        if (state == TimingState::warning) {
            m_blinkTimer->start();
            blinkTick();
        } else {
            m_blinkTimer->stop();
            m_timeOpacity = 1.0;
        }
        applyTimingStyle();
    }
}

void TransportBar::blinkTick()
{
    if (m_timingState != TimingState::warning)
        return;
    const qint64 wallMs = m_viewModel->clock()->wallNow().toMSecsSinceEpoch();
    // The integer part of twice the wall-clock seconds: odd half seconds dim the digits.
    const qint64 halfSeconds = wallMs >= 0 ? wallMs / 500 : (wallMs - 499) / 500;
    const double opacity = (halfSeconds % 2 != 0) ? 0.3 : 1.0;
    if (opacity != m_timeOpacity) {
        m_timeOpacity = opacity;
        applyTimingStyle();
    }
}

void TransportBar::applyTimingStyle()
{
    NamedColor color = NamedColor::white;
    double fill = 0.06;
    double border = 0.15;
    if (m_timingState == TimingState::overtime) {
        color = NamedColor::orange;
        fill = 0.15;
        border = 0.6;
    } else if (m_timingState == TimingState::warning) {
        color = NamedColor::yellow;
        fill = 0.10;
        border = 0.5;
    }
    m_appliedStyle = int(m_timingState);
    m_remainingBadge->setStyleSheet(
        QStringLiteral("#remainingBadge { background: %1; border: 1px solid %2; border-radius: 3px; }")
            .arg(cssColor(namedColor(color, fill)), cssColor(namedColor(color, border))));
    m_timeLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(cssColor(namedColor(color, m_timeOpacity))));
}

void TransportBar::refreshDeviation()
{
    const std::optional<double> deviation = m_viewModel->scheduleDeviation();
    const bool shown = isLive() && m_viewModel->plannedShowStartTime().has_value() && deviation.has_value();
    m_deviationBadge->setVisible(shown);
    if (!shown)
        return;
    const double d = *deviation;
    const DeviationClass kind = deviationClass(d);
    const QString magnitude = formatMinutesSeconds(std::fabs(d));
    NamedColor color = NamedColor::green;
    switch (kind) {
    case DeviationClass::onSchedule:
        m_deviationSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"), namedColor(NamedColor::green));
        m_deviationTime->hide();
        m_deviationLabel->setText(QStringLiteral("OP SCHEMA"));
        m_deviationLabel->setFont(appFont(9, QFont::Bold, FontDesign::monospaced));
        break;
    case DeviationClass::behind:
        color = NamedColor::orange;
        m_deviationSymbol->setSymbol(QStringLiteral("arrow.down.circle.fill"), namedColor(color));
        m_deviationTime->setText(QStringLiteral("+") + magnitude);
        m_deviationTime->show();
        m_deviationLabel->setText(QStringLiteral("ACHTER"));
        m_deviationLabel->setFont(appFont(8, QFont::DemiBold, FontDesign::monospaced));
        break;
    case DeviationClass::ahead:
        color = NamedColor::cyan;
        m_deviationSymbol->setSymbol(QStringLiteral("arrow.up.circle.fill"), namedColor(color));
        m_deviationTime->setText(QStringLiteral("-") + magnitude);
        m_deviationTime->show();
        m_deviationLabel->setText(QStringLiteral("VOOR"));
        m_deviationLabel->setFont(appFont(8, QFont::DemiBold, FontDesign::monospaced));
        break;
    }
    if (m_appliedDeviation == int(kind))
        return;
    m_appliedDeviation = int(kind);
    m_deviationBadge->setStyleSheet(QStringLiteral("#deviationBadge { background: %1; border-radius: 3px; }")
                                        .arg(cssColor(namedColor(color, 0.1))));
    m_deviationTime->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(namedColor(color))));
    const double labelOpacity = kind == DeviationClass::onSchedule ? 1.0 : 0.7;
    m_deviationLabel->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(namedColor(color, labelOpacity))));
}
