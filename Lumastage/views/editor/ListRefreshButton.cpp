/*
 * Builds the reload button's face from a tinted arrow icon and optional text. While loading, it
 * hides that face and paints a rotating 270-degree arc in its place. setLoading swaps the face and
 * starts or stops an 80 ms timer that advances the arc by 30 degrees, so one full turn takes
 * twelve ticks, about 960 ms.
 */
#include "ListRefreshButton.h"

#include "EditorControls.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QPainter>
#include <QPixmap>

ListRefreshButton::ListRefreshButton(const QString &text, const QColor &colour, QWidget *parent)
    : QPushButton(text, parent), m_text(text), m_colour(colour)
{
    setFont(appFont(EditorStyle::caption2Size));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    // The arrow is rendered at twice the 11-point icon size and marked with device pixel ratio 2,
    // so it stays sharp on high-density screens.
    const int pixels = 11;
    QPixmap pixmap = QPixmap::fromImage(
        SymbolIcons::image(QStringLiteral("arrow.clockwise"), QSize(pixels * 2, pixels * 2), colour));
    pixmap.setDevicePixelRatio(2.0);
    m_icon = QIcon(pixmap);
    setIcon(m_icon);
    setIconSize(QSize(pixels, pixels));
    QColor fill = colour;
    fill.setAlphaF(0.1);
    QColor disabled = colour;
    disabled.setAlphaF(0.4);
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px; "
                                 "padding: 3px 6px; } QPushButton:disabled { color: %3; }")
                      .arg(cssColor(colour), cssColor(fill), cssColor(disabled)));
    // Pinning the minimum to the face's size hint keeps the button from shrinking when setLoading
    // empties its text and icon.
    setMinimumSize(sizeHint());
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ListRefreshButton::setLoading(bool loading)
{
    // A repeated call with the same state returns here, so the timer is not restarted and the face
    // is not reset.
    if (loading == m_loading)
        return;
    m_loading = loading;
    setText(loading ? QString() : m_text);
    setIcon(loading ? QIcon() : m_icon);
    if (loading)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

void ListRefreshButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_loading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int size = 10;
    const QRectF arc(width() / 2.0 - size / 2.0, height() / 2.0 - size / 2.0, size, size);
    QPen pen(m_colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree. Negating m_angle makes the arc turn
    // clockwise, and it spans 270 degrees, leaving a quarter gap.
    painter.drawArc(arc, -m_angle * 16, 270 * 16);
}
