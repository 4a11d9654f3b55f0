/*
 * Paints a faint full ring with a 100-degree arc over it. A timer that runs only while the widget
 * is shown rotates the arc 30 degrees every 60 ms, so one turn takes 720 ms.
 */
#include "SmallSpinner.h"

#include <QPainter>
#include <QPen>

SmallSpinner::SmallSpinner(int diameter, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_colour(colour)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setInterval(60);
    connect(&m_turn, &QTimer::timeout, this, [this]() {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with size but never drops under 1.5 px, so a 14 px spinner draws 2 px
    // lines. The circle is inset by half a stroke so the line is not clipped.
    const double line = std::max(1.5, width() / 7.0);
    const QRectF circle = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = m_colour;
    // The track keeps the colour at a quarter of its alpha.
    track.setAlphaF(m_colour.alphaF() * 0.25);
    painter.setPen(QPen(track, line));
    painter.drawEllipse(circle);
    QPen arc(m_colour, line);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles in sixteenths of a degree, counter-clockwise; the arc turns clockwise.
    painter.drawArc(circle, -m_angle * 16, 100 * 16);
}

void SmallSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void SmallSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}
