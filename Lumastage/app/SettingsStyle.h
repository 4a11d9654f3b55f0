// The look shared by the device settings sheet and its cards: text sizes, framed boxes, labelled rows and
// field boxes.
#pragma once

#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QColor>
#include <QFont>
#include <QString>

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QWidget;

namespace SettingsStyle {
// Text sizes of the platform's text styles, in pixels.
inline constexpr double title2Size = 17;
inline constexpr double title3Size = 15;
inline constexpr double headlineSize = 13;
inline constexpr double bodySize = 13;
inline constexpr double calloutSize = 12;
inline constexpr double captionSize = 11;
inline constexpr double caption2Size = 10;

// A text label that shows its text as plain text in the given font and colour.
QLabel *label(const QString &text, const QFont &font, const QColor &colour);
// Sets a label's colour without touching its font.
void setLabelColour(QLabel *label, const QColor &colour);

// Gives the widget (by its object name, which it sets) a rounded background: fill, outline of lineWidth
// (none when the outline is transparent), radius in pixels. Only the widget itself is styled, not its
// children.
void frame(QWidget *widget, const QString &objectName, const QColor &fill, const QColor &outline,
           double radius, double lineWidth = 1);

// The caption above a control, white at 60 %.
QLabel *rowLabel();
// A vertical stack (leading, spacing 4) of the label and the control.
QWidget *labelledRow(QLabel *rowLabel, QWidget *control);

// A single-line field without its own border on a rounded box: white 5 % fill, white 15 % outline, inner
// margin padding, white text.
void fieldBox(QLineEdit *field, const QFont &font, int padding = 8);
// A pop-up picker in the same dark look.
void picker(QComboBox *picker, const QFont &font);
} // namespace SettingsStyle
