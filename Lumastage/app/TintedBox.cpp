/*
 * Keeps one colour and paints the whole widget as an antialiased rounded rectangle in it.
 */
#include "TintedBox.h"

#include <QPainter>

TintedBox::TintedBox(double radius, QWidget *parent) : QWidget(parent), m_radius(radius) {}

void TintedBox::setColour(const QColor &colour)
{
    // An unchanged colour schedules no repaint.
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
