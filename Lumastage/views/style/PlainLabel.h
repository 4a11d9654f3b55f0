// Labels of fixed text or user data in one colour, for every window: the colour goes through the label's own
// palette, since a style sheet on one of a list's many labels would give each a style of its own.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Sets the text colour of a label or field in every colour group.
void setTextColor(QWidget *widget, const QColor &color);
// A label of user data or fixed text, never read as rich text.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
