/*
 * Stores the whole text apart from what is drawn. A new text or any resize recomputes the drawn
 * string, cut in the middle to the contents width, and the whole text stays available as the
 * tooltip.
 */
#include "MiddleElidedLabel.h"

#include <QFontMetrics>

MiddleElidedLabel::MiddleElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // An ignored horizontal policy lets the layout shrink the label below its size hint, so
    // elide() does the shortening instead of the text being clipped.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    setToolTip(text);
    elide();
    updateGeometry();
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
                 QLabel::minimumSizeHint().height());
}

QSize MiddleElidedLabel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + 2, QLabel::sizeHint().height());
}

void MiddleElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width());
    if (shown != text())
        setText(shown);
}
