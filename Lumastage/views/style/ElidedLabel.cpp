/*
 * Keeps the whole text apart from what QLabel draws and elides it again on each new text and each
 * resize; the ignored horizontal policy lets the row shrink the label below the text's width.
 */
#include "ElidedLabel.h"

#include "ShownLine.h"

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // contentsRect leaves out the frame and margins, so the shortened line fits inside them.
    const QString shown = elidedLine(fontMetrics(), m_fullText, contentsRect().width(), m_mode);
    if (shown != text())
        setText(shown);
}
