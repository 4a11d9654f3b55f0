#include "OverviewCueRow.h"

#include "MediaItemControlRow.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {
// A done row is drawn at 30 % opacity: its colours take the factor, so no row needs an offscreen copy to fade
// (a long show scrolls through hundreds of them).
double restingOpacity(CueState state, bool active)
{
    return state == CueState::done && !active ? 0.3 : 1.0;
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Text colour through the label's own palette: a style sheet per label would cost a style of its own on each
// of a long show's thousands of labels, and the label's palette wins over whatever the application sets.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color &&
        palette.isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

// A plain button: its face is its icon alone, no frame or bevel under the pointer.
class PlainButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect box(QPoint(0, 0), iconSize());
        icon().paint(&p, QRect(box.translated(rect().center() - box.center())), Qt::AlignCenter);
    }
};

QString typeSymbol(CueType type)
{
    switch (type) {
    case CueType::instart:
        return QStringLiteral("film");
    case CueType::talk:
        return QStringLiteral("mic.fill");
    case CueType::countdown:
        return QStringLiteral("timer");
    case CueType::playlist:
        return QStringLiteral("film.stack");
    }
    return {};
}

QColor typeColor(CueType type)
{
    switch (type) {
    case CueType::instart:
        return namedColor(NamedColor::cyan);
    case CueType::talk:
        return namedColor(NamedColor::green);
    case CueType::countdown:
        return namedColor(NamedColor::orange);
    case CueType::playlist:
        return namedColor(NamedColor::indigo);
    }
    return namedColor(NamedColor::white);
}

QIcon circleIcon(const QString &symbol, int circle, int symbolSize, const QColor &fill, const QColor &ink,
                 double opacity = 1.0)
{
    // Three faces serve every row of the show: each is drawn once.
    static QHash<QString, QIcon> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(symbol)
                            .arg(circle)
                            .arg(symbolSize)
                            .arg(fill.rgba64().toArgb32(), 0, 16)
                            .arg(ink.rgba64().toArgb32(), 0, 16)
                            .arg(opacity);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QImage image(circle * 2, circle * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, circle * 2, circle * 2));
    const double s = symbolSize * 2;
    SymbolIcons::paint(p, symbol, QRectF(circle - s / 2, circle - s / 2, s, s), ink);
    p.end();
    if (opacity < 1.0) {
        // The face fades as one piece: the symbol keeps covering the circle under it.
        QImage fadedImage(image.size(), QImage::Format_ARGB32_Premultiplied);
        fadedImage.fill(Qt::transparent);
        QPainter f(&fadedImage);
        f.setOpacity(opacity);
        f.drawImage(0, 0, image);
        f.end();
        image = fadedImage;
    }
    const QIcon icon(QPixmap::fromImage(image));
    cache.insert(key, icon);
    return icon;
}

QPixmap symbolPixmap(const QString &symbol, int size, const QColor &color)
{
    // Drawn at twice the size so the symbol stays sharp on a high-density screen; pixmaps are shared, each
    // made once.
    static QHash<QString, QPixmap> cache;
    const QString key =
        QStringLiteral("%1|%2|%3").arg(symbol).arg(size).arg(color.rgba64().toArgb32(), 0, 16);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QImage image = SymbolIcons::image(symbol, QSize(size * 2, size * 2), color);
    image.setDevicePixelRatio(2);
    const QPixmap pixmap = QPixmap::fromImage(image);
    cache.insert(key, pixmap);
    return pixmap;
}

// The running cue's mark: a red dot with a soft red glow around it.
QPixmap liveDot()
{
    static QPixmap made;
    if (!made.isNull())
        return made;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QRadialGradient glow(QPointF(16, 16), 16);
    glow.setColorAt(0.4, namedColor(NamedColor::red, 0.6));
    glow.setColorAt(1, namedColor(NamedColor::clear));
    p.setBrush(glow);
    p.drawEllipse(QRectF(0, 0, 32, 32));
    p.setBrush(namedColor(NamedColor::red));
    p.drawEllipse(QRectF(8, 8, 16, 16));
    p.end();
    image.setDevicePixelRatio(2);
    made = QPixmap::fromImage(image);
    return made;
}

// A widget that leaves its painting to its owner: the cue's line draws its own background and border, so the
// look effect dims and scales them together with the content.
class PaintedWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter &)> paint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (paint)
            paint(p);
    }
};

// The bar paints itself from the row's figures, so a tick repaints it without any layout work.
class ProgressBar : public QWidget {
public:
    ProgressBar(OverviewCueRow *row, QWidget *parent) : QWidget(parent), m_row(row)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double w = width();
        const double dim = restingOpacity(m_row->state(), m_row->isActive());
        const QList<double> segments = m_row->segmentWidths(w);
        if (segments.isEmpty()) {
            p.setBrush(faded(namedColor(NamedColor::white, 0.04), dim));
            p.drawRoundedRect(QRectF(0, 0, w, height()), 2, 2);
        } else {
            double x = 0;
            for (qsizetype i = 0; i < segments.size(); ++i) {
                const bool current = m_row->isActive() && i == m_currentClip();
                p.setBrush(
                    faded(current ? namedColor(NamedColor::indigo, 0.3) : namedColor(NamedColor::white, 0.04),
                          dim));
                p.drawRoundedRect(QRectF(x, 0, segments[i], height()), 1, 1);
                x += segments[i] + 1;
            }
        }
        const double fillWidth = std::clamp(m_row->shownProgressFraction() * w, 0.0, w);
        if ((m_row->isActive() || m_row->state() == CueState::done) && fillWidth > 0) {
            QLinearGradient gradient(0, 0, fillWidth, 0);
            const Cue &cue = m_row->cue();
            QColor from, to;
            if (!m_row->isActive()) {
                from = namedColor(NamedColor::white, 0.15);
                to = namedColor(NamedColor::white, 0.1);
            } else if (m_row->isOvertime()) {
                from = namedColor(NamedColor::orange);
                to = namedColor(NamedColor::red);
            } else if (cue.cueType == CueType::playlist) {
                from = namedColor(NamedColor::indigo);
                to = namedColor(NamedColor::purple);
            } else if (cue.cueType == CueType::instart) {
                from = namedColor(NamedColor::cyan);
                to = namedColor(NamedColor::blue);
            } else {
                from = namedColor(NamedColor::green);
                to = namedColor(NamedColor::mint);
            }
            gradient.setColorAt(0, faded(from, dim));
            gradient.setColorAt(1, faded(to, dim));
            p.setBrush(gradient);
            p.drawRoundedRect(QRectF(0, 0, fillWidth, height()), 2, 2);
        }
    }

public:
    std::function<qsizetype()> m_currentClip;

private:
    OverviewCueRow *m_row = nullptr;
};
// The row's motions: each runs from where the drawing stands now to where it is going.
QVariantAnimation *rowAnimation(QObject *parent, int durationMs, QEasingCurve::Type curve)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(scaledMs(durationMs));
    animation->setEasingCurve(curve);
    return animation;
}

void runFromTo(QVariantAnimation *animation, const QVariant &from, const QVariant &to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}
} // namespace

// Draws the cue's line at an opacity and a scale about its centre: the press effect. A widget cannot scale
// its child widgets with its own painter; an effect draws the line whole, from an offscreen copy, which is
// why it is switched on only while the press lasts.
class RowLookEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setLook(double opacity, double scale)
    {
        if (opacity == m_opacity && scale == m_scale)
            return;
        m_opacity = opacity;
        m_scale = scale;
        // At rest the line draws straight to the screen, without the effect's offscreen copy.
        setEnabled(opacity < 1 || scale < 1);
        update();
    }
    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }

protected:
    void draw(QPainter *painter) override
    {
        // The line is drawn into a pixmap first: a widget renders its children at full opacity otherwise.
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_opacity = 1;
    double m_scale = 1;
};

QString OverviewCueRow::formatTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const qint64 s = qint64(std::fabs(seconds));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

OverviewCueRow::OverviewCueRow(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *mainLine = new PaintedWidget(this);
    mainLine->paint = [this](QPainter &p) { paintLine(p); };
    mainLine->setAttribute(Qt::WA_Hover);
    mainLine->installEventFilter(this);
    m_mainLine = mainLine;
    m_look = new RowLookEffect(m_mainLine);
    m_look->setEnabled(false);
    m_mainLine->setGraphicsEffect(m_look);
    auto *line = new QHBoxLayout(m_mainLine);
    line->setSpacing(0);
    outer->addWidget(m_mainLine);

    m_numberColumn = new QWidget(m_mainLine);
    auto *numberLayout = new QHBoxLayout(m_numberColumn);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    m_statusMark = new QLabel(m_numberColumn);
    m_statusMark->setAlignment(Qt::AlignCenter);
    m_number = new QLabel(m_numberColumn);
    m_number->setTextFormat(Qt::PlainText);
    m_typeIcon = new QLabel(m_numberColumn);
    m_typeIcon->setAlignment(Qt::AlignCenter);
    m_autoAdvance = new QLabel(m_numberColumn);
    numberLayout->addWidget(m_statusMark);
    numberLayout->addWidget(m_number);
    numberLayout->addWidget(m_typeIcon);
    numberLayout->addWidget(m_autoAdvance);
    numberLayout->addStretch(1);
    line->addWidget(m_numberColumn);

    auto *titleColumn = new QWidget(m_mainLine);
    auto *titleLayout = new QVBoxLayout(titleColumn);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = new QLabel(titleColumn);
    m_title->setTextFormat(Qt::PlainText);
    // A long title gives way to the timing texts instead of widening the row past the window.
    m_title->setMinimumWidth(40);
    m_title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *summary = new QHBoxLayout;
    summary->setSpacing(2);
    m_summaryIcon = new QLabel(titleColumn);
    m_summary = new QLabel(titleColumn);
    m_summary->setTextFormat(Qt::PlainText);
    m_clip = new QLabel(titleColumn);
    m_clip->setTextFormat(Qt::PlainText);
    m_clip->setFont(appFont(11, QFont::DemiBold, FontDesign::rounded));
    setTextColor(m_clip, namedColor(NamedColor::indigo));
    summary->addWidget(m_summaryIcon);
    summary->addWidget(m_summary);
    summary->addWidget(m_clip);
    m_notesMark = new QLabel(titleColumn);
    m_planned = new QLabel(titleColumn);
    m_planned->setTextFormat(Qt::PlainText);
    m_planned->setFont(appFont(10, QFont::Medium, FontDesign::monospaced));
    m_planned->setContentsMargins(0, 0, 4, 0);
    m_timing = new QLabel(titleColumn);
    m_timing->setTextFormat(Qt::PlainText);
    m_unsent = new QLabel(titleColumn);
    m_unsent->setObjectName(QStringLiteral("unsentCommands"));
    m_unsent->setTextFormat(Qt::PlainText);
    m_unsent->setFont(appFont(11, QFont::DemiBold));
    setTextColor(m_unsent, namedColor(NamedColor::orange));
    m_unsent->hide();
    titleLine->addWidget(m_title);
    titleLine->addLayout(summary);
    titleLine->addWidget(m_notesMark);
    titleLine->addStretch(1);
    titleLine->addWidget(m_unsent);
    titleLine->addWidget(m_planned);
    titleLine->addWidget(m_timing);
    titleLayout->addLayout(titleLine);
    auto *bar = new ProgressBar(this, titleColumn);
    bar->m_currentClip = [this] { return m_playlistIndex; };
    m_bar = bar;
    titleLayout->addWidget(m_bar);
    line->addWidget(titleColumn, 1);

    auto *buttons = new QWidget(m_mainLine);
    buttons->setFixedWidth(70);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(6);
    m_button = new PlainButton(buttons);
    m_expand = new PlainButton(buttons);
    m_expand->setFixedSize(20, 20);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(m_button);
    buttonLayout->addWidget(m_expand);
    line->addWidget(buttons);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_isActive) {
            if (onStop)
                onStop();
        } else if (onPlay) {
            onPlay();
        }
    });
    connect(m_expand, &QToolButton::clicked, this, [this] {
        m_isManuallyExpanded = !m_isManuallyExpanded;
        m_animateItems = true;
        restyle();
        m_animateItems = false;
    });

    auto *itemsBlock = new PaintedWidget(this);
    itemsBlock->paint = [itemsBlock](QPainter &p) {
        p.fillRect(itemsBlock->rect(), namedColor(NamedColor::white, 0.015));
    };
    m_itemsBlock = itemsBlock;
    m_itemsLayout = new QVBoxLayout(m_itemsBlock);
    m_itemsLayout->setContentsMargins(70, 0, 12, 6);
    m_itemsLayout->setSpacing(1);
    outer->addWidget(m_itemsBlock);

    // The press effect eases in and out over 0.1 s; isPressed itself lasts 0.15 s after the click.
    m_pressAnimation = rowAnimation(this, 100, QEasingCurve::InOutQuad);
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pressAmount = value.toDouble();
        refreshLook();
    });
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(scaledMs(150));
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        m_isPressed = false;
        runFromTo(m_pressAnimation, m_pressAmount, 0.0);
    });
    // The expand button opens and closes the item lines in 0.2 s; the block grows from the top.
    m_itemsAnimation = rowAnimation(this, 200, QEasingCurve::InOutQuad);
    connect(m_itemsAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_itemsBlock->setMaximumHeight(value.toInt()); });
    connect(m_itemsAnimation, &QVariantAnimation::finished, this, [this] {
        m_itemsBlock->setMaximumHeight(QWIDGETSIZE_MAX);
        m_itemsBlock->setVisible(m_itemsShown);
    });
    // The fill glides to each new width over 0.1 s, linearly, so ten ticks a second read as steady motion.
    m_fillAnimation = rowAnimation(this, 100, QEasingCurve::Linear);
    connect(m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shownFraction = value.toDouble();
        m_bar->update();
    });
    restyle();
}

namespace {
// Only what a row shows: an edit elsewhere in the show leaves every other row untouched.
bool sameItems(const QList<MediaItem> &a, const QList<MediaItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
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
           a.cueType == b.cueType && a.autoAdvance == b.autoAdvance && sameItems(a.mediaItems, b.mediaItems);
}
} // namespace

void OverviewCueRow::setCue(const Cue &cue)
{
    const bool first = m_updateCount == 0;
    if (!first && sameForRow(cue, m_cue)) {
        // The item lines act on the stored copy: keep it current for fields no row shows.
        m_cue = cue;
        return;
    }
    ++m_updateCount;
    m_cue = cue;
    rebuildItems();
    restyle();
}

void OverviewCueRow::setIndex(qsizetype index)
{
    if (m_index == index)
        return;
    m_index = index;
    m_number->setText(numberText());
}

void OverviewCueRow::setState(CueState state, bool isActive)
{
    if (m_state == state && m_isActive == isActive)
        return;
    m_state = state;
    m_isActive = isActive;
    if (!isActive) {
        m_elapsedSeconds = 0;
        m_playlistIndex = 0;
    }
    restyle();
}

void OverviewCueRow::setPlannedTime(const std::optional<QDateTime> &time)
{
    if (m_plannedTime == time)
        return;
    m_plannedTime = time;
    m_planned->setText(plannedText());
    m_planned->setVisible(m_plannedTime.has_value());
}

void OverviewCueRow::setUnsentText(const QString &text)
{
    if (m_unsent->text() == text)
        return;
    m_unsent->setText(text);
    m_unsent->setVisible(!text.isEmpty());
    m_needsLayoutSettle = true;
    if (onLayoutChanged)
        onLayoutChanged();
}

QString OverviewCueRow::unsentText() const
{
    return m_unsent->text();
}

void OverviewCueRow::setTiming(double elapsedSeconds, qsizetype currentPlaylistItemIndex)
{
    m_elapsedSeconds = elapsedSeconds;
    if (m_playlistIndex != currentPlaylistItemIndex) {
        m_playlistIndex = currentPlaylistItemIndex;
        m_clip->setText(clipText());
        m_clip->setVisible(!m_clip->text().isEmpty());
    }
    refreshTiming();
}

bool OverviewCueRow::isOvertime() const
{
    return m_isActive && m_cue.duration > 0 && m_elapsedSeconds > m_cue.duration;
}

double OverviewCueRow::progressFraction() const
{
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
        const double f = m_cue.duration > 0 ? clip.duration / m_cue.duration : 1.0 / double(n);
        widths.append(std::max(2.0, f * (barWidth - double(n - 1))));
    }
    return widths;
}

QString OverviewCueRow::numberText() const
{
    return QStringLiteral("%1").arg(m_index + 1, 2, 10, QLatin1Char('0'));
}

QString OverviewCueRow::timingText() const
{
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
    return m_cue.duration - m_elapsedSeconds <= 10 ? namedColor(NamedColor::yellow)
                                                   : namedColor(NamedColor::white);
}

QString OverviewCueRow::plannedText() const
{
    return m_plannedTime ? m_plannedTime->toLocalTime().toString(QStringLiteral("HH:mm")) : QString();
}

QString OverviewCueRow::clipText() const
{
    const qsizetype n = m_cue.mediaItems.size();
    if (!m_isActive || m_cue.cueType != CueType::playlist || m_playlistIndex < 0 || m_playlistIndex >= n)
        return {};
    return QStringLiteral("Clip %1/%2: ").arg(m_playlistIndex + 1).arg(n) +
           m_cue.mediaItems[m_playlistIndex].name;
}

bool OverviewCueRow::mediaItemsVisible() const
{
    return (m_isActive || m_isManuallyExpanded) && !m_cue.mediaItems.isEmpty();
}

std::optional<MediaItem> OverviewCueRow::itemByID(const QUuid &id) const
{
    for (const MediaItem &item : m_cue.mediaItems)
        if (item.id == id)
            return item;
    return std::nullopt;
}

bool OverviewCueRow::takesClickAt(const QPoint &pos) const
{
    return m_mainLine->geometry().contains(pos);
}

void OverviewCueRow::rebuildItems()
{
    // Lines are kept by item id, so a line that is playing keeps its state across edits of the cue.
    QHash<QUuid, MediaItemControlRow *> old;
    for (MediaItemControlRow *row : m_itemRows)
        old.insert(row->item().id, row);
    m_itemRows.clear();
    for (const MediaItem &item : m_cue.mediaItems) {
        MediaItemControlRow *row = old.take(item.id);
        if (!row) {
            row = new MediaItemControlRow(m_itemsBlock);
            // The item is read from the cue when pressed, so template data edited since is what goes out.
            row->onPlay = [this, row] {
                const std::optional<MediaItem> current = itemByID(row->item().id);
                return current && onPlayItem ? onPlayItem(*current) : false;
            };
            row->onStop = [this, row] {
                if (const std::optional<MediaItem> current = itemByID(row->item().id); current && onStopItem)
                    onStopItem(*current);
            };
        }
        row->setItem(item);
        m_itemsLayout->removeWidget(row);
        m_itemsLayout->addWidget(row);
        m_itemRows.append(row);
    }
    qDeleteAll(old);
}

void OverviewCueRow::restyle()
{
    const bool active = m_isActive;
    const double dim = restingOpacity(m_state, m_isActive);
    const qsizetype n = m_cue.mediaItems.size();
    m_numberColumn->setFixedWidth(active ? 100 : 80);
    m_numberColumn->layout()->setSpacing(active ? 6 : 4);
    m_statusMark->setFixedWidth(active ? 10 : 10);
    m_statusMark->setPixmap(
        active ? liveDot()
               : symbolPixmap(QStringLiteral("line.3.horizontal"), 8,
                              faded(namedColor(NamedColor::white, m_isHovered ? 0.4 : 0.1), dim)));
    m_number->setText(numberText());
    m_number->setFont(active ? appFont(20, QFont::Black, FontDesign::monospaced)
                             : appFont(12, QFont::Bold, FontDesign::monospaced));
    m_number->setFixedWidth(active ? 34 : 24);
    setTextColor(m_number, faded(namedColor(NamedColor::white, active ? 1.0 : 0.3), dim));
    const int iconSize = active ? 14 : 10;
    m_typeIcon->setFixedWidth(active ? 20 : 16);
    m_typeIcon->setPixmap(
        symbolPixmap(typeSymbol(m_cue.cueType), iconSize, faded(typeColor(m_cue.cueType), dim)));
    m_autoAdvance->setVisible(m_cue.autoAdvance);
    if (m_cue.autoAdvance)
        m_autoAdvance->setPixmap(symbolPixmap(QStringLiteral("forward.fill"), active ? 9 : 7,
                                              faded(namedColor(NamedColor::orange, 0.7), dim)));
    m_title->setText(m_cue.title);
    m_title->setFont(active ? appFont(17, QFont::Bold, FontDesign::rounded)
                            : appFont(12, QFont::DemiBold, FontDesign::rounded));
    const QColor titleColor = m_state == CueState::standby ? namedColor(NamedColor::yellow)
                              : m_state == CueState::live  ? namedColor(NamedColor::white)
                                                           : namedColor(NamedColor::white, 0.7);
    setTextColor(m_title, faded(titleColor, dim));
    m_summaryIcon->setVisible(n > 0);
    m_summary->setVisible(n > 0);
    if (n > 0) {
        const bool playlist = m_cue.cueType == CueType::playlist;
        const QColor tint =
            faded(playlist ? namedColor(NamedColor::indigo, 0.7) : namedColor(NamedColor::purple, 0.7), dim);
        m_summaryIcon->setPixmap(
            symbolPixmap(playlist ? QStringLiteral("film.stack") : QStringLiteral("square.stack.3d.up.fill"),
                         active ? 10 : 8, tint));
        m_summary->setText(playlist ? QStringLiteral("%1 clips").arg(n) : QStringLiteral("%1").arg(n));
        setTextColor(m_summary, tint);
        m_summary->setFont(appFont(active ? 12 : 11, QFont::Normal, FontDesign::monospaced));
    }
    m_clip->setText(clipText());
    m_clip->setVisible(!m_clip->text().isEmpty());
    m_notesMark->setVisible(!m_cue.notes.isEmpty());
    if (!m_cue.notes.isEmpty())
        m_notesMark->setPixmap(
            symbolPixmap(QStringLiteral("note.text"), 8, faded(namedColor(NamedColor::white, 0.25), dim)));
    setTextColor(m_planned, faded(namedColor(NamedColor::cyan, 0.6), dim));
    m_planned->setText(plannedText());
    m_planned->setVisible(m_plannedTime.has_value());
    m_timing->setFont(active ? appFont(16, QFont::Bold, FontDesign::monospaced)
                             : appFont(11, QFont::Normal, FontDesign::monospaced));
    m_bar->setFixedHeight(active ? 8 : 4);
    if (active) {
        m_button->setIcon(
            circleIcon(QStringLiteral("stop.fill"), 32, 13, namedColor(NamedColor::red, 0.8), Qt::white));
        m_button->setIconSize(QSize(32, 32));
        m_button->setFixedSize(32, 32);
        m_button->setToolTip(QStringLiteral("Stop deze cue"));
    } else if (m_state == CueState::done) {
        m_button->setIcon(circleIcon(QStringLiteral("arrow.counterclockwise"), 26, 10,
                                     namedColor(NamedColor::white, 0.04), namedColor(NamedColor::white, 0.3),
                                     dim));
        m_button->setIconSize(QSize(26, 26));
        m_button->setFixedSize(26, 26);
        m_button->setToolTip(QStringLiteral("Opnieuw afspelen"));
    } else {
        m_button->setIcon(circleIcon(QStringLiteral("play.fill"), 26, 10, namedColor(NamedColor::white, 0.08),
                                     namedColor(NamedColor::white, 0.5)));
        m_button->setIconSize(QSize(26, 26));
        m_button->setFixedSize(26, 26);
        m_button->setToolTip(QStringLiteral("Start deze cue"));
    }
    const bool visible = mediaItemsVisible();
    m_expand->setVisible(n > 0);
    m_expand->setIcon(
        QIcon(symbolPixmap(visible ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9,
                           faded(namedColor(NamedColor::white, 0.3), dim))));
    m_expand->setIconSize(QSize(9, 9));
    m_expand->setToolTip(visible ? QStringLiteral("Media items inklappen")
                                 : QStringLiteral("Media items uitklappen"));
    for (MediaItemControlRow *row : m_itemRows)
        row->setParentActive(active);
    showItems(visible);
    // The active line stands 4 inside its place, its border included.
    const int inset = active ? 4 : 0;
    const int h = (active ? 16 : 12) + inset;
    const int v = (active ? 16 : (m_state == CueState::done ? 3 : 6)) + inset;
    m_mainLine->layout()->setContentsMargins(h, v, h, v);
    refreshTiming();
    refreshLook();
    m_mainLine->update();
    m_needsLayoutSettle = true;
    if (onLayoutChanged)
        onLayoutChanged();
}

void OverviewCueRow::settleLayout()
{
    m_needsLayoutSettle = false;
    // Invalidating first makes each pass run even where the layout believes itself current.
    for (QLayout *layout : {m_mainLine->layout(), layout()}) {
        layout->invalidate();
        layout->activate();
    }
    updateGeometry();
}

void OverviewCueRow::refreshTiming()
{
    const QString text = timingText();
    if (m_timing->text() != text)
        m_timing->setText(text);
    const QColor color = faded(timingColor(), restingOpacity(m_state, m_isActive));
    if (color != m_timingColor) {
        m_timingColor = color;
        setTextColor(m_timing, color);
    }
    setFillTarget(progressFraction());
}

void OverviewCueRow::setFillTarget(double fraction)
{
    if (m_fillAnimation->state() == QAbstractAnimation::Running && m_fillAnimation->endValue() == fraction)
        return;
    if (fraction == m_shownFraction && m_fillAnimation->state() != QAbstractAnimation::Running)
        return;
    m_fillAnimation->stop();
    // A row not on screen takes its width at once: nothing would see it glide.
    if (!m_bar->isVisible()) {
        m_shownFraction = fraction;
        return;
    }
    runFromTo(m_fillAnimation, m_shownFraction, fraction);
}

void OverviewCueRow::showItems(bool visible)
{
    if (visible == m_itemsShown)
        return;
    m_itemsShown = visible;
    const bool wasAnimating = m_itemsAnimation->state() == QAbstractAnimation::Running;
    m_itemsAnimation->stop();
    // Only the operator's own toggle on a row on screen moves; a cue going live shows its items at once.
    if (!m_animateItems || !isVisible()) {
        m_itemsBlock->setMaximumHeight(QWIDGETSIZE_MAX);
        m_itemsBlock->setVisible(visible);
        return;
    }
    const int from = m_itemsBlock->isVisible() ? m_itemsBlock->height() : 0;
    const int to = visible ? m_itemsBlock->sizeHint().height() : 0;
    m_itemsBlock->setMaximumHeight(wasAnimating || !visible ? from : 0);
    m_itemsBlock->setVisible(true);
    runFromTo(m_itemsAnimation, from, to);
}

double OverviewCueRow::lineOpacity() const
{
    return restingOpacity(m_state, m_isActive) * (1.0 - 0.15 * m_pressAmount);
}

double OverviewCueRow::lineScale() const
{
    return 1.0 - 0.02 * m_pressAmount;
}

void OverviewCueRow::refreshLook()
{
    // The done row's own fading is in its colours; the effect adds only the press, for its 0.25 s.
    m_look->setLook(1.0 - 0.15 * m_pressAmount, lineScale());
}

void OverviewCueRow::paintLine(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QColor background = namedColor(NamedColor::clear);
    QColor border = namedColor(NamedColor::clear);
    if (m_isActive) {
        background = namedColor(NamedColor::red, 0.08);
        border = namedColor(NamedColor::red, 0.5);
    } else {
        background = m_isHovered                    ? namedColor(NamedColor::white, 0.04)
                     : m_state == CueState::standby ? namedColor(NamedColor::yellow, 0.03)
                                                    : namedColor(NamedColor::clear);
        if (m_isHovered)
            border = namedColor(NamedColor::white, 0.15);
    }
    const double dim = restingOpacity(m_state, m_isActive);
    background = faded(background, dim);
    border = faded(border, dim);
    const double inset = m_isActive ? 4 : 0;
    const double borderWidth = m_isActive ? 2 : 1;
    const QRectF box = QRectF(m_mainLine->rect()).adjusted(inset, inset, -inset, -inset);
    const double fillRadius = m_isActive ? 8 : 2;
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(box, fillRadius, fillRadius);
    if (border.alpha()) {
        const double half = borderWidth / 2;
        const double radius = m_isActive ? 8 : 4;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border, borderWidth));
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
    }
}

void OverviewCueRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_mainLine->geometry().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    m_isPressed = true;
    m_pressTimer->start();
    runFromTo(m_pressAnimation, m_pressAmount, 1.0);
    // Ignored on purpose as well: the list sees the click too, for the Ctrl toggle.
    event->ignore();
    if (onEdit)
        onEdit();
}

bool OverviewCueRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainLine && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool hovered = event->type() == QEvent::Enter;
        if (hovered != m_isHovered) {
            m_isHovered = hovered;
            if (!m_isActive)
                m_statusMark->setPixmap(symbolPixmap(QStringLiteral("line.3.horizontal"), 8,
                                                     faded(namedColor(NamedColor::white, hovered ? 0.4 : 0.1),
                                                           restingOpacity(m_state, m_isActive))));
            m_mainLine->update();
        }
    }
    return QWidget::eventFilter(watched, event);
}
