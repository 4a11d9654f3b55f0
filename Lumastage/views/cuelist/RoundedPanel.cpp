/*
 * Paints one rounded rectangle over the whole widget from the four values setLook stores. The
 * rectangle is inset by half the border width, so a 1 px stroke, which is centred on its path,
 * stays inside the widget.
 */
#include "RoundedPanel.h"

#include <QPainter>

void RoundedPanel::setLook(const QColor &fill, const QColor &border, double radius, double borderWidth)
{
    if (fill == m_fill && border == m_border && radius == m_radius && borderWidth == m_borderWidth)
        return;
    m_fill = fill;
    m_border = border;
    m_radius = radius;
    m_borderWidth = borderWidth;
    update();
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = m_borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setBrush(m_fill);
    if (m_border.alpha() > 0 && m_borderWidth > 0)
        p.setPen(QPen(m_border, m_borderWidth));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, m_radius, m_radius);
}
