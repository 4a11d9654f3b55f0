/*
 * Colours label and field text through the palette, and builds labels that show their text
 * literally.
 */
#include "PlainLabel.h"

#include <QLabel>
#include <QPalette>

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // WindowText colours a label, Text a field; all three groups keep the colour when inactive or
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
    }
    widget->setPalette(palette);
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}
