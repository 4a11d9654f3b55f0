// Text and symbol helpers of the looping, browser and channel panels: colours through the widget's own
// palette (a style sheet on one of a list's many labels would give each a style of its own) and symbols from
// the one symbol table.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Sets the text colour of a label or field in every colour group.
void setTextColor(QWidget *widget, const QColor &color);
// A label of user data or fixed text, never read as rich text.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
// The symbol drawn at twice the size so it stays sharp on a high-density screen; each pixmap is made once.
QPixmap symbolPixmap(const QString &symbol, int size, const QColor &color);
QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent = nullptr);
// A frameless field whose background the caller paints (a RoundedPanel behind it).
void makeBareField(QLineEdit *field, const QFont &font, const QColor &textColor);
