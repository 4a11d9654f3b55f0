/*
 * Builds a badge from a tinted 12-pixel symbol beside a column of two monospaced plain-text
 * labels, with the caption above the value. label() and value() read the text back from those
 * labels, and setValue is the only way to change what the badge shows.
 */
#include "StatBadge.h"

#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString css(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(cssColor(c));
}
} // namespace

StatBadge::StatBadge(const QString &icon, const QString &label, const QColor &color, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *symbol = new QLabel(this);
    QColor tint = color;
    // The symbol is drawn at 70 % of the given colour's alpha and the value at 90 %, so an opaque
    // colour gives 0.7 and 0.9.
    tint.setAlphaF(color.alphaF() * 0.7f);
    symbol->setPixmap(QPixmap::fromImage(SymbolIcons::image(icon, QSize(12, 12), tint)));
    row->addWidget(symbol);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    QFont labelFont = appFont(11, QFont::Medium, FontDesign::monospaced);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    m_label->setFont(labelFont);
    m_label->setStyleSheet(css(namedColor(NamedColor::white, 0.4)));
    column->addWidget(m_label);
    m_value = new QLabel(this);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(appFont(16, QFont::Bold, FontDesign::monospaced));
    QColor valueColor = color;
    valueColor.setAlphaF(color.alphaF() * 0.9f);
    m_value->setStyleSheet(css(valueColor));
    column->addWidget(m_value);
    row->addLayout(column);
}

void StatBadge::setValue(const QString &value)
{
    // The text is set only when it differs, so a bar updated on every tick leaves labels whose
    // value has not changed untouched.
    if (m_value->text() != value)
        m_value->setText(value);
}

QString StatBadge::label() const
{
    return m_label->text();
}

QString StatBadge::value() const
{
    return m_value->text();
}
