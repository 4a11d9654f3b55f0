#include "ShellStyle.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>

namespace {
// Symbol names as the screens call them, drawn as text glyphs; the shared icon table replaces them.
QString glyph(const QString &symbol)
{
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
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(int(opacity * 255));
}

QLabel *ShellStyle::symbolLabel(const QString &symbol, int pointSize, const QColor &colour, double opacity)
{
    auto *label = new QLabel(glyph(symbol));
    label->setObjectName(symbol);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; background: transparent;")
                             .arg(css(colour, opacity))
                             .arg(pointSize));
    return label;
}

void ShellStyle::applyDarkScheme()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(22, 22, 26));
    dark.setColor(QPalette::AlternateBase, QColor(36, 36, 40));
    dark.setColor(QPalette::ToolTipBase, QColor(44, 44, 48));
    dark.setColor(QPalette::ToolTipText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(44, 44, 48));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Highlight, orange);
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
    // Fusion etches disabled text with the light colour, which reads brighter than enabled text on dark.
    dark.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    QApplication::setPalette(dark);
}
