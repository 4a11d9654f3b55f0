#include "OverviewCueRow.h"

#include "MediaItemControlRow.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
QString css(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(cssColor(c));
}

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

QIcon circleIcon(const QString &symbol, int circle, int symbolSize, const QColor &fill, const QColor &ink)
{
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
    return QIcon(QPixmap::fromImage(image));
}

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
        const QList<double> segments = m_row->segmentWidths(w);
        if (segments.isEmpty()) {
            p.setBrush(namedColor(NamedColor::white, 0.04));
            p.drawRoundedRect(QRectF(0, 0, w, height()), 2, 2);
        } else {
            double x = 0;
            for (qsizetype i = 0; i < segments.size(); ++i) {
                const bool current = m_row->isActive() && i == m_currentClip();
                p.setBrush(current ? namedColor(NamedColor::indigo, 0.3)
                                   : namedColor(NamedColor::white, 0.04));
                p.drawRoundedRect(QRectF(x, 0, segments[i], height()), 1, 1);
                x += segments[i] + 1;
            }
        }
        const double fillWidth = std::clamp(m_row->progressFraction() * w, 0.0, w);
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
            gradient.setColorAt(0, from);
            gradient.setColorAt(1, to);
            p.setBrush(gradient);
            p.drawRoundedRect(QRectF(0, 0, fillWidth, height()), 2, 2);
        }
    }

public:
    std::function<qsizetype()> m_currentClip;

private:
    OverviewCueRow *m_row = nullptr;
};
} // namespace

QString OverviewCueRow::formatTime(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const qint64 s = qint64(std::fabs(seconds));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

OverviewCueRow::OverviewCueRow(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_mainLine = new QWidget(this);
    m_mainLine->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *line = new QHBoxLayout(m_mainLine);
    line->setSpacing(0);
    outer->addWidget(m_mainLine);

    auto *numberColumn = new QWidget(m_mainLine);
    auto *numberLayout = new QHBoxLayout(numberColumn);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    m_number = new QLabel(numberColumn);
    m_number->setTextFormat(Qt::PlainText);
    m_typeIcon = new QLabel(numberColumn);
    numberLayout->addWidget(m_number);
    numberLayout->addWidget(m_typeIcon);
    numberLayout->addStretch(1);
    line->addWidget(numberColumn);

    auto *titleColumn = new QWidget(m_mainLine);
    auto *titleLayout = new QVBoxLayout(titleColumn);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(3);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    m_title = new QLabel(titleColumn);
    m_title->setTextFormat(Qt::PlainText);
    m_summary = new QLabel(titleColumn);
    m_summary->setTextFormat(Qt::PlainText);
    m_clip = new QLabel(titleColumn);
    m_clip->setTextFormat(Qt::PlainText);
    m_planned = new QLabel(titleColumn);
    m_planned->setTextFormat(Qt::PlainText);
    m_planned->setFont(appFont(10, QFont::Medium, FontDesign::monospaced));
    m_planned->setStyleSheet(css(namedColor(NamedColor::cyan, 0.6)));
    m_timing = new QLabel(titleColumn);
    m_timing->setTextFormat(Qt::PlainText);
    titleLine->addWidget(m_title);
    titleLine->addWidget(m_summary);
    titleLine->addWidget(m_clip);
    titleLine->addStretch(1);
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
    m_button = new QToolButton(buttons);
    m_button->setAutoRaise(true);
    m_expand = new QToolButton(buttons);
    m_expand->setAutoRaise(true);
    m_expand->setFixedSize(20, 20);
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
        restyle();
    });

    m_itemsBlock = new QWidget(this);
    m_itemsLayout = new QVBoxLayout(m_itemsBlock);
    m_itemsLayout->setContentsMargins(70, 0, 12, 6);
    m_itemsLayout->setSpacing(1);
    outer->addWidget(m_itemsBlock);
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
    m_number->setText(numberText());
    m_number->setFont(active ? appFont(20, QFont::Black, FontDesign::monospaced)
                             : appFont(12, QFont::Bold, FontDesign::monospaced));
    m_number->setStyleSheet(css(active ? namedColor(NamedColor::white) : namedColor(NamedColor::white, 0.3)));
    const int iconSize = active ? 14 : 10;
    m_typeIcon->setPixmap(QPixmap::fromImage(
        SymbolIcons::image(typeSymbol(m_cue.cueType), QSize(iconSize, iconSize), typeColor(m_cue.cueType))));
    m_title->setText(m_cue.title);
    m_title->setFont(active ? appFont(17, QFont::Bold, FontDesign::rounded)
                            : appFont(12, QFont::DemiBold, FontDesign::rounded));
    const QColor titleColor = m_state == CueState::standby ? namedColor(NamedColor::yellow)
                              : m_state == CueState::live  ? namedColor(NamedColor::white)
                                                           : namedColor(NamedColor::white, 0.7);
    m_title->setStyleSheet(css(titleColor));
    const qsizetype n = m_cue.mediaItems.size();
    m_summary->setVisible(n > 0);
    if (n > 0) {
        m_summary->setText(m_cue.cueType == CueType::playlist ? QStringLiteral("%1 clips").arg(n)
                                                              : QStringLiteral("%1").arg(n));
        m_summary->setStyleSheet(css(m_cue.cueType == CueType::playlist
                                         ? namedColor(NamedColor::indigo, 0.7)
                                         : namedColor(NamedColor::purple, 0.7)));
        m_summary->setFont(appFont(active ? 12 : 11, QFont::Normal, FontDesign::monospaced));
    }
    m_clip->setText(clipText());
    m_clip->setVisible(!m_clip->text().isEmpty());
    m_clip->setStyleSheet(css(namedColor(NamedColor::indigo)));
    m_planned->setText(plannedText());
    m_planned->setVisible(m_plannedTime.has_value());
    m_timing->setFont(active ? appFont(16, QFont::Bold, FontDesign::monospaced)
                             : appFont(11, QFont::Normal, FontDesign::monospaced));
    m_bar->setFixedHeight(active ? 8 : 4);
    if (active) {
        m_button->setIcon(
            circleIcon(QStringLiteral("stop.fill"), 32, 13, namedColor(NamedColor::red, 0.8), Qt::white));
        m_button->setIconSize(QSize(32, 32));
        m_button->setToolTip(QStringLiteral("Stop deze cue"));
    } else if (m_state == CueState::done) {
        m_button->setIcon(circleIcon(QStringLiteral("arrow.counterclockwise"), 26, 10,
                                     namedColor(NamedColor::white, 0.04),
                                     namedColor(NamedColor::white, 0.3)));
        m_button->setIconSize(QSize(26, 26));
        m_button->setToolTip(QStringLiteral("Opnieuw afspelen"));
    } else {
        m_button->setIcon(circleIcon(QStringLiteral("play.fill"), 26, 10, namedColor(NamedColor::white, 0.08),
                                     namedColor(NamedColor::white, 0.5)));
        m_button->setIconSize(QSize(26, 26));
        m_button->setToolTip(QStringLiteral("Start deze cue"));
    }
    const bool visible = mediaItemsVisible();
    m_expand->setVisible(n > 0);
    m_expand->setIcon(QIcon(QPixmap::fromImage(
        SymbolIcons::image(visible ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                           QSize(11, 11), namedColor(NamedColor::white, 0.3)))));
    m_expand->setToolTip(visible ? QStringLiteral("Media items inklappen")
                                 : QStringLiteral("Media items uitklappen"));
    for (MediaItemControlRow *row : m_itemRows)
        row->setParentActive(active);
    m_itemsBlock->setVisible(visible);
    const int h = active ? 16 : 12;
    const int v = active ? 16 : (m_state == CueState::done ? 3 : 6);
    m_mainLine->layout()->setContentsMargins(h, v, h, v);
    refreshTiming();
    update();
}

void OverviewCueRow::refreshTiming()
{
    const QString text = timingText();
    if (m_timing->text() != text)
        m_timing->setText(text);
    m_timing->setStyleSheet(css(timingColor()));
    m_bar->update();
}

void OverviewCueRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_state == CueState::done && !m_isActive)
        p.setOpacity(0.3);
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
    const QRectF r = QRectF(m_mainLine->geometry()).adjusted(1, 1, -1, -1);
    const double radius = m_isActive ? 8 : 4;
    p.setBrush(background);
    p.setPen(border.alpha() ? QPen(border, m_isActive ? 2 : 1) : QPen(Qt::NoPen));
    p.drawRoundedRect(r, radius, radius);
}

void OverviewCueRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_mainLine->geometry().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    m_isPressed = true;
    QTimer::singleShot(scaledMs(150), this, [this] { m_isPressed = false; });
    // Ignored on purpose as well: the list sees the click too, for the Ctrl toggle.
    event->ignore();
    if (onEdit)
        onEdit();
}

void OverviewCueRow::enterEvent(QEnterEvent *)
{
    m_isHovered = true;
    update();
}

void OverviewCueRow::leaveEvent(QEvent *)
{
    m_isHovered = false;
    update();
}
