#include "MediaItemControlRow.h"

#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(SymbolIcons::image(symbol, QSize(size + 2, size + 2), color)));
    return label;
}

QString colorCss(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(cssColor(c));
}
} // namespace

MediaItemControlRow::MediaItemControlRow(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(8);
    layout->addWidget(symbolLabel(QStringLiteral("rectangle.bottomhalf.inset.filled"), 9,
                                  namedColor(NamedColor::purple, 0.6), this));
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(appFont(11, QFont::Medium, FontDesign::rounded));
    layout->addWidget(m_name);
    m_media = new QLabel(this);
    m_media->setTextFormat(Qt::PlainText);
    m_media->setFont(appFont(11, QFont::Normal, FontDesign::monospaced));
    m_media->setStyleSheet(colorCss(namedColor(NamedColor::white, 0.25)));
    layout->addWidget(m_media);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(QStringLiteral("server.rack"), 9, namedColor(NamedColor::blue, 0.6), this));
    m_channelLayer = new QLabel(this);
    m_channelLayer->setTextFormat(Qt::PlainText);
    m_channelLayer->setFont(appFont(11, QFont::Normal, FontDesign::monospaced));
    m_channelLayer->setStyleSheet(colorCss(namedColor(NamedColor::white, 0.25)));
    layout->addWidget(m_channelLayer);
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    m_button->setFixedSize(22, 22);
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_button->setIconSize(QSize(9, 9));
    connect(m_button, &QToolButton::clicked, this, [this] { m_isPlaying ? pressStop() : pressPlay(); });
    layout->addWidget(m_button);
    refresh();
}

void MediaItemControlRow::setItem(const MediaItem &item)
{
    m_item = item;
    refresh();
}

void MediaItemControlRow::setParentActive(bool active)
{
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
    if (sent)
        m_isPlaying = true;
    refresh();
}

void MediaItemControlRow::pressStop()
{
    if (onStop)
        onStop();
    m_isPlaying = false;
    refresh();
}

void MediaItemControlRow::refresh()
{
    m_name->setText(m_item.name);
    m_name->setStyleSheet(colorCss(namedColor(NamedColor::white, m_isParentActive ? 0.8 : 0.4)));
    m_media->setText(m_item.mediaName);
    m_channelLayer->setText(QStringLiteral("%1-%2").arg(m_item.channel).arg(m_item.layer));
    m_button->setVisible(m_isParentActive);
    const QString symbol = m_isPlaying ? QStringLiteral("stop.fill") : QStringLiteral("play.fill");
    const QColor circle = m_isPlaying ? namedColor(NamedColor::red, 0.7) : namedColor(NamedColor::green, 0.6);
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(circle);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0, 0, 44, 44));
        SymbolIcons::paint(p, symbol, QRectF(13, 13, 18, 18), Qt::white);
    }
    m_button->setIconSize(QSize(22, 22));
    m_button->setIcon(QIcon(QPixmap::fromImage(image)));
    update();
}

void MediaItemControlRow::paintEvent(QPaintEvent *)
{
    if (!m_isPlaying)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(namedColor(NamedColor::white, 0.04));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
}
