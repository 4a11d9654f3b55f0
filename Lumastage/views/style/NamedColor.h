// The system's named colours in their dark-appearance shades, so every window uses the same red or green.
#pragma once

#include <QColor>
#include <QString>

enum class NamedColor {
    black,
    white,
    clear,
    red,
    orange,
    yellow,
    green,
    mint,
    teal,
    cyan,
    blue,
    indigo,
    purple,
    pink,
    brown,
    gray
};

// The colour with the given opacity (0 to 1) on top of its own alpha; clear stays fully transparent.
QColor namedColor(NamedColor name, double opacity = 1.0);
// The colour as a style-sheet value: "rgba(r, g, b, a)" with the opacity as a fraction.
QString cssColor(const QColor &color);
