#include "PanelText.h"

#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

QPixmap symbolPixmap(const QString &symbol, int size, const QColor &color)
{
    static QHash<QString, QPixmap> cache;
    const QString key =
        QStringLiteral("%1|%2|%3").arg(symbol).arg(size).arg(color.rgba64().toArgb32(), 0, 16);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QImage image = SymbolIcons::image(symbol, QSize(size * 2, size * 2), color);
    image.setDevicePixelRatio(2);
    const QPixmap pixmap = QPixmap::fromImage(image);
    cache.insert(key, pixmap);
    return pixmap;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, size, color));
    label->setFixedSize(size, size);
    return label;
}

void makeBareField(QLineEdit *field, const QFont &font, const QColor &textColor)
{
    field->setFrame(false);
    field->setFont(font);
    QPalette palette = field->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Text, textColor);
        palette.setColor(group, QPalette::PlaceholderText, namedColor(NamedColor::white, 0.3));
    }
    field->setPalette(palette);
    field->setAutoFillBackground(false);
}

QFrame *horizontalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, namedColor(NamedColor::white, 0.1));
    line->setPalette(palette);
    return line;
}
