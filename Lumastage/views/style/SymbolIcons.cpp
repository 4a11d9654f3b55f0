#include "SymbolIcons.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace {

// Symbol name -> file in resources/icons. The filled symbols are derived files: the shape filled and its
// inner strokes cut out, since the free icon set is outline only.
const QHash<QString, QString> &symbolTable()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("timer"), QStringLiteral("timer.svg")},
        {QStringLiteral("clock"), QStringLiteral("clock.svg")},
        {QStringLiteral("clock.fill"), QStringLiteral("clock-fill.svg")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("circle-check.svg")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check-fill.svg")},
        {QStringLiteral("play.fill"), QStringLiteral("play-fill.svg")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop-fill.svg")},
        {QStringLiteral("stop.circle"), QStringLiteral("stop-circle.svg")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("stop-circle-fill.svg")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("circle-arrow-down-fill.svg")},
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("circle-arrow-up-fill.svg")},
        {QStringLiteral("arrow.counterclockwise.circle.fill"), QStringLiteral("circle-arrow-ccw-fill.svg")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("shield-check.svg")},
        {QStringLiteral("externaldrive.connected.to.line.below"), QStringLiteral("drive-connected.svg")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("triangle-alert-fill.svg")},
        {QStringLiteral("cloud"), QStringLiteral("cloud.svg")},
        {QStringLiteral("cloud.fill"), QStringLiteral("cloud-fill.svg")},
        {QStringLiteral("list.bullet.rectangle.portrait"), QStringLiteral("list-portrait.svg")},
        {QStringLiteral("repeat"), QStringLiteral("repeat.svg")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("rectangle-on-rectangle.svg")},
    };
    return table;
}

} // namespace

QString SymbolIcons::resourcePath(const QString &symbolName)
{
    const QString file = symbolTable().value(symbolName);
    return file.isEmpty() ? QString() : QStringLiteral(":/icons/") + file;
}

QStringList SymbolIcons::symbolNames()
{
    QStringList names = symbolTable().keys();
    names.sort();
    return names;
}

QImage SymbolIcons::image(const QString &symbolName, const QSize &pixelSize, const QColor &color)
{
    const QString path = resourcePath(symbolName);
    if (path.isEmpty() || pixelSize.isEmpty())
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);

    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    // The icons draw in one ink: whatever is opaque takes the colour, keeping its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

bool SymbolIcons::paint(QPainter &painter, const QString &symbolName, const QRectF &rect, const QColor &color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixelSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    QImage drawn = image(symbolName, pixelSize, color);
    if (drawn.isNull())
        return false;
    drawn.setDevicePixelRatio(ratio);
    painter.drawImage(rect, drawn);
    return true;
}
