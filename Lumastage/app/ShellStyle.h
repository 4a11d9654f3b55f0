// Colours, fonts and symbol glyphs of the shell's screens, until the shared visual kit provides them.
#pragma once

#include <QColor>
#include <QString>

class QLabel;

namespace ShellStyle {
// The navy of the first-run picker, the start screen's action column and the main content.
inline const QColor background{4, 8, 28};
// The start screen's recent-projects column and the tab and bottom bands.
inline const QColor panelBackground{3, 6, 20};
inline const QColor orange{255, 149, 0};
inline const QColor green{52, 199, 89};
inline const QColor blue{0, 122, 255};

// The program asks for the dark colour scheme everywhere: its own screens, dialogs and menus alike.
void applyDarkScheme();
// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor &colour, double opacity = 1.0);
// A label that draws the named symbol at pointSize in colour.
QLabel *symbolLabel(const QString &symbol, int pointSize, const QColor &colour, double opacity = 1.0);
} // namespace ShellStyle
