// The one table from the original's symbol names to the bundled SVG icons, and their drawing in any colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

class QPainter;

class SymbolIcons {
public:
    // The icon's resource path (":/icons/...svg"), or empty for a name the table does not hold.
    static QString resourcePath(const QString &symbolName);
    static QStringList symbolNames();
    // The names asked for since start that the table does not hold: each drew as nothing.
    static QSet<QString> missingSymbols();

    // The symbol in one colour on a transparent image of the given pixel size, its shape centred and kept in
    // proportion. Null for an unknown name.
    static QImage image(const QString &symbolName, const QSize &pixelSize, const QColor &color);

    // Draws the symbol into rect at the painter's pixel density; false (nothing drawn) for an unknown name.
    static bool paint(QPainter &painter, const QString &symbolName, const QRectF &rect, const QColor &color);

private:
    static QImage render(const QString &symbolName, const QSize &pixelSize, const QColor &color);
};
