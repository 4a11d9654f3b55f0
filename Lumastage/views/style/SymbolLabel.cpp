/*
 * Shows one icon-table symbol as a pixmap in a square label sized from a font size; the
 * constructor and setSymbol both end in redraw, which renders through SymbolIcons::image.
 */
#include "SymbolLabel.h"

#include "views/style/SymbolIcons.h"

#include <QGuiApplication>
#include <QPixmap>
#include <cmath>

SymbolLabel::SymbolLabel(const QString &symbolName, double fontSize, const QColor &color, QWidget *parent)
    : QLabel(parent), m_symbolName(symbolName), m_fontSize(fontSize), m_color(color)
{
    setObjectName(QStringLiteral("symbol"));
    setAlignment(Qt::AlignCenter);
    redraw();
}

void SymbolLabel::setSymbol(const QString &symbolName, const QColor &color)
{
    if (symbolName == m_symbolName && color == m_color)
        return;
    m_symbolName = symbolName;
    m_color = color;
    redraw();
}

void SymbolLabel::redraw()
{
    // A font size of 13 gives lround(15.6) = 16, a 16 px square.
    const int side = int(std::lround(m_fontSize * 1.2));
    // qApp's ratio is the highest among the screens, so at 1.5 the 16 px square is drawn from a 24
    // by 24 px image.
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    setFixedSize(side, side);
    // No symbol yet (a badge before its first state) is an empty square, not a missing icon.
    const QImage image = m_symbolName.isEmpty()
                             ? QImage()
                             : SymbolIcons::image(m_symbolName, QSize(side, side) * ratio, m_color);
    if (image.isNull()) {
        // The fixed size stays, so the layout keeps an empty square.
        clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    setPixmap(pixmap);
}
