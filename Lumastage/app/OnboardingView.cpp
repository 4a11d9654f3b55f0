/*
 * Builds a fixed-width modal tour whose pages sit side by side on one wide strip inside a page
 * area, and showing a step moves the strip left by whole page widths, sliding over 0.35 s when
 * animated. The constructor builds one page per stepLooks entry. retranslate then fills every text
 * from localized keys, grows the dialog to fit the tallest page and re-shows the current step. The
 * event filter on the page area re-lays out the strip on each resize, so every page matches that
 * area's width. showStep refreshes the dots, the counter and both buttons, and forward on the last
 * step writes a settings flag and accepts.
 */
#include "OnboardingView.h"

#include "ShellStyle.h"
#include "model/AppLanguage.h"
#include "views/style/AppFont.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The dialog's width is always tourWidth. Its height starts at tourHeight and can only grow,
// through fitTallestPage.
constexpr int tourWidth = 560;
constexpr int tourHeight = 480;

// The look of one page: the symbol and colour of its icon tile, and whether it gets a tip box (and
// therefore a tip text in retranslate).
struct StepLook {
    const char *icon;
    NamedColor iconColor;
    bool hasTip;
};

// Indexed by step: entry i styles page i, and its seven entries fill the stepCount slots. The
// first and last pages have no tip.
constexpr StepLook stepLooks[OnboardingView::stepCount] = {
    {"tv.and.mediabox", NamedColor::orange, false},
    {"server.rack", NamedColor::cyan, true},
    {"list.bullet.rectangle", NamedColor::green, true},
    {"play.circle.fill", NamedColor::green, true},
    {"display", NamedColor::blue, true},
    {"externaldrive.connected.to.line.below", NamedColor::purple, true},
    {"checkmark.circle.fill", NamedColor::green, false},
};

constexpr double calloutSize = 16;
constexpr double captionSize = 12;
constexpr double title2Size = 22;

// Keys are numbered from 1: step 2 with part "body" gives "ob.step3.body".
QString stepKey(int step, const char *part)
{
    return QStringLiteral("ob.step%1.%2").arg(step + 1).arg(QLatin1String(part));
}

// The 32x32 image is marked as device pixel ratio 2, so it counts as 16x16 logical pixels and
// stays sharp on high-density screens.
QIcon symbolIcon(const QString &symbol, const QColor &colour)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolIcons::image(symbol, QSize(32, 32), colour));
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

// Shared by navigationButton and showStep, so recolouring the forward button keeps the same
// padding and rounding.
QString navigationStyle(const QColor &textColour, const QColor &fill)
{
    return QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px;"
                          " padding: 8px 16px; }")
        .arg(cssColor(textColour), cssColor(fill));
}

// Without focus and without auto-default, no button takes Return or Space for itself; Return
// reaches the dialog's keyPressEvent instead.
QPushButton *navigationButton(const QColor &textColour, const QColor &fill, QFont::Weight weight)
{
    auto *button = new QPushButton;
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(calloutSize, weight));
    button->setIconSize(QSize(14, 14));
    button->setStyleSheet(navigationStyle(textColour, fill));
    return button;
}

// The row of dots, the current one larger and orange; a change of step glides over 0.3 s.
class StepDots : public QWidget {
public:
    // Every new animation value triggers a repaint, and paintEvent reads the value back from the
    // animation.
    explicit StepDots(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedHeight(8);
        m_motion.setDuration(300);
        m_motion.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_motion, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Repeating the current step returns early, so m_previous is not overwritten with the current
    // step, which would leave nothing to glide from. Without animation the animation stays stopped
    // and paintEvent draws the final state at once.
    void setCurrent(int step, bool animated)
    {
        if (step == m_current)
            return;
        m_previous = m_current;
        m_current = step;
        m_motion.stop();
        if (animated) {
            m_motion.setStartValue(0.0);
            m_motion.setEndValue(1.0);
            m_motion.start();
        }
        update();
    }

    // One full-size dot plus six small ones with their gaps: 8 + 6 × 12 = 80 px.
    QSize sizeHint() const override { return QSize(8 + (OnboardingView::stepCount - 1) * (6 + 6), 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Progress runs from 0 to 1 during the glide and is 1 at rest.
        const double progress =
            m_motion.state() == QAbstractAnimation::Running ? m_motion.currentValue().toDouble() : 1.0;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor on = namedColor(NamedColor::orange);
        const QColor off = namedColor(NamedColor::white, 0.2);
        // The current dot gains weight as the previous one loses it, and the two always add to 1.
        // When both indexes are the same, as at start, that single dot gets weight 1.
        double weights[OnboardingView::stepCount] = {};
        weights[m_current] += progress;
        weights[m_previous] += 1.0 - progress;
        double total = 0;
        for (int i = 0; i < OnboardingView::stepCount; ++i)
            total += 6 + 2 * weights[i];
        total += 6 * (OnboardingView::stepCount - 1);
        double x = (width() - total) / 2;
        for (int i = 0; i < OnboardingView::stepCount; ++i) {
            // Weight 0 draws a 6 px dot in the dim white, weight 1 an 8 px orange dot; values
            // between blend size and every colour channel linearly.
            const double weight = std::min(1.0, weights[i]);
            const double side = 6 + 2 * weight;
            QColor colour;
            colour.setRgbF(off.redF() + (on.redF() - off.redF()) * weight,
                           off.greenF() + (on.greenF() - off.greenF()) * weight,
                           off.blueF() + (on.blueF() - off.blueF()) * weight,
                           off.alphaF() + (on.alphaF() - off.alphaF()) * weight);
            painter.setBrush(colour);
            painter.drawEllipse(QRectF(x, (height() - side) / 2, side, side));
            x += side + 6;
        }
    }

private:
    int m_current = 0;
    int m_previous = 0;
    QVariantAnimation m_motion;
};

// The step's symbol on a rounded tile of its colour.
class IconTile : public QWidget {
public:
    IconTile(const QString &symbol, const QColor &colour, QWidget *parent = nullptr)
        : QWidget(parent), m_symbol(symbol), m_colour(colour)
    {
        setFixedSize(56, 56);
    }

protected:
    // The tile is its colour at 15 % alpha, and the symbol is drawn at 31.2 px in full colour,
    // centred on it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = m_colour;
        fill.setAlphaF(0.15);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect(), 14, 14);
        const double side = 26 * 1.2;
        SymbolIcons::paint(painter, m_symbol, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                           m_colour);
    }

private:
    QString m_symbol;
    QColor m_colour;
};

} // namespace

// Odd-indexed parts lie between markers and become bold. "a **b** c" splits into "a ", "b", " c",
// and "b" is bolded. Empty parts are skipped but still count for parity, so "**x**" bolds x.
// Escaping runs before the newline replacement, so the inserted <br> is not escaped.
QString parseBoldMarkup(const QString &text)
{
    const QStringList parts = text.split(QStringLiteral("**"));
    QString html;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i).isEmpty())
            continue;
        QString escaped = parts.at(i).toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (i % 2 == 1)
            html += QStringLiteral("<b style=\"color: #ffffff;\">") + escaped + QStringLiteral("</b>");
        else
            html += escaped;
    }
    return html;
}

OnboardingView::OnboardingView(AppLanguage &appLanguage, QSettings *settings, QWidget *parent)
    : QDialog(parent), m_appLanguage(appLanguage), m_settings(settings)
{
    setObjectName(QStringLiteral("onboarding"));
    // Window-modal blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(tourWidth, tourHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.08f, 0.09f, 0.13f));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);
    auto *dots = new StepDots;
    m_dots = dots;
    column->addWidget(m_dots);
    column->addSpacing(20);

    // The page area has no layout. The strip is positioned and sized by hand in layoutPages, which
    // the event filter runs whenever the area is resized; only the part of the strip inside the
    // area shows.
    m_pageArea = new QWidget;
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    m_pageArea->installEventFilter(this);
    m_strip = new QWidget(m_pageArea);
    for (int step = 0; step < stepCount; ++step) {
        const StepLook &look = stepLooks[step];
        const QColor colour = namedColor(look.iconColor);
        // Each page is a scroll area directly on the strip. layoutPages and fitTallestPage find
        // these again as the strip's direct QScrollArea children, in the order they were added
        // here.
        auto *scroll = new QScrollArea(m_strip);
        scroll->setFrameShape(QFrame::NoFrame);
        // Resizable content without a horizontal bar makes each page's text wrap to the page
        // width, so it can only scroll vertically.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *pageColumn = new QVBoxLayout(content);
        pageColumn->setContentsMargins(28, 0, 28, 20);
        pageColumn->setSpacing(20);
        // Keeps the page's labels for retranslate. tip and tipBox stay null on pages whose look
        // has no tip.
        Page page;
        auto *header = new QHBoxLayout;
        header->setSpacing(16);
        header->addWidget(new IconTile(QString::fromLatin1(look.icon), colour));
        page.title = plainLabel(QString(), appFont(title2Size, QFont::Bold, FontDesign::rounded), Qt::white);
        page.title->setWordWrap(true);
        header->addWidget(page.title, 1);
        pageColumn->addLayout(header);
        page.body = new QLabel;
        page.body->setTextFormat(Qt::RichText);
        page.body->setWordWrap(true);
        page.body->setFont(appFont(calloutSize));
        QPalette bodyPalette = page.body->palette();
        bodyPalette.setColor(QPalette::WindowText, namedColor(NamedColor::white, 0.75));
        page.body->setPalette(bodyPalette);
        pageColumn->addWidget(page.body);
        if (look.hasTip) {
            const QColor yellow = namedColor(NamedColor::yellow);
            auto *box = new QFrame;
            box->setObjectName(QStringLiteral("tipBox"));
            box->setStyleSheet(
                QStringLiteral("#tipBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                    .arg(ShellStyle::css(yellow, 0.07), ShellStyle::css(yellow, 0.2)));
            auto *tipRow = new QHBoxLayout(box);
            tipRow->setContentsMargins(12, 12, 12, 12);
            tipRow->setSpacing(10);
            auto *bulb = new SymbolLabel(QStringLiteral("lightbulb.fill"), captionSize,
                                         namedColor(NamedColor::yellow, 0.8));
            bulb->setContentsMargins(0, 2, 0, 0);
            tipRow->addWidget(bulb, 0, Qt::AlignTop);
            page.tip = plainLabel(QString(), appFont(calloutSize), namedColor(NamedColor::yellow, 0.8));
            page.tip->setWordWrap(true);
            tipRow->addWidget(page.tip, 1);
            page.tipBox = box;
            pageColumn->addWidget(box);
        }
        // The stretch keeps the content at the top when the page is taller than it needs.
        pageColumn->addStretch();
        scroll->setWidget(content);
        // m_pages is appended in step order, so m_pages[step] belongs to page step.
        m_pages.append(page);
    }
    column->addWidget(m_pageArea, 1);

    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(ShellStyle::css(Qt::white, 0.15)));
    column->addWidget(line);

    auto *navigation = new QHBoxLayout;
    navigation->setContentsMargins(28, 16, 28, 16);
    navigation->setSpacing(12);
    m_back = navigationButton(namedColor(NamedColor::white, 0.6), namedColor(NamedColor::white, 0.07),
                              QFont::Medium);
    m_back->setIcon(symbolIcon(QStringLiteral("chevron.left"), namedColor(NamedColor::white, 0.6)));
    // The placeholder is shown instead of the back button on the first step and has a fixed size
    // matching the button's footprint.
    m_backPlaceholder = new QWidget;
    m_backPlaceholder->setFixedSize(90, 36);
    navigation->addWidget(m_back);
    navigation->addWidget(m_backPlaceholder);
    navigation->addStretch();
    m_counter = plainLabel(QString(), appFont(captionSize, QFont::Normal, FontDesign::monospaced),
                           namedColor(NamedColor::white, 0.3));
    navigation->addWidget(m_counter);
    navigation->addStretch();
    m_forward = navigationButton(Qt::black, namedColor(NamedColor::orange), QFont::DemiBold);
    navigation->addWidget(m_forward);
    column->addLayout(navigation);

    // Animates the strip's position. showStep stops it before each new move, and layoutPages stops
    // it on a resize.
    m_slide = new QPropertyAnimation(m_strip, "pos", this);
    m_slide->setDuration(350);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);

    connect(m_back, &QPushButton::clicked, this, &OnboardingView::back);
    connect(m_forward, &QPushButton::clicked, this, &OnboardingView::forward);
    // A language change re-runs retranslate, which keeps the current step and re-fits the height.
    connect(&m_appLanguage, &AppLanguage::currentChanged, this, &OnboardingView::retranslate);
    // retranslate already calls showStep with step 0. The explicit call after it makes sure the
    // strip and dots start on the first page without animation.
    retranslate();
    showStep(0, false);
}

QString OnboardingView::counterText() const
{
    // m_currentStep is 0-based, so index 2 shows "3 / 7".
    return QStringLiteral("%1 / %2").arg(m_currentStep + 1).arg(stepCount);
}

QString OnboardingView::stepTitle(int step) const
{
    // value() returns an empty Page for an out-of-range step, whose null title yields an empty
    // string instead of a crash.
    return m_pages.value(step).title ? m_pages.at(step).title->text() : QString();
}

void OnboardingView::back()
{
    // On the first step back does nothing.
    if (m_currentStep > 0)
        showStep(m_currentStep - 1, true);
}

void OnboardingView::forward()
{
    if (m_currentStep < stepCount - 1) {
        showStep(m_currentStep + 1, true);
        return;
    }
    // Settings may be null, in which case the tour still closes but nothing is recorded.
    if (m_settings)
        m_settings->setValue(QStringLiteral("onboardingV1Seen"), true);
    accept();
}

void OnboardingView::keyPressEvent(QKeyEvent *event)
{
    // The tour has no cancel: Escape does nothing. Return moves on, and finishes on the last step.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        // Return and keypad Enter both count, with or without the keypad modifier.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            forward();
            return;
        }
        if (event->key() == Qt::Key_Escape)
            return;
    }
    // Everything else, including keys with other modifiers, goes to QDialog's handling.
    QDialog::keyPressEvent(event);
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter's result is returned, so the resize still reaches the page area.
    if (watched == m_pageArea && event->type() == QEvent::Resize)
        layoutPages();
    return QDialog::eventFilter(watched, event);
}

void OnboardingView::retranslate()
{
    for (int step = 0; step < stepCount; ++step) {
        Page &page = m_pages[step];
        // Each page's title, body and tip are looked up with 1-based keys; the body goes through
        // parseBoldMarkup as rich text, while the tip is set only on pages that have one.
        page.title->setText(m_appLanguage.localized(stepKey(step, "title")));
        page.body->setText(parseBoldMarkup(m_appLanguage.localized(stepKey(step, "body"))));
        if (page.tip)
            page.tip->setText(m_appLanguage.localized(stepKey(step, "tip")));
    }
    m_back->setText(m_appLanguage.localized(QStringLiteral("ob.back")));
    // Fitting runs after the new texts are set, because their wrapped height decides the dialog's
    // height; showStep then updates the forward button's localized text.
    fitTallestPage();
    showStep(m_currentStep, false);
}

void OnboardingView::fitTallestPage()
{
    // Activating the layout first makes the page area's height current, so chrome measures
    // everything except the pages.
    layout()->activate();
    const int chrome = height() - m_pageArea->height();
    int tallest = 0;
    for (const QScrollArea *page : m_strip->findChildren<QScrollArea *>(Qt::FindDirectChildrenOnly))
        tallest = std::max(tallest, page->widget()->heightForWidth(tourWidth));
    setFixedSize(tourWidth, std::max(tourHeight, chrome + tallest));
}

void OnboardingView::showStep(int step, bool animated)
{
    // Out-of-range steps are pulled to the nearest valid one.
    m_currentStep = std::clamp(step, 0, stepCount - 1);
    const bool last = m_currentStep == stepCount - 1;
    m_back->setVisible(m_currentStep > 0);
    m_backPlaceholder->setVisible(m_currentStep == 0);
    m_counter->setText(counterText());
    static_cast<StepDots *>(m_dots)->setCurrent(m_currentStep, animated);
    if (last) {
        m_forward->setText(m_appLanguage.localized(QStringLiteral("ob.done")));
        m_forward->setIcon(symbolIcon(QStringLiteral("checkmark"), Qt::black));
        // Left-to-right puts the check mark before "done".
        m_forward->setLayoutDirection(Qt::LeftToRight);
        m_forward->setStyleSheet(navigationStyle(Qt::black, namedColor(NamedColor::green)));
    } else {
        m_forward->setText(m_appLanguage.localized(QStringLiteral("ob.next")));
        m_forward->setIcon(symbolIcon(QStringLiteral("chevron.right"), Qt::black));
        // The chevron follows the text.
        m_forward->setLayoutDirection(Qt::RightToLeft);
        m_forward->setStyleSheet(navigationStyle(Qt::black, namedColor(NamedColor::orange)));
    }
    // Pages are one area-width apart: an area 560 px wide on step 2 gives x = -1120.
    const QPoint target(-m_pageArea->width() * m_currentStep, 0);
    m_slide->stop();
    // A hidden page area does not slide; the strip jumps there, and layoutPages repositions it
    // once the area is first resized.
    if (animated && m_pageArea->isVisible()) {
        m_slide->setStartValue(m_strip->pos());
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        m_strip->move(target);
    }
}

void OnboardingView::layoutPages()
{
    const QSize area = m_pageArea->size();
    // The strip holds all pages in one row, each exactly the area's size.
    m_strip->resize(area.width() * stepCount, area.height());
    const QList<QScrollArea *> pages = m_strip->findChildren<QScrollArea *>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < pages.size(); ++i)
        pages.at(i)->setGeometry(int(i) * area.width(), 0, area.width(), area.height());
    // A running slide is stopped so it does not carry on towards a target computed from the old
    // width.
    m_slide->stop();
    m_strip->move(-area.width() * m_currentStep, 0);
}
