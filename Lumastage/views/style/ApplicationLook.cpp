#include "ApplicationLook.h"

#include "DarkPalette.h"
#include "FormWheelRule.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolTip>

void applyApplicationLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark = darkPalette();
    // Fusion etches disabled text with the light colour, which reads brighter than enabled text on dark.
    dark.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    QApplication::setPalette(dark);
    // Tooltips are windows of their own and take their palette from here, not from the widget they describe.
    QToolTip::setPalette(dark);
    FormWheelRule::install();
}
