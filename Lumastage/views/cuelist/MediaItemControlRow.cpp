/*
 * Draws one cue media item as a line and lets the operator play or stop it from a round button at
 * the line's right end. The row keeps the item, whether its parent is active and whether it is
 * playing. setItem, setParentActive and the two press methods each change that state and then call
 * refresh, which shows the button only for an active parent and gives it the play or stop face.
 * Painting goes through paintLine, which takes everything it draws as arguments instead of reading
 * the row.
 */
#include "MediaItemControlRow.h"

#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/ShownLine.h"
#include "views/style/SymbolIcons.h"

#include <QHash>
#include <QPainter>
#include <QToolButton>

namespace {
// A plain button: its face is its icon alone, no frame or bevel under the pointer.
class FaceButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect box(QPoint(0, 0), iconSize());
        // Centres the icon's box in the button. A 22 icon in the 22 button gets an offset of zero.
        icon().paint(&p, QRect(box.translated(rect().center() - box.center())), Qt::AlignCenter);
    }
};

// Keeps one pixmap per name, size and colour, and returns a reference into that cache. The image
// is drawn at twice size + 2 with a pixel ratio of 2, so size 9 gives 22 pixels that lay out as
// 11.
const QPixmap &symbol(const QString &name, int size, const QColor &color)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(size).arg(color.rgba64().toArgb32(), 0, 16);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QImage image = SymbolIcons::image(name, QSize((size + 2) * 2, (size + 2) * 2), color);
        image.setDevicePixelRatio(2);
        it = cache.insert(key, QPixmap::fromImage(image));
    }
    return *it;
}

QIcon playStopFace(bool playing)
{
    // Index 1 holds the stop face for a playing item and index 0 the play face. Each is built on
    // its first use and reused after that.
    static QIcon faces[2];
    QIcon &face = faces[playing ? 1 : 0];
    if (!face.isNull())
        return face;
    // Drawn at 44, twice the button's 22, and scaled down into the icon size.
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(playing ? namedColor(NamedColor::red, 0.7) : namedColor(NamedColor::green, 0.6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, 44, 44));
    SymbolIcons::paint(p, playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"),
                       QRectF(13, 13, 18, 18), Qt::white);
    p.end();
    face = QIcon(QPixmap::fromImage(image));
    return face;
}

const int buttonSize = 22;
} // namespace

MediaItemControlRow::MediaItemControlRow(QWidget *parent) : QWidget(parent)
{
    m_button = new FaceButton(this);
    m_button->setFixedSize(buttonSize, buttonSize);
    m_button->setIconSize(QSize(buttonSize, buttonSize));
    // One button does both jobs, and the row's playing state picks which press runs.
    connect(m_button, &QToolButton::clicked, this, [this] { m_isPlaying ? pressStop() : pressPlay(); });
    refresh();
}

void MediaItemControlRow::setItem(const MediaItem &item)
{
    m_item = item;
    refresh();
}

void MediaItemControlRow::setParentActive(bool active)
{
    // Going inactive also clears playing, so an active parent again shows play, not a stale stop.
    if (m_isParentActive == active)
        return;
    m_isParentActive = active;
    if (!active)
        m_isPlaying = false;
    refresh();
}

void MediaItemControlRow::pressPlay()
{
    // A line that says "playing" while nothing went out misleads the operator on air.
    const bool sent = onPlay ? onPlay() : false;
    // With no onPlay, or one that returns false, the row stays not playing and the face stays
    // play.
    if (sent)
        m_isPlaying = true;
    refresh();
}

void MediaItemControlRow::pressStop()
{
    if (onStop)
        onStop();
    // Stop is shown at once, whether or not an onStop is set.
    m_isPlaying = false;
    refresh();
}

void MediaItemControlRow::refresh()
{
    m_button->setVisible(m_isParentActive);
    m_button->setIcon(playStopFace(m_isPlaying));
    update();
}

void MediaItemControlRow::resizeEvent(QResizeEvent *)
{
    // The button stands at the right end, inside the line's margin of 10.
    m_button->move(width() - 10 - buttonSize, (height() - buttonSize) / 2);
}

void MediaItemControlRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLine(p, rect(), m_item, m_isParentActive, m_isPlaying);
}

// Lays the line out from both ends: the mark and the name go from the left, and channel-layer and
// the server symbol go from the right. Between them the media name takes what is left. In a
// 300-wide active row, x starts at 10 + 11 + 8 = 29 and right at 290 − 30 = 260.
void MediaItemControlRow::paintLine(QPainter &p, const QRect &rect, const MediaItem &item, bool parentActive,
                                    bool playing)
{
    static const QFont nameFont = appFont(11, QFont::Medium, FontDesign::rounded);
    static const QFont monoFont = appFont(11, QFont::Normal, FontDesign::monospaced);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (playing) {
        p.setPen(Qt::NoPen);
        p.setBrush(namedColor(NamedColor::white, 0.04));
        p.drawRoundedRect(QRectF(rect), 2, 2);
    }
    // Margins of 10 left and right, 8 between the parts.
    const QRect inside = rect.adjusted(10, 0, -10, 0);
    int x = inside.left();
    const int cy = inside.center().y();
    const QPixmap &mark =
        symbol(QStringLiteral("rectangle.bottomhalf.inset.filled"), 9, namedColor(NamedColor::purple, 0.6));
    p.drawPixmap(QPointF(x, cy - mark.deviceIndependentSize().height() / 2), mark);
    x += int(mark.deviceIndependentSize().width()) + 8;
    int right = inside.right() + 1;
    if (parentActive)
        right -= buttonSize + 8;
    const QString channelLayer = QStringLiteral("%1-%2").arg(item.channel).arg(item.layer);
    const QFontMetrics mono(monoFont);
    const int channelWidth = mono.horizontalAdvance(channelLayer);
    p.setFont(monoFont);
    p.setPen(namedColor(NamedColor::white, 0.25));
    p.drawText(QRect(right - channelWidth, inside.top(), channelWidth, inside.height()),
               Qt::AlignVCenter | Qt::AlignLeft, channelLayer);
    right -= channelWidth + 8;
    const QPixmap &server = symbol(QStringLiteral("server.rack"), 9, namedColor(NamedColor::blue, 0.6));
    right -= int(server.deviceIndependentSize().width());
    p.drawPixmap(QPointF(right, cy - server.deviceIndependentSize().height() / 2), server);
    right -= 8;
    const QFontMetrics names(nameFont);
    const QString name = shownLine(item.name);
    // The name is never wider than the space left, and never below 0 when the right-hand parts
    // already reach past x.
    const int nameWidth = std::min(names.horizontalAdvance(name), std::max(0, right - x));
    p.setFont(nameFont);
    p.setPen(namedColor(NamedColor::white, parentActive ? 0.8 : 0.4));
    p.drawText(QRect(x, inside.top(), nameWidth, inside.height()), Qt::AlignVCenter | Qt::AlignLeft,
               names.elidedText(name, Qt::ElideRight, nameWidth));
    x += nameWidth + 8;
    // The media name is drawn only if some width remains after the name and its gap.
    if (x < right) {
        p.setFont(monoFont);
        p.setPen(namedColor(NamedColor::white, 0.25));
        p.drawText(QRect(x, inside.top(), right - x, inside.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   elidedLine(mono, item.mediaName, right - x));
    }
    p.restore();
}
