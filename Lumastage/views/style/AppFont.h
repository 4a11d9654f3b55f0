// The program's fonts: one family per design, at a size in pixels and a weight.
#pragma once

#include <QFont>

// The three designs of the original system font: the plain sans-serif, its rounded cut and the monospaced
// one. Debian's free stand-ins are Inter, Quicksand and JetBrains Mono (packages fonts-inter,
// fonts-quicksand, fonts-jetbrains-mono); DejaVu stands behind each when they are missing.
enum class FontDesign { standard, rounded, monospaced };

// Sizes are pixels of the view's coordinate system, the points of the original's layout; fractions round.
QFont appFont(double pixelSize, QFont::Weight weight = QFont::Normal,
              FontDesign design = FontDesign::standard);
