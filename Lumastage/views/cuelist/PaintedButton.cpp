/*
 * Draws the button's face from its Look and sizes the widget to fit that face. sizeHint adds up
 * the symbol square, the spacing, the wider of the two text lines and the padding, then a
 * glowMargin on each side when the glow colour is visible. paintEvent insets the plate by the same
 * margin, so the halo is drawn exactly in the room the hint reserved. setLook swaps the look, then
 * either fixes the size or asks for a new layout, and repaints.
 */
#include "PaintedButton.h"

#include "views/style/SymbolIcons.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The glow is as wide as the plate's halo; the plate is inset by it so the halo stays inside the widget.
constexpr int glowMargin = 6;

} // namespace

PaintedButton::PaintedButton(const Look &look, QWidget *parent) : QAbstractButton(parent), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    if (!m_look.fixedSize.isEmpty())
        setFixedSize(m_look.fixedSize);
}

void PaintedButton::setLook(const Look &look)
{
    // Taken from the old look, so the layout is asked to redo its work only when the new look
    // really changes the hint.
    const QSize before = sizeHint();
    m_look = look;
    if (!m_look.fixedSize.isEmpty())
        setFixedSize(m_look.fixedSize);
    else if (sizeHint() != before)
        updateGeometry();
    update();
}

QSize PaintedButton::sizeHint() const
{
    if (!m_look.fixedSize.isEmpty())
        return m_look.fixedSize;
    const int halo = m_look.glow.alpha() > 0 ? glowMargin : 0;
    int textWidth = 0;
    int textHeight = 0;
    if (!text().isEmpty()) {
        const QFontMetrics title(m_look.titleFont);
        textWidth = title.horizontalAdvance(text());
        textHeight = title.height();
    }
    if (!m_look.subtitle.isEmpty()) {
        const QFontMetrics subtitle(m_look.subtitleFont);
        textWidth = std::max(textWidth, subtitle.horizontalAdvance(m_look.subtitle));
        // The 2 px gap between title and subtitle matches the gap paintEvent leaves between them.
        textHeight += 2 + subtitle.height();
    }
    const bool hasSymbol = !m_look.symbol.isEmpty();
    // For a 12 px symbol, 40 px of text, spacing 6, padding 8 all round and a visible glow, the
    // width is 12 + 40 + 6 + 16 = 74, and 12 px of halo makes it 86.
    int width = (hasSymbol ? m_look.symbolSize : 0) + textWidth;
    if (hasSymbol && textWidth > 0)
        width += m_look.spacing;
    int height = std::max(hasSymbol ? m_look.symbolSize : 0, textHeight);
    width += m_look.padding.left() + m_look.padding.right();
    height += m_look.padding.top() + m_look.padding.bottom();
    width = std::max(width, m_look.minimumWidth);
    return QSize(width + 2 * halo, height + 2 * halo);
}

void PaintedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The painter's opacity dims everything drawn after it: glow, plate, symbol and text alike.
    if (!isEnabled())
        p.setOpacity(0.4);
    else if (isDown())
        p.setOpacity(0.7);
    const int halo = m_look.glow.alpha() > 0 ? glowMargin : 0;
    const QRectF plate = QRectF(rect()).adjusted(halo, halo, -halo, -halo);
    if (halo > 0) {
        // A few widening outlines of falling opacity stand in for the soft shadow.
        p.setBrush(Qt::NoBrush);
        // With a halo of 6 the rings run from i = 6 down to 1. Opacity 0.35 × (1 − i/7) gives 0.05
        // for the outermost ring and 0.3 for the ring at i = 1, which sits on the plate's edge.
        // The outermost ring lies 5 px out, and its 2 px pen reaches the widget's edge.
        for (int i = halo; i > 0; --i) {
            p.setPen(QPen(withOpacity(m_look.glow, 0.35 * (1.0 - double(i) / (halo + 1))), 2));
            const QRectF ring = plate.adjusted(-i + 1, -i + 1, i - 1, i - 1);
            if (m_look.plate == Plate::circle)
                p.drawEllipse(ring);
            else
                p.drawRoundedRect(ring, m_look.radius + i, m_look.radius + i);
        }
    }
    if (m_look.plate != Plate::none && m_look.fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_look.fill);
        if (m_look.plate == Plate::circle)
            p.drawEllipse(plate);
        else
            p.drawRoundedRect(plate, m_look.radius, m_look.radius);
    }
    const QRectF content = plate.marginsRemoved(QMarginsF(m_look.padding));
    const bool hasText = !text().isEmpty() || !m_look.subtitle.isEmpty();
    const bool hasSymbol = !m_look.symbol.isEmpty();
    const double s = m_look.symbolSize;
    // A symbol with no text is centred on the plate itself, and the padding is ignored.
    if (hasSymbol && !hasText) {
        SymbolIcons::paint(p, m_look.symbol,
                           QRectF(plate.center().x() - s / 2, plate.center().y() - s / 2, s, s), m_look.ink);
        return;
    }
    // A face wider than its content (a minimum width) keeps symbol and text together at the leading edge.
    double x = content.left();
    if (hasSymbol) {
        SymbolIcons::paint(p, m_look.symbol, QRectF(x, content.center().y() - s / 2, s, s), m_look.ink);
        x += s + m_look.spacing;
    }
    const QRectF textRect(x, content.top(), content.right() - x, content.height());
    if (m_look.subtitle.isEmpty()) {
        p.setFont(m_look.titleFont);
        p.setPen(m_look.ink);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        return;
    }
    const QFontMetrics title(m_look.titleFont);
    const QFontMetrics subtitle(m_look.subtitleFont);
    // Title and subtitle are centred as one block inside the text rectangle, using the same 2 px
    // gap that sizeHint counts.
    const double blockHeight = title.height() + 2 + subtitle.height();
    const double top = textRect.center().y() - blockHeight / 2;
    p.setFont(m_look.titleFont);
    p.setPen(m_look.ink);
    p.drawText(QRectF(x, top, textRect.width(), title.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(m_look.subtitleFont);
    p.setPen(withOpacity(m_look.ink, m_look.subtitleOpacity));
    p.drawText(QRectF(x, top + title.height() + 2, textRect.width(), subtitle.height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_look.subtitle);
}
