#include "AppFont.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

QFont appFont(double pixelSize, QFont::Weight weight, FontDesign design)
{
    // Emoji typed into a script or a title come from the colour emoji font, whatever the system's fallback
    // order would pick (it may end at a font that has no emoji and draws nothing).
    const QString emoji = QStringLiteral("Noto Color Emoji");
    QFont font;
    switch (design) {
    case FontDesign::standard:
        font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), emoji});
        font.setStyleHint(QFont::SansSerif);
        break;
    case FontDesign::rounded:
        font.setFamilies(
            {QStringLiteral("Quicksand"), QStringLiteral("Inter"), QStringLiteral("DejaVu Sans"), emoji});
        font.setStyleHint(QFont::SansSerif);
        break;
    case FontDesign::monospaced:
        font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), emoji});
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        break;
    }
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}
