/*
 * Draws a row of equal-width segments inside a rounded bar and lets a left click or the left and
 * right arrow keys pick one. segmentRect splits the inset width evenly and serves both painting
 * and hit testing through segmentAt, so what is drawn is what is clicked. setCurrentIndex changes
 * only the display; the mouse and key handlers call it and then emit activated.
 */
#include "SegmentedPicker.h"

#include "EditorControls.h"
#include "views/style/AppFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double inset = 2;
constexpr int segmentPadding = 14;
constexpr int barHeight = 24;
} // namespace

SegmentedPicker::SegmentedPicker(const QStringList &options, QWidget *parent)
    : QWidget(parent), m_options(options)
{
    setFont(appFont(EditorStyle::bodySize, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedPicker::setCurrentIndex(int index)
{
    // Ignores any index below -1 or past the last option, and an unchanged index causes no
    // repaint.
    if (index < -1 || index >= m_options.size() || index == m_current)
        return;
    m_current = index;
    update();
}

QSize SegmentedPicker::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &option : m_options)
        widest = std::max(widest, metrics.horizontalAdvance(option));
    // Every segment gets the width of the widest label plus padding: three options whose widest
    // label is 60 px give 3 * 88 + 4 = 268 by 24.
    return {int(m_options.size()) * (widest + 2 * segmentPadding) + int(2 * inset), barHeight};
}

QSize SegmentedPicker::minimumSizeHint() const
{
    return {int(m_options.size()) * 40, barHeight};
}

QRectF SegmentedPicker::segmentRect(int index) const
{
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The max keeps an empty list from dividing by zero. Example: a 204 px wide widget has a 200
    // px inner width; with four options each segment is 50 px, and segment 2 starts at x = 102.
    const double width = inner.width() / std::max<qsizetype>(1, m_options.size());
    return {inner.left() + index * width, inner.top(), width, inner.height()};
}

int SegmentedPicker::segmentAt(const QPoint &point) const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(EditorStyle::white(0.08));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const bool chosen = i == m_current;
        if (chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(EditorStyle::white(0.24));
            painter.drawRoundedRect(segment, 5, 5);
        } else if (i > 0 && i - 1 != m_current) {
            painter.setPen(QPen(EditorStyle::white(0.12), 1));
            painter.drawLine(QPointF(segment.left(), segment.top() + 5),
                             QPointF(segment.left(), segment.bottom() - 5));
        }
        painter.setPen(chosen ? QColor(Qt::white) : EditorStyle::white(0.75));
        painter.drawText(segment, Qt::AlignCenter, m_options.at(i));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
    }
}

void SegmentedPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press in the inset margin lands in no segment and is ignored.
    const int index = segmentAt(event->position().toPoint());
    if (index < 0)
        return;
    setCurrentIndex(index);
    // Emitted even when the segment was already chosen, since setCurrentIndex only skips the
    // repaint.
    emit activated(index);
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent *event)
{
    // The press chose already; the release belongs to it.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void SegmentedPicker::keyPressEvent(QKeyEvent *event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (!step || m_options.isEmpty())
        return QWidget::keyPressEvent(event);
    // With nothing chosen (-1), Right clamps to 0 and Left clamps -2 to 0, so either arrow picks
    // the first option; at either end the arrow does nothing.
    const int index = std::clamp(m_current + step, 0, int(m_options.size()) - 1);
    if (index == m_current)
        return;
    setCurrentIndex(index);
    emit activated(index);
}
