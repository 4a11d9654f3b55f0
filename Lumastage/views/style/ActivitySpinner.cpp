/*
 * Draws a 270-degree arc that a timer turns by 30 degrees per tick, ticking only between a show
 * and a hide event, so a hidden spinner never repaints.
 */
#include "ActivitySpinner.h"

#include "model/TimerScale.h"

#include <QPainter>

ActivitySpinner::ActivitySpinner(const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(12, 12);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One tick each 80 ms before the timer scale; twelve ticks of 30 degrees make one full turn.
    m_timer.setInterval(scaledMs(80));
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ActivitySpinner::showEvent(QShowEvent *)
{
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void ActivitySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt takes arc angles in sixteenths of a degree; a start growing more negative turns the arc
    // clockwise.
    painter.drawArc(QRectF(1.5, 1.5, 9, 9), -m_angle * 16, 270 * 16);
}
