#include "AppFont.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

QFont appFont(double pixelSize, QFont::Weight weight, FontDesign design)
{
    QFont font;
    switch (design) {
    case FontDesign::standard:
        font.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
        break;
    case FontDesign::rounded:
        font.setFamilies(
            {QStringLiteral("Quicksand"), QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
        break;
    case FontDesign::monospaced:
        font.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono")});
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        break;
    }
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}
