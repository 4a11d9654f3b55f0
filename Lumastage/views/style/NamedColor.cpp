/*
 * Maps each NamedColor to a fixed RGB shade with an opacity, and writes any QColor as a
 * style-sheet value; the two compose as cssColor(namedColor(name, opacity)).
 */
#include "NamedColor.h"

#include <algorithm>

QColor namedColor(NamedColor name, double opacity)
{
    QColor color;
    switch (name) {
    case NamedColor::black:
        color = QColor(0, 0, 0);
        break;
    case NamedColor::white:
        color = QColor(255, 255, 255);
        break;
    case NamedColor::clear:
        // Returns before the opacity step, so clear stays fully transparent whatever opacity is
        // passed.
        return QColor(0, 0, 0, 0);
    case NamedColor::red:
        color = QColor(255, 69, 58);
        break;
    case NamedColor::orange:
        color = QColor(255, 159, 10);
        break;
    case NamedColor::yellow:
        color = QColor(255, 214, 10);
        break;
    case NamedColor::green:
        color = QColor(50, 215, 75);
        break;
    case NamedColor::mint:
        color = QColor(102, 212, 207);
        break;
    case NamedColor::teal:
        color = QColor(64, 200, 224);
        break;
    case NamedColor::cyan:
        color = QColor(100, 210, 255);
        break;
    case NamedColor::blue:
        color = QColor(10, 132, 255);
        break;
    case NamedColor::indigo:
        color = QColor(94, 92, 230);
        break;
    case NamedColor::purple:
        color = QColor(191, 90, 242);
        break;
    case NamedColor::pink:
        color = QColor(255, 55, 95);
        break;
    case NamedColor::brown:
        color = QColor(172, 142, 104);
        break;
    case NamedColor::gray:
        color = QColor(152, 152, 157);
        break;
    }
    // Every listed shade is opaque, so the alpha becomes the clamped opacity itself: 1.5 gives an
    // opaque colour, -0.2 a transparent one.
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QString cssColor(const QColor &color)
{
    // The alpha goes out with three decimals: blue at opacity 0.8 reads "rgba(10, 132, 255,
    // 0.800)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}
