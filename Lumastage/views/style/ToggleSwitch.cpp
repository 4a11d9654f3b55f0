/*
 * Paints a pill-shaped track with a round knob that sits right when checked; state, clicks and
 * keys come from QAbstractButton.
 */
#include "ToggleSwitch.h"

#include "NamedColor.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    return {38, 22};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the 1.5 px focus ring inside; a radius of half the height rounds the
    // ends.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    painter.setPen(hasFocus() ? QPen(namedColor(NamedColor::blue, 0.8), 1.5) : Qt::NoPen);
    painter.setBrush(isChecked() ? namedColor(NamedColor::green) : namedColor(NamedColor::white, 0.2));
    if (!isEnabled())
        painter.setOpacity(0.4);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // At the 38 by 22 hint the track is 36 by 20 from x 1, so the 16 px knob sits at x 3 off and x
    // 19 on, 2 px inside either end.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
