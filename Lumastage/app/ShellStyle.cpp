/*
 * Styling helpers for the shell's screens: rgba strings for style sheets, a filled background,
 * symbol labels and two button looks. symbolLabel uses the shared icon table when it has a
 * resource path for the symbol, and otherwise shows a text glyph from the local table in glyph().
 * css supplies the colour string for every style sheet built here.
 */
#include "ShellStyle.h"

#include "views/style/DarkPalette.h"
#include "views/style/SymbolIcons.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
// Symbols the shared icon table does not hold yet are drawn as text glyphs.
QString glyph(const QString &symbol)
{
    // Built once, on the first call; any symbol missing from this table gets the default given in
    // the lookup below.
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("tv.and.mediabox"), QStringLiteral("\u25A3")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("\u271A")},
        {QStringLiteral("folder"), QStringLiteral("\u25A4")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("\u21BA")},
        {QStringLiteral("chevron.right"), QStringLiteral("\u203A")},
        {QStringLiteral("clock"), QStringLiteral("\u25F7")},
        {QStringLiteral("tray"), QStringLiteral("\u25AD")},
        {QStringLiteral("doc.text"), QStringLiteral("\u2630")},
    };
    return glyphs.value(symbol, QStringLiteral("\u25CF"));
}
} // namespace

QString ShellStyle::css(const QColor &colour, double opacity)
{
    // Alpha comes from opacity, not from the colour's own alpha, and int() truncates: 0.6 gives
    // 153 and 0.3 gives 76.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(int(opacity * 255));
}

void ShellStyle::fillBackground(QWidget *widget, const QColor &colour)
{
    // Without auto-fill, the Window colour set below would not be painted behind the widget.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QLabel *ShellStyle::symbolLabel(const QString &symbol, int pointSize, const QColor &colour, double opacity)
{
    auto *label = new QLabel;
    // Named after its symbol, so a label can be found by the symbol it shows.
    label->setObjectName(symbol);
    if (!SymbolIcons::resourcePath(symbol).isEmpty()) {
        // Drawn at twice the size for high-density screens; point size taken as pixels at 96 dpi.
        const int pixels = pointSize * 4 / 3;
        QPixmap pixmap = QPixmap::fromImage(
            SymbolIcons::image(symbol, QSize(pixels * 2, pixels * 2),
                               QColor(colour.red(), colour.green(), colour.blue(), int(255 * opacity))));
        pixmap.setDevicePixelRatio(2.0);
        label->setPixmap(pixmap);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: transparent;"));
        return label;
    }
    // In the fallback, size and colour come from the style sheet: the font size in points, and the
    // colour with opacity through css.
    label->setText(glyph(symbol));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; background: transparent;")
                             .arg(css(colour, opacity))
                             .arg(pointSize));
    return label;
}

void ShellStyle::prominentButton(QPushButton *button, const QColor &tint)
{
    // Without autoDefault, the button does not become the dialog's default when focused, so Return
    // keeps going to the default button.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 5px;"
                       " padding: 4px 10px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { color: %3; background: %4; }")
            .arg(css(tint), css(tint.darker(130)), css(Qt::white, 0.3), css(Qt::white, 0.1)));
}

void ShellStyle::plainTextButton(QPushButton *button, const QColor &colour)
{
    button->setAutoDefault(false);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0; }")
            .arg(css(colour, colour.alphaF())));
}
