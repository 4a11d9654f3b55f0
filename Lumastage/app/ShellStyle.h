// Colours and symbols of the shell's screens, over the shared visual kit.
#pragma once

#include "views/style/NamedColor.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace ShellStyle {
// The navy of the first-run picker, the start screen's action column and the main content.
inline const QColor background{4, 8, 28};
// The start screen's recent-projects column and the tab and bottom bands.
inline const QColor panelBackground{3, 6, 20};
inline const QColor orange = namedColor(NamedColor::orange);
inline const QColor green = namedColor(NamedColor::green);
inline const QColor blue = namedColor(NamedColor::blue);

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor &colour, double opacity = 1.0);
// Paints the widget's background in the colour through its palette; for containers, where a style sheet
// would reach every widget inside.
void fillBackground(QWidget *widget, const QColor &colour);
// A label that draws the named symbol at pointSize in colour.
QLabel *symbolLabel(const QString &symbol, int pointSize, const QColor &colour, double opacity = 1.0);
// The filled, rounded look of a sheet's or panel's main button in its tint, greyed while disabled; the style
// sheet is the button's own.
void prominentButton(QPushButton *button, const QColor &tint);
// A button drawn as its text alone, in the colour.
void plainTextButton(QPushButton *button, const QColor &colour);
} // namespace ShellStyle
