// Text and symbol helpers of the looping, browser and channel panels: colours through the widget's own
// palette (a style sheet on one of a list's many labels would give each a style of its own) and symbols from
// the one symbol table.
#pragma once

#include "views/style/PlainLabel.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QLabel;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class QLineEdit;
class QWidget;

// The symbol drawn at twice the size so it stays sharp on a high-density screen; each pixmap is made once.
QPixmap symbolPixmap(const QString &symbol, int size, const QColor &color);
QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent = nullptr);
// A frameless field whose background the caller paints (a RoundedPanel behind it).
void makeBareField(QLineEdit *field, const QFont &font, const QColor &textColor);
// The thin line between the parts of a panel.
QFrame *horizontalDivider(QWidget *parent);
// A panel's navy background, its column (returned through column) and the title band on top with the symbol
// and the title, a divider under it. Returns the band's row, to which a panel adds its buttons at the end.
QHBoxLayout *buildPanelFrame(QWidget *panel, const QString &symbol, const QString &title,
                             QVBoxLayout **column);
