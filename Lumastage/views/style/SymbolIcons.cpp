/*
 * Resolves symbol names to bundled SVG files through one fixed table and renders them as
 * single-colour images. paint derives a pixel size from the painter's device, image looks it up in
 * a process-wide cache keyed by name, size and colour, and render draws the SVG only on a miss.
 * Names the table lacks are recorded once in a shared set that missingSymbols hands out. Any
 * failure gives a null image, which callers take as nothing drawn.
 */
#include "SymbolIcons.h"

#include "model/Log.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>

namespace {

// Symbol name -> file in resources/icons. The filled symbols are derived files: the shape filled and its
// inner strokes cut out, since the free icon set is outline only.
const QHash<QString, QString> &symbolTable()
{
    // Built on first use and kept for the process's life; values are file names under the icons
    // resource prefix, and two keys may share a file, as both clock.badge.exclamationmark forms
    // do.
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
        // The show overview's rows, header, statistics and empty state.
        {QStringLiteral("film"), QStringLiteral("film.svg")},
        {QStringLiteral("film.stack"), QStringLiteral("gallery-vertical-end.svg")},
        {QStringLiteral("mic"), QStringLiteral("mic.svg")},
        {QStringLiteral("mic.fill"), QStringLiteral("mic-fill.svg")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("rotate-ccw.svg")},
        {QStringLiteral("chevron.up"), QStringLiteral("chevron-up.svg")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down.svg")},
        {QStringLiteral("plus"), QStringLiteral("plus.svg")},
        {QStringLiteral("tv.and.mediabox"), QStringLiteral("tv.svg")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x-fill.svg")},
        {QStringLiteral("list.number"), QStringLiteral("list-ordered.svg")},
        {QStringLiteral("link"), QStringLiteral("link.svg")},
        {QStringLiteral("rectangle.bottomhalf.inset.filled"), QStringLiteral("panel-bottom-fill.svg")},
        {QStringLiteral("server.rack"), QStringLiteral("server.svg")},
        {QStringLiteral("clock.badge.exclamationmark.fill"), QStringLiteral("clock-alert.svg")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("menu.svg")},
        {QStringLiteral("forward.fill"), QStringLiteral("fast-forward-fill.svg")},
        {QStringLiteral("note.text"), QStringLiteral("notepad-text.svg")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("layers-fill.svg")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard.svg")},
        {QStringLiteral("network"), QStringLiteral("network.svg")},
        {QStringLiteral("rectangle.connected.to.line.below"), QStringLiteral("router.svg")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-align-start.svg")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code-xml.svg")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("layout-list.svg")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("circle-play-fill.svg")},
        {QStringLiteral("display"), QStringLiteral("monitor.svg")},
        {QStringLiteral("lightbulb.fill"), QStringLiteral("lightbulb-fill.svg")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left.svg")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right.svg")},
        {QStringLiteral("checkmark"), QStringLiteral("check.svg")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("refresh-cw.svg")},
        // The device settings sheet and its Stream Deck card.
        {QStringLiteral("trash"), QStringLiteral("trash.svg")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("circle-plus-fill.svg")},
        {QStringLiteral("globe"), QStringLiteral("globe.svg")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw.svg")},
        {QStringLiteral("info.circle"), QStringLiteral("info.svg")},
        {QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral("radio.svg")},
        {QStringLiteral("video.fill"), QStringLiteral("video-fill.svg")},
        {QStringLiteral("gear"), QStringLiteral("settings.svg")},
        // The looping panel, the media browser and channel control.
        {QStringLiteral("folder"), QStringLiteral("folder.svg")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("images.svg")},
        {QStringLiteral("trash.circle.fill"), QStringLiteral("trash-circle-fill.svg")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search.svg")},
        {QStringLiteral("waveform"), QStringLiteral("audio-waveform.svg")},
        {QStringLiteral("text.below.photo"), QStringLiteral("captions.svg")},
        // The cue editor.
        {QStringLiteral("arrow.down.circle"), QStringLiteral("circle-arrow-down.svg")},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("file-down.svg")},
        {QStringLiteral("arrow.right.circle"), QStringLiteral("circle-arrow-right.svg")},
        {QStringLiteral("arrow.right.square"), QStringLiteral("square-arrow-right.svg")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("calendar-clock.svg")},
        {QStringLiteral("clock.badge.checkmark"), QStringLiteral("clock-check.svg")},
        {QStringLiteral("clock.badge.exclamationmark"), QStringLiteral("clock-alert.svg")},
        {QStringLiteral("pause.fill"), QStringLiteral("pause-fill.svg")},
        {QStringLiteral("play.rectangle"), QStringLiteral("square-play.svg")},
        {QStringLiteral("play.tv"), QStringLiteral("tv-minimal-play.svg")},
        {QStringLiteral("plus.circle"), QStringLiteral("circle-plus.svg")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("circle-help.svg")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("share.svg")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("layers.svg")},
        {QStringLiteral("tag"), QStringLiteral("tag.svg")},
        {QStringLiteral("text.badge.minus"), QStringLiteral("list-minus.svg")},
        {QStringLiteral("text.badge.plus"), QStringLiteral("list-plus.svg")},
        {QStringLiteral("text.cursor"), QStringLiteral("text-cursor-input.svg")},
    };
    return table;
}

// Every unknown name asked for since start: render fills it, missingSymbols reads it, and it only
// grows, one entry per distinct name.
QSet<QString> &missingNames()
{
    static QSet<QString> names;
    return names;
}

} // namespace

QString SymbolIcons::resourcePath(const QString &symbolName)
{
    // value() gives an empty string for an absent key, which becomes the empty path render treats
    // as unknown; "gear" gives ":/icons/settings.svg".
    const QString file = symbolTable().value(symbolName);
    return file.isEmpty() ? QString() : QStringLiteral(":/icons/") + file;
}

QSet<QString> SymbolIcons::missingSymbols()
{
    // Returned by value, so the caller's set does not change as later names are recorded.
    return missingNames();
}

QStringList SymbolIcons::symbolNames()
{
    // QHash keys come in no fixed order; sorting makes the list alphabetical and stable.
    QStringList names = symbolTable().keys();
    names.sort();
    return names;
}

QImage SymbolIcons::image(const QString &symbolName, const QSize &pixelSize, const QColor &color)
{
    // A long show draws the same few symbols in the same sizes and colours on every row: each is rendered
    // from its SVG once. The cache holds only what the views ask for, a bounded set.
    static QHash<QString, QImage> cache;
    // The key joins name, pixel size and the colour as 32-bit ARGB in hex: opaque (10, 132, 255)
    // at 32 by 32 gives "play.fill|32x32|ff0a84ff"; colours equal at 8 bits per channel share an
    // entry.
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(symbolName)
                            .arg(pixelSize.width())
                            .arg(pixelSize.height())
                            .arg(color.rgba64().toArgb32(), 0, 16);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // Null results are not cached, so an unknown name or empty size goes through render on every
    // call; the unknown-name log line still fires once.
    const QImage drawn = render(symbolName, pixelSize, color);
    if (!drawn.isNull())
        cache.insert(key, drawn);
    return drawn;
}

// The colour's own alpha carries through the fill, so a half-transparent colour gives a
// half-transparent symbol.
QImage SymbolIcons::render(const QString &symbolName, const QSize &pixelSize, const QColor &color)
{
    const QString path = resourcePath(symbolName);
    // An empty pixel size returns null without a log line, unlike an unknown name.
    if (path.isEmpty() || pixelSize.isEmpty()) {
        // A symbol missing from the table draws as nothing; say so once, so a blank button is traced.
        if (path.isEmpty() && !missingNames().contains(symbolName)) {
            // Recording the name before logging keeps each unknown name to one log line per run.
            missingNames().insert(symbolName);
            logLine(QStringLiteral("[Symbols] no icon for symbol \"%1\"").arg(symbolName));
        }
        return {};
    }
    QSvgRenderer renderer(path);
    // A table entry whose file is absent or not valid SVG ends here; as null is not cached, this
    // line is logged on every request for it.
    if (!renderer.isValid()) {
        logLine(QStringLiteral("[Symbols] icon %1 does not load").arg(path));
        return {};
    }
    // The drawing keeps the SVG's proportions inside a non-square target instead of stretching to
    // fill it.
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);

    // A new QImage's pixels are not initialised, so the fill to transparent is what leaves the
    // background empty.
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Antialiasing leaves partial alpha along the outline, which the colour fill below keeps.
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixelSize)));
    // The icons draw in one ink: whatever is opaque takes the colour, keeping its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn sets each pixel to the colour scaled by the alpha already there: an edge pixel at
    // 40% coverage becomes the colour at 40% of its alpha, and empty pixels stay empty.
    painter.fillRect(image.rect(), color);
    // Ends painting before the image is returned, so no painter is still active on it.
    painter.end();
    return image;
}

bool SymbolIcons::paint(QPainter &painter, const QString &symbolName, const QRectF &rect, const QColor &color)
{
    // A painter with no device is taken as density 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so the image covers the rect: 16.5 by 16.5 at ratio 2 gives 33 by 33 px, 20 by 20
    // at 1.5 gives 30 by 30.
    const QSize pixelSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    QImage drawn = image(symbolName, pixelSize, color);
    if (drawn.isNull())
        return false;
    drawn.setDevicePixelRatio(ratio);
    // drawImage scales the image into rect, absorbing the rounding above.
    painter.drawImage(rect, drawn);
    return true;
}
