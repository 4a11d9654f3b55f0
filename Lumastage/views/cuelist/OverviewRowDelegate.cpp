/*
 * Works out the size and layout of each row in the overview's cue list and paints it: the group
 * header, the cue's line with its number, title and progress bar, and the media-item block that
 * opens under it. The view reads rowHeight to place rows and geometry to hit-test them and set its
 * child widgets, then calls paintRow for each row on screen. paintRow calls geometry again and
 * draws the parts in order: header, item block, line. The line in turn draws the timing, title,
 * bar and buttons. Fonts are set once in the constructor. Function-level statics cache heights,
 * symbol pixmaps, button faces and the live dot for the life of the program, so any font change
 * after the first measurement never shows in the heights.
 */
#include "OverviewRowDelegate.h"

#include "MediaItemControlRow.h"
#include "OverviewListModel.h"
#include "model/AppLanguage.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {
// Scales the alpha the colour already has rather than replacing it. A colour at alpha 0.5 with
// opacity 0.6 ends at 0.3, and opacity 1 leaves it unchanged. Almost every colour of a dimmed row
// passes through here with the row's resting opacity.
QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Symbol names for SymbolIcons, one per cue type. A value outside the four listed falls out of the
// switch to a default-constructed name.
QString typeSymbol(CueType type)
{
    switch (type) {
    case CueType::instart:
        return QStringLiteral("film");
    case CueType::talk:
        return QStringLiteral("mic.fill");
    case CueType::countdown:
        return QStringLiteral("timer");
    case CueType::playlist:
        return QStringLiteral("film.stack");
    }
    return {};
}

// The same type colours tint the type symbol in the number column. A value outside the four types
// falls back to white.
QColor typeColor(CueType type)
{
    switch (type) {
    case CueType::instart:
        return namedColor(NamedColor::cyan);
    case CueType::talk:
        return namedColor(NamedColor::green);
    case CueType::countdown:
        return namedColor(NamedColor::orange);
    case CueType::playlist:
        return namedColor(NamedColor::indigo);
    }
    return namedColor(NamedColor::white);
}

// Drawn at twice the size so the symbol stays sharp on a high-density screen; each made once.
const QPixmap &symbolPixmap(const QString &symbol, int size, const QColor &color)
{
    // Keyed by symbol, size and colour, and never emptied, so it grows with each distinct
    // combination a show paints.
    static QHash<QString, QPixmap> cache;
    // The colour enters the key as 32-bit ARGB hex, so colours that differ only below 8-bit
    // precision share one entry.
    const QString key =
        QStringLiteral("%1|%2|%3").arg(symbol).arg(size).arg(color.rgba64().toArgb32(), 0, 16);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The image is rendered at twice the requested size and given a device pixel ratio of 2,
        // so its device-independent size equals size. For size 10 the image is 20 by 20 and is
        // placed as 10 by 10.
        QImage image = SymbolIcons::image(symbol, QSize(size * 2, size * 2), color);
        image.setDevicePixelRatio(2);
        it = cache.insert(key, QPixmap::fromImage(image));
    }
    return *it;
}

// The image is circle * 2 pixels square and has no device pixel ratio set; QIcon::paint scales it
// into the button rectangle. The live stop face is a 64-pixel image shown in a 32 box.
QIcon circleIcon(const QString &symbol, int circle, int symbolSize, const QColor &fill, const QColor &ink,
                 double opacity = 1.0)
{
    // A few faces serve every row of the show: each is drawn once.
    static QHash<QString, QIcon> cache;
    // Opacity is part of the key, so each distinct resting opacity of a done row gets its own
    // face.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(symbol)
                            .arg(circle)
                            .arg(symbolSize)
                            .arg(fill.rgba64().toArgb32(), 0, 16)
                            .arg(ink.rgba64().toArgb32(), 0, 16)
                            .arg(opacity);
    // A hit returns the cached icon; the drawing below runs only on a miss.
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QImage image(circle * 2, circle * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, circle * 2, circle * 2));
    // The symbol box is centred in the image at double scale: for circle 26 and symbol 10, the
    // image is 52 wide and the symbol fills 20 by 20 at (16, 16).
    const double s = symbolSize * 2;
    SymbolIcons::paint(p, symbol, QRectF(circle - s / 2, circle - s / 2, s, s), ink);
    p.end();
    // Of the three faces startStopIcon asks for, only the done row's restart face passes an
    // opacity below 1.
    if (opacity < 1.0) {
        // The face fades as one piece: the symbol keeps covering the circle under it.
        QImage fadedImage(image.size(), QImage::Format_ARGB32_Premultiplied);
        fadedImage.fill(Qt::transparent);
        QPainter f(&fadedImage);
        f.setOpacity(opacity);
        f.drawImage(0, 0, image);
        f.end();
        image = fadedImage;
    }
    const QIcon icon(QPixmap::fromImage(image));
    cache.insert(key, icon);
    return icon;
}

// The running cue's mark: a red dot with a soft red glow around it.
const QPixmap &liveDot()
{
    // Built on first call and reused; the null check is what tells a first call apart.
    static QPixmap made;
    if (!made.isNull())
        return made;
    // 32 pixels at device pixel ratio 2, so it stands 16 by 16 in the row, like the 10-wide mark
    // box it is centred in but overflowing it.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Inside 0.4 of the radius the gradient keeps its first stop's colour; the solid dot of radius
    // 8 pixels covers that core. Outside it, the glow fades to clear at the edge.
    QRadialGradient glow(QPointF(16, 16), 16);
    glow.setColorAt(0.4, namedColor(NamedColor::red, 0.6));
    glow.setColorAt(1, namedColor(NamedColor::clear));
    p.setBrush(glow);
    p.drawEllipse(QRectF(0, 0, 32, 32));
    p.setBrush(namedColor(NamedColor::red));
    p.drawEllipse(QRectF(8, 8, 16, 16));
    p.end();
    image.setDevicePixelRatio(2);
    made = QPixmap::fromImage(image);
    return made;
}

void drawPixmapCentred(QPainter &p, const QRect &box, const QPixmap &pixmap)
{
    // Uses the device-independent size so the double-density pixmaps centre by their shown size.
    // QRect::center rounds down on even widths, and the +1 makes up for it: a box at x 0 of width
    // 10 has centre 4, so an 8-wide pixmap starts at 4 + 1 - 4 = 1 and leaves 1 on each side.
    const QSizeF size = pixmap.deviceIndependentSize();
    p.drawPixmap(QPointF(box.center().x() + 1 - size.width() / 2, box.center().y() + 1 - size.height() / 2),
                 pixmap);
}

// The line stands 4 inside its place when live, its border included.
int lineInset(const OverviewCueRow &row)
{
    // The live line's inset also feeds the padding in lineHeight and geometry, so the box drawn in
    // paintLine and the content inside it shrink together.
    return row.isActive() ? 4 : 0;
}

int buttonSize(const OverviewCueRow &row)
{
    // These sizes match the circle radius passed to circleIcon in startStopIcon, so each face
    // fills its button rectangle.
    return row.isActive() ? 32 : 26;
}

int barHeight(const OverviewCueRow &row)
{
    // These heights also enter lineHeight's content height, so the measured line always has room
    // for its bar.
    return row.isActive() ? 8 : 4;
}

// bracketWidth is taken from the left of rows in a group. buttonsWidth is held clear at the right
// of the title column. titleSpacing separates the title line from the bar.
const int bracketWidth = 12;
const int buttonsWidth = 70;
const int titleSpacing = 3;
} // namespace

// The height functions below measure these fonts once and cache the result in statics, so the
// fonts must be final before the first row is measured.
OverviewRowDelegate::OverviewRowDelegate(QObject *parent) : QAbstractItemDelegate(parent)
{
    m_fonts.numberActive = appFont(20, QFont::Black, FontDesign::monospaced);
    m_fonts.number = appFont(12, QFont::Bold, FontDesign::monospaced);
    m_fonts.titleActive = appFont(17, QFont::Bold, FontDesign::rounded);
    m_fonts.title = appFont(12, QFont::DemiBold, FontDesign::rounded);
    m_fonts.summaryActive = appFont(12, QFont::Normal, FontDesign::monospaced);
    m_fonts.summary = appFont(11, QFont::Normal, FontDesign::monospaced);
    m_fonts.clip = appFont(11, QFont::DemiBold, FontDesign::rounded);
    m_fonts.planned = appFont(10, QFont::Medium, FontDesign::monospaced);
    m_fonts.timingActive = appFont(16, QFont::Bold, FontDesign::monospaced);
    m_fonts.timing = appFont(11, QFont::Normal, FontDesign::monospaced);
    m_fonts.header = appFont(11, QFont::Medium, FontDesign::rounded);
    m_fonts.hint = appFont(9);
    m_fonts.unsent = appFont(11, QFont::DemiBold);
}

QString OverviewRowDelegate::groupHeaderText(const QString &groupName, int memberCount)
{
    // An empty group name shows a fixed fallback label instead of nothing. The count comes from a
    // localized template filled with the member count.
    const QString name = groupName.isEmpty() ? QStringLiteral("Groep") : groupName;
    const QString count =
        formatLocalized(AppLanguage::shared().localized(QStringLiteral("cue.group_header")), {memberCount});
    return name + QStringLiteral(" \u2014 ") + count;
}

int OverviewRowDelegate::itemLineHeight()
{
    // Measured once for the whole program. For a font height of 14 the line is max(14, 22) + 10 =
    // 32; only fonts taller than 22 make lines taller than 32.
    static const int height =
        std::max(QFontMetrics(appFont(11, QFont::Medium, FontDesign::rounded)).height(),
                 QFontMetrics(appFont(11, QFont::Normal, FontDesign::monospaced)).height());
    // 5 above and below; the play button of 22 sets the height on every line alike.
    return std::max(height, 22) + 10;
}

int OverviewRowDelegate::headerHeight() const
{
    // A single static shared by every delegate, measured from the fonts of whichever instance
    // calls first. A header font 13 high gives 21.
    static const int height = std::max(QFontMetrics(m_fonts.header).height(), 11) + 8;
    return height;
}

int OverviewRowDelegate::lineHeight(const OverviewCueRow &row) const
{
    const bool active = row.isActive();
    // Cached per look: the fonts never change.
    static int heights[2] = {0, 0};
    int &content = heights[active ? 1 : 0];
    if (content == 0) {
        const int textLine =
            std::max({QFontMetrics(active ? m_fonts.titleActive : m_fonts.title).height(),
                      QFontMetrics(active ? m_fonts.timingActive : m_fonts.timing).height(),
                      QFontMetrics(m_fonts.planned).height(),
                      QFontMetrics(active ? m_fonts.summaryActive : m_fonts.summary).height()});
        // Content height is the largest of three things: the tallest text line plus spacing and
        // bar, the button, and the number font. The padding added below is 20 on each side for a
        // live row (16 plus the inset of 4), 3 for a done row and 6 for any other, so a done row
        // stands 6 pixels shorter than a waiting one.
        content = std::max({textLine + titleSpacing + (active ? 8 : 4), active ? 32 : 26,
                            QFontMetrics(active ? m_fonts.numberActive : m_fonts.number).height()});
    }
    const int inset = lineInset(row);
    const int v = (active ? 16 : (row.state() == CueState::done ? 3 : 6)) + inset;
    return content + 2 * v;
}

// The view calls this with its own open fraction, so a block in motion changes the row height
// frame by frame.
int OverviewRowDelegate::rowHeight(const OverviewCueRow &row, double itemsOpen) const
{
    int height = lineHeight(row);
    if (row.isGroupStart)
        height += headerHeight();
    const qsizetype n = row.cue().mediaItems.size();
    if (n > 0 && itemsOpen > 0) {
        // The block is n lines, n - 1 single-pixel gaps and a bottom margin of 6, scaled by the
        // clamped open fraction. Three items of 32 give 96 + 2 + 6 = 104, and half open gives 52.
        const int block = int(n) * itemLineHeight() + int(n - 1) + 6;
        height += int(std::lround(block * std::clamp(itemsOpen, 0.0, 1.0)));
    }
    return height;
}

OverviewRowGeometry OverviewRowDelegate::geometry(const OverviewCueRow &row, const QRect &rect,
                                                  double itemsOpen) const
{
    // Splits the row top to bottom into header, line and item block, with the bracket to the left
    // of all three for a grouped row.
    OverviewRowGeometry g;
    g.row = rect;
    int x = rect.left();
    if (row.inGroup) {
        g.bracket = QRect(x, rect.top(), bracketWidth, rect.height());
        x += bracketWidth;
    }
    int y = rect.top();
    const int width = rect.right() + 1 - x;
    if (row.isGroupStart) {
        g.header = QRect(x, y, width, headerHeight());
        y += g.header.height();
    }
    const int lineH = lineHeight(row);
    g.line = QRect(x, y, width, lineH);
    y += lineH;
    // The item block takes whatever height the given rectangle leaves below the line. It is zero
    // or less when the view passes a row height without items, and paintRow skips it then.
    g.items = QRect(x, y, width, rect.bottom() + 1 - y);
    // Item lines are laid out at full size even while the block is half open. paintRow's clip on
    // g.items hides the lines below the open part.
    if (itemsOpen > 0) {
        // Margins 70 left, 12 right, 6 below; 1 between lines. The block opens from the top.
        int ly = y;
        for (qsizetype i = 0; i < row.cue().mediaItems.size(); ++i) {
            g.itemLines.append(QRect(x + 70, ly, width - 70 - 12, itemLineHeight()));
            ly += itemLineHeight() + 1;
        }
    }

    const bool active = row.isActive();
    const int inset = lineInset(row);
    const int h = (active ? 16 : 12) + inset;
    // Uses the same vertical padding as lineHeight, so inside is exactly the measured content
    // height.
    const int v = (active ? 16 : (row.state() == CueState::done ? 3 : 6)) + inset;
    const QRect inside = g.line.adjusted(h, v, -h, -v);
    const int numberWidth = active ? 100 : 80;
    g.numberColumn = QRect(inside.left(), inside.top(), numberWidth, inside.height());
    // The title column runs from the number column to 70 before the inside's right edge. The max
    // keeps its width at zero on a row too narrow for both.
    const int buttonsLeft = inside.right() + 1 - buttonsWidth;
    g.titleColumn = QRect(g.numberColumn.right() + 1, inside.top(),
                          std::max(0, buttonsLeft - g.numberColumn.right() - 1), inside.height());
    const int bar = barHeight(row);
    const int textLine = g.titleColumn.height() - bar - titleSpacing;
    // The title column stands in the middle of the line's height, its bar under the texts.
    const int columnHeight = std::max({QFontMetrics(active ? m_fonts.titleActive : m_fonts.title).height(),
                                       QFontMetrics(active ? m_fonts.timingActive : m_fonts.timing).height(),
                                       QFontMetrics(m_fonts.planned).height()});
    const int top = inside.top() + std::max(0, (textLine - columnHeight) / 2);
    g.titleLine = QRect(g.titleColumn.left(), top, g.titleColumn.width(), columnHeight);
    g.bar = QRect(g.titleColumn.left(), g.titleLine.bottom() + 1 + titleSpacing, g.titleColumn.width(), bar);
    const int button = buttonSize(row);
    // Buttons column: the start/stop button, 6 apart the expand button of 20, both on the right.
    const bool expandable = !row.cue().mediaItems.isEmpty();
    // The start/stop button sits flush right, moved 26 further left when an expand button is
    // needed. With the inside ending at 500, a resting row with items puts its 26-wide button at
    // 500 - 26 - 26 = 448, centred on the inside's height.
    int bx = inside.right() + 1 - (expandable ? 20 + 6 : 0) - button;
    g.button = QRect(bx, inside.center().y() + 1 - button / 2, button, button);
    if (expandable)
        g.expand = QRect(inside.right() + 1 - 20, inside.center().y() + 1 - 10, 20, 20);
    return g;
}

QRect OverviewRowDelegate::timingRect(const OverviewCueRow &row, const OverviewRowGeometry &g) const
{
    // The width never falls below that of a six-character time, so the text to its left keeps its
    // place as the timing text changes.
    const QFontMetrics metrics(row.isActive() ? m_fonts.timingActive : m_fonts.timing);
    const int width = std::max(metrics.horizontalAdvance(QStringLiteral("+00:00")),
                               metrics.horizontalAdvance(row.timingText()));
    return QRect(g.titleLine.right() + 1 - width, g.titleLine.top(), width, g.titleLine.height());
}

// Starts where paintHeader draws the name, after the margin, the link symbol and its gap, but runs
// to the right margin without keeping room for the hint.
QRect OverviewRowDelegate::groupNameRect(const OverviewRowGeometry &g) const
{
    // Margins 16; the link symbol of 11 and 6 before the name.
    return g.header.adjusted(16 + 11 + 6, 2, -16, -2);
}

QImage OverviewRowDelegate::typeSymbolImage(const OverviewCueRow &row)
{
    // Uses the same cached pixmap as the number column and returns it converted to an image.
    const int size = row.isActive() ? 14 : 10;
    return symbolPixmap(typeSymbol(row.cue().cueType), size,
                        faded(typeColor(row.cue().cueType), row.restingOpacity()))
        .toImage();
}

QIcon OverviewRowDelegate::startStopIcon(const OverviewCueRow &row)
{
    // Three faces: a red stop for the live cue, a dimmed restart for a done cue and a play face
    // for any other. The sizes agree with buttonSize.
    if (row.isActive())
        return circleIcon(QStringLiteral("stop.fill"), 32, 13, namedColor(NamedColor::red, 0.8), Qt::white);
    if (row.state() == CueState::done)
        return circleIcon(QStringLiteral("arrow.counterclockwise"), 26, 10,
                          namedColor(NamedColor::white, 0.04), namedColor(NamedColor::white, 0.3),
                          row.restingOpacity());
    return circleIcon(QStringLiteral("play.fill"), 26, 10, namedColor(NamedColor::white, 0.08),
                      namedColor(NamedColor::white, 0.5));
}

void OverviewRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Qt's entry point. A model other than OverviewListModel draws nothing, and with no lookFor
    // set the row is drawn in the default look.
    const auto *model = qobject_cast<const OverviewListModel *>(index.model());
    if (!model)
        return;
    paintRow(*painter, option.rect, model->row(index.row()), lookFor ? lookFor(index) : OverviewRowLook());
}

QSize OverviewRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const OverviewListModel *>(index.model());
    if (!model)
        return {};
    const OverviewCueRow &row = model->row(index.row());
    const OverviewRowLook look = lookFor ? lookFor(index) : OverviewRowLook();
    // The width comes from the option as given; only the height is computed, with the item block
    // open as far as lookFor says.
    return QSize(option.rect.width(), rowHeight(row, look.itemsOpen));
}

void OverviewRowDelegate::paintRow(QPainter &p, const QRect &rect, const OverviewCueRow &row,
                                   const OverviewRowLook &look) const
{
    // Counts every row painted through this delegate.
    ++m_paintedRows;
    // The matching restore at the end undoes the press scaling and opacity, so they never carry
    // into the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const OverviewRowGeometry g = geometry(row, rect, look.itemsOpen);
    // Behind the whole row, header and bracket included: the group tint, then the selection frame.
    const QRectF frame = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (row.inGroup) {
        p.setPen(Qt::NoPen);
        p.setBrush(namedColor(NamedColor::purple, 0.03));
        p.drawRoundedRect(frame, 4, 4);
        // The bracket shows as a 2-pixel stripe along its right edge.
        p.fillRect(QRect(g.bracket.right() - 1, g.bracket.top(), 2, g.bracket.height()),
                   namedColor(NamedColor::purple, 0.4));
    }
    if (look.selected) {
        p.setPen(QPen(namedColor(NamedColor::blue, 0.5), 1));
        p.setBrush(namedColor(NamedColor::blue, 0.18));
        p.drawRoundedRect(frame, 4, 4);
    }
    if (row.isGroupStart)
        paintHeader(p, g, row, look.renaming);
    if (g.items.height() > 0) {
        p.save();
        p.setClipRect(g.items);
        p.fillRect(g.items, namedColor(NamedColor::white, 0.015));
        // When the view has real item widgets standing over the block, only the background is
        // painted, so the lines are not drawn twice.
        if (!look.itemWidgets)
            for (qsizetype i = 0; i < g.itemLines.size() && i < row.cue().mediaItems.size(); ++i)
                MediaItemControlRow::paintLine(p, g.itemLines[i], row.cue().mediaItems[i], row.isActive(),
                                               false);
        p.restore();
    }
    // The press effect: the line fades a little and shrinks about its centre.
    if (look.press > 0) {
        const QPointF centre = QRectF(g.line).center();
        p.translate(centre);
        const double scale = 1.0 - 0.02 * look.press;
        p.scale(scale, scale);
        p.translate(-centre);
        p.setOpacity(1.0 - 0.15 * look.press);
    }
    paintLine(p, g, row, look);
    p.restore();
}

void OverviewRowDelegate::paintHeader(QPainter &p, const OverviewRowGeometry &g, const OverviewCueRow &row,
                                      bool renaming) const
{
    // The link symbol takes 11 at the left; the name starts 6 after it.
    const QRect inside = g.header.adjusted(16, 4, -16, -4);
    drawPixmapCentred(p, QRect(inside.left(), inside.top(), 11, inside.height()),
                      symbolPixmap(QStringLiteral("link"), 11, namedColor(NamedColor::purple, 0.7)));
    // While the group is being renamed, only the symbol is drawn, and the rename editor takes the
    // name's place.
    if (renaming)
        return;
    const QString hint = AppLanguage::shared().localized(QStringLiteral("cue.group_rename_hint"));
    const QFontMetrics hintMetrics(m_fonts.hint);
    const int hintWidth = hintMetrics.horizontalAdvance(hint);
    p.setFont(m_fonts.hint);
    p.setPen(namedColor(NamedColor::purple, 0.3));
    p.drawText(QRect(inside.right() + 1 - hintWidth, inside.top(), hintWidth, inside.height()),
               Qt::AlignVCenter | Qt::AlignLeft, hint);
    // The name gets what is left after the symbol, its gap, the hint and a gap of 6, never less
    // than zero, and is cut short with an ellipsis to fit.
    const QRect name(inside.left() + 11 + 6, inside.top(),
                     std::max(0, inside.width() - 11 - 6 - hintWidth - 6), inside.height());
    const QFontMetrics metrics(m_fonts.header);
    p.setFont(m_fonts.header);
    p.setPen(namedColor(NamedColor::purple, 0.6));
    p.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
               elidedLine(metrics, groupHeaderText(row.cue().groupName, row.memberCount), name.width()));
}

void OverviewRowDelegate::paintLine(QPainter &p, const OverviewRowGeometry &g, const OverviewCueRow &row,
                                    const OverviewRowLook &look) const
{
    const bool active = row.isActive();
    // The resting opacity dims nearly every colour below. The unsent text is drawn at full
    // strength.
    const double dim = row.restingOpacity();
    const Cue &cue = row.cue();

    // Background and border.
    QColor background = namedColor(NamedColor::clear);
    QColor border = namedColor(NamedColor::clear);
    // A live row is always red-tinted. Otherwise hover beats the standby tint, and only hover
    // brings a border.
    if (active) {
        background = namedColor(NamedColor::red, 0.08);
        border = namedColor(NamedColor::red, 0.5);
    } else {
        background = look.hovered                       ? namedColor(NamedColor::white, 0.04)
                     : row.state() == CueState::standby ? namedColor(NamedColor::yellow, 0.03)
                                                        : namedColor(NamedColor::clear);
        if (look.hovered)
            border = namedColor(NamedColor::white, 0.15);
    }
    background = faded(background, dim);
    border = faded(border, dim);
    const double inset = lineInset(row);
    const double borderWidth = active ? 2 : 1;
    const QRectF box = QRectF(g.line).adjusted(inset, inset, -inset, -inset);
    const double fillRadius = active ? 8 : 2;
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(box, fillRadius, fillRadius);
    // A clear border, faded or not, keeps alpha zero and is not drawn. Moving the rectangle in by
    // half the pen keeps the whole stroke inside the box.
    if (border.alpha()) {
        const double half = borderWidth / 2;
        const double radius = active ? 8 : 4;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border, borderWidth));
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius, radius);
    }

    // Number column: status mark, number, type symbol, auto-advance mark.
    const QRect column = g.numberColumn;
    const int spacing = active ? 6 : 4;
    int x = column.left();
    const QRect mark(x, column.top(), 10, column.height());
    drawPixmapCentred(
        p, mark,
        active ? liveDot()
               : symbolPixmap(QStringLiteral("line.3.horizontal"), 8,
                              faded(namedColor(NamedColor::white, look.hovered ? 0.4 : 0.1), dim)));
    x += 10 + spacing;
    const int numberWidth = active ? 34 : 24;
    p.setFont(active ? m_fonts.numberActive : m_fonts.number);
    p.setPen(faded(namedColor(NamedColor::white, active ? 1.0 : 0.3), dim));
    // The text rectangle widens to the number's own width so a long number is drawn whole, but the
    // next column still starts after the fixed number width.
    p.drawText(QRect(x, column.top(),
                     std::max(numberWidth, QFontMetrics(p.font()).horizontalAdvance(row.numberText())),
                     column.height()),
               Qt::AlignVCenter | Qt::AlignLeft, row.numberText());
    x += numberWidth + spacing;
    const int typeWidth = active ? 20 : 16;
    drawPixmapCentred(
        p, QRect(x, column.top(), typeWidth, column.height()),
        symbolPixmap(typeSymbol(cue.cueType), active ? 14 : 10, faded(typeColor(cue.cueType), dim)));
    x += typeWidth + spacing;
    // This mark is drawn only for an auto-advancing cue, in a box as wide as its pixmap.
    if (cue.autoAdvance) {
        const QPixmap &forward = symbolPixmap(QStringLiteral("forward.fill"), active ? 9 : 7,
                                              faded(namedColor(NamedColor::orange, 0.7), dim));
        drawPixmapCentred(
            p, QRect(x, column.top(), int(forward.deviceIndependentSize().width()), column.height()),
            forward);
    }

    // Title line: title, media summary, clip, notes mark; planned start and timing on the right.
    const QRect line = g.titleLine;
    const QRect timing = timingRect(row, g);
    p.setFont(active ? m_fonts.timingActive : m_fonts.timing);
    p.setPen(faded(row.timingColor(), dim));
    p.drawText(timing, Qt::AlignVCenter | Qt::AlignRight, row.timingText());
    int right = timing.left();
    if (row.plannedTime()) {
        const QString planned = row.plannedText();
        const QFontMetrics metrics(m_fonts.planned);
        const int width = metrics.horizontalAdvance(planned) + 4;
        // The width carries a 4-pixel gap on the right that the text rectangle leaves out.
        right -= width;
        p.setFont(m_fonts.planned);
        p.setPen(faded(namedColor(NamedColor::cyan, 0.6), dim));
        p.drawText(QRect(right, line.top(), width - 4, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   planned);
    }
    if (!row.unsentText().isEmpty()) {
        const QFontMetrics metrics(m_fonts.unsent);
        const int width = metrics.horizontalAdvance(row.unsentText()) + 6;
        right -= width;
        p.setFont(m_fonts.unsent);
        p.setPen(namedColor(NamedColor::orange));
        p.drawText(QRect(right, line.top(), width - 6, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   row.unsentText());
    }
    right -= 6;
    // What follows the title, measured first so that a long title gives way to it.
    const qsizetype n = cue.mediaItems.size();
    const QString summary = row.summaryText();
    const QString clip = row.clipText();
    const QFont &summaryFont = active ? m_fonts.summaryActive : m_fonts.summary;
    const QColor tint = faded(cue.cueType == CueType::playlist ? namedColor(NamedColor::indigo, 0.7)
                                                               : namedColor(NamedColor::purple, 0.7),
                              dim);
    const QPixmap *summaryIcon =
        n > 0 ? &symbolPixmap(cue.cueType == CueType::playlist ? QStringLiteral("film.stack")
                                                               : QStringLiteral("square.stack.3d.up.fill"),
                              active ? 10 : 8, tint)
              : nullptr;
    const QPixmap *notes =
        cue.notes.isEmpty()
            ? nullptr
            : &symbolPixmap(QStringLiteral("note.text"), 8, faded(namedColor(NamedColor::white, 0.25), dim));
    // after totals what follows the title: gap, icon, gap and summary text, then the clip text,
    // then the notes mark. The title is measured against the room left once this is set aside.
    int after = 0;
    if (summaryIcon)
        after += 6 + int(summaryIcon->deviceIndependentSize().width()) + 2 +
                 QFontMetrics(summaryFont).horizontalAdvance(summary);
    if (!clip.isEmpty())
        after += 2 + QFontMetrics(m_fonts.clip).horizontalAdvance(clip);
    if (notes)
        after += 6 + int(notes->deviceIndependentSize().width());
    const QFont &titleFont = active ? m_fonts.titleActive : m_fonts.title;
    const QFontMetrics titleMetrics(titleFont);
    const QString title = shownLine(cue.title);
    // A little room over the measured width: glyph edges and rounding must not cut a title that fits.
    const int natural = titleMetrics.horizontalAdvance(title) + 2;
    // The title gets its natural width, capped by the room less the trailing items, but never
    // below 40. With right at 346, the line starting at 120 and 90 of trailing items, a 200-wide
    // title gets 136 and is elided; a 100-wide one keeps 100 and is drawn whole.
    const int titleWidth = std::max(std::min(natural, right - line.left() - after), 40);
    p.setFont(titleFont);
    const QColor titleColor = row.state() == CueState::standby ? namedColor(NamedColor::yellow)
                              : row.state() == CueState::live  ? namedColor(NamedColor::white)
                                                               : namedColor(NamedColor::white, 0.7);
    p.setPen(faded(titleColor, dim));
    p.drawText(QRect(line.left(), line.top(), titleWidth, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
               titleWidth >= natural ? title : titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
    x = line.left() + titleWidth;
    p.save();
    // Trailing items are clipped where the right-side texts begin, which matters when the 40-pixel
    // floor pushes them past the room they had.
    p.setClipRect(QRect(x, line.top(), std::max(0, right - x), line.height()));
    if (summaryIcon) {
        x += 6;
        drawPixmapCentred(
            p, QRect(x, line.top(), int(summaryIcon->deviceIndependentSize().width()), line.height()),
            *summaryIcon);
        x += int(summaryIcon->deviceIndependentSize().width()) + 2;
        p.setFont(summaryFont);
        p.setPen(tint);
        const int width = QFontMetrics(summaryFont).horizontalAdvance(summary);
        p.drawText(QRect(x, line.top(), width, line.height()), Qt::AlignVCenter | Qt::AlignLeft, summary);
        x += width;
    }
    if (!clip.isEmpty()) {
        x += 2;
        p.setFont(m_fonts.clip);
        p.setPen(namedColor(NamedColor::indigo));
        const int width = QFontMetrics(m_fonts.clip).horizontalAdvance(clip);
        p.drawText(QRect(x, line.top(), width, line.height()), Qt::AlignVCenter | Qt::AlignLeft, clip);
        x += width;
    }
    if (notes) {
        x += 6;
        drawPixmapCentred(p, QRect(x, line.top(), int(notes->deviceIndependentSize().width()), line.height()),
                          *notes);
    }
    p.restore();

    // The bar sits under the title line and gets the fill fraction the view animates, not the
    // cue's own progress.
    paintBar(p, g.bar, row, look.shownFraction);

    // Buttons.
    startStopIcon(row).paint(&p, g.button, Qt::AlignCenter);
    // The expand chevron shows only when the cue has media items, pointing up while its item lines
    // are shown.
    if (!g.expand.isNull()) {
        const QPixmap &chevron = symbolPixmap(row.mediaItemsVisible() ? QStringLiteral("chevron.up")
                                                                      : QStringLiteral("chevron.down"),
                                              9, faded(namedColor(NamedColor::white, 0.3), dim));
        drawPixmapCentred(p, g.expand, chevron);
    }
}

void OverviewRowDelegate::paintBar(QPainter &p, const QRect &bar, const OverviewCueRow &row,
                                   double shownFraction) const
{
    p.setPen(Qt::NoPen);
    const double w = bar.width();
    const double dim = row.restingOpacity();
    // Without segments the track is one rounded bar. Otherwise each segment is drawn with a
    // 1-pixel gap after it, and on a live row the current playlist segment is tinted.
    const QList<double> segments = row.segmentWidths(w);
    if (segments.isEmpty()) {
        p.setBrush(faded(namedColor(NamedColor::white, 0.04), dim));
        p.drawRoundedRect(QRectF(bar), 2, 2);
    } else {
        double x = bar.left();
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const bool current = row.isActive() && i == row.playlistIndex();
            p.setBrush(faded(
                current ? namedColor(NamedColor::indigo, 0.3) : namedColor(NamedColor::white, 0.04), dim));
            p.drawRoundedRect(QRectF(x, bar.top(), segments[i], bar.height()), 1, 1);
            x += segments[i] + 1;
        }
    }
    // The fill is the shown fraction of the bar's width, clamped to it: 0.37 of a 200-wide bar
    // fills 74. Only a live or done row with some fill gets it.
    const double fillWidth = std::clamp(shownFraction * w, 0.0, w);
    if (!(row.isActive() || row.state() == CueState::done) || fillWidth <= 0)
        return;
    // The gradient spans the fill, not the bar, so every fill width shows the full range from one
    // colour to the other.
    QLinearGradient gradient(bar.left(), 0, bar.left() + fillWidth, 0);
    const Cue &cue = row.cue();
    QColor from, to;
    // Done rows get a grey fill. A live row in overtime gets orange to red. Otherwise playlists
    // and the film type each have their own pair, and every other type shares green to mint.
    if (!row.isActive()) {
        from = namedColor(NamedColor::white, 0.15);
        to = namedColor(NamedColor::white, 0.1);
    } else if (row.isOvertime()) {
        from = namedColor(NamedColor::orange);
        to = namedColor(NamedColor::red);
    } else if (cue.cueType == CueType::playlist) {
        from = namedColor(NamedColor::indigo);
        to = namedColor(NamedColor::purple);
    } else if (cue.cueType == CueType::instart) {
        from = namedColor(NamedColor::cyan);
        to = namedColor(NamedColor::blue);
    } else {
        from = namedColor(NamedColor::green);
        to = namedColor(NamedColor::mint);
    }
    gradient.setColorAt(0, faded(from, dim));
    gradient.setColorAt(1, faded(to, dim));
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(bar.left(), bar.top(), fillWidth, bar.height()), 2, 2);
}
