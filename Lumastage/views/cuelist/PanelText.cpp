/*
 * Builds the shared parts of a panel from plain widgets and palette colours. symbolPixmap renders
 * a symbol once for each symbol, size and colour, and keeps the result in a static cache that
 * symbolLabel draws from. buildPanelFrame puts a title band at the top of the panel's column, made
 * from a symbolLabel, a title and a divider. It hands back both the band's row and the column.
 */
#include "PanelText.h"

#include "RoundedPanel.h"
#include "views/style/AppFont.h"

#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

QPixmap symbolPixmap(const QString &symbol, int size, const QColor &color)
{
    static QHash<QString, QPixmap> cache;
    // The colour enters the key as 8-bit ARGB in hex, so colours that are equal at that precision
    // share one pixmap.
    const QString key =
        QStringLiteral("%1|%2|%3").arg(symbol).arg(size).arg(color.rgba64().toArgb32(), 0, 16);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // The image is drawn at twice the size with a device pixel ratio of 2, so the pixmap keeps a
    // logical size of size × size.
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
    // All three colour groups get the same colours, so the field looks the same when its window is
    // inactive or the field is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Text, textColor);
        palette.setColor(group, QPalette::PlaceholderText, namedColor(NamedColor::white, 0.3));
    }
    field->setPalette(palette);
    // The widget behind the field shows through, because the field neither fills its background
    // nor has an opaque Base colour.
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

QHBoxLayout *buildPanelFrame(QWidget *panel, const QString &symbol, const QString &title,
                             QVBoxLayout **column)
{
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.013f, 0.025f, 0.088f));
    panel->setPalette(palette);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *band = new RoundedPanel(panel);
    // A square band: no border and radius 0.
    band->setLook(namedColor(NamedColor::black, 0.4), Qt::transparent, 0, 0);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(20, 14, 20, 14);
    row->addWidget(symbolLabel(symbol, 14, namedColor(NamedColor::white, 0.8), band));
    row->addWidget(plainLabel(title, appFont(13, QFont::DemiBold), namedColor(NamedColor::white, 0.8), band));
    // The stretch pushes anything the caller adds to the row afterwards against the right edge.
    row->addStretch(1);
    layout->addWidget(band);
    layout->addWidget(horizontalDivider(panel));
    *column = layout;
    return row;
}
