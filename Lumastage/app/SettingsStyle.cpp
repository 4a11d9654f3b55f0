/*
 * Builds the settings sheet's styled widgets. Labels are coloured through their palette, while
 * frames and field boxes get their own style sheets. A row stacks a caption over its control, and
 * rowLabel makes that caption through label and setLabelColour.
 */
#include "SettingsStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

QLabel *SettingsStyle::label(const QString &text, const QFont &font, const QColor &colour)
{
    auto *label = new QLabel(text);
    // Plain text, so text holding angle brackets is shown as typed and never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setLabelColour(label, colour);
    return label;
}

void SettingsStyle::setLabelColour(QLabel *label, const QColor &colour)
{
    // Only the WindowText role changes on a copy of the label's palette, so the font and the other
    // roles stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void SettingsStyle::frame(QWidget *widget, const QString &objectName, const QColor &fill,
                          const QColor &outline, double radius, double lineWidth)
{
    widget->setObjectName(objectName);
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // An outline with alpha 0 gives "none"; otherwise, for example, lineWidth 1 gives "1px solid "
    // followed by the outline's css colour.
    const QString border = outline.alpha() == 0
                               ? QStringLiteral("none")
                               : QStringLiteral("%1px solid %2").arg(lineWidth).arg(cssColor(outline));
    // The selector is the object name set just above, so the rule matches this widget alone.
    widget->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3; border-radius: %4px; }")
                              .arg(objectName, cssColor(fill), border)
                              .arg(radius));
}

QLabel *SettingsStyle::rowLabel()
{
    return label(QString(), appFont(captionSize), namedColor(NamedColor::white, 0.6));
}

QWidget *SettingsStyle::labelledRow(QLabel *rowLabel, QWidget *control)
{
    auto *row = new QWidget;
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(rowLabel);
    stack->addWidget(control);
    return row;
}

void SettingsStyle::fieldBox(QLineEdit *field, const QFont &font, int padding)
{
    field->setFont(font);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: %1; border: 1px solid %2;"
                       " border-radius: 6px; padding: %3px; }")
            .arg(cssColor(namedColor(NamedColor::white, 0.05)), cssColor(namedColor(NamedColor::white, 0.15)))
            .arg(std::max(0, padding - 2)));
}

void SettingsStyle::picker(QComboBox *picker, const QFont &font)
{
    picker->setFont(font);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // StrongFocus lets the picker take focus from both Tab and a click.
    picker->setFocusPolicy(Qt::StrongFocus);
}
