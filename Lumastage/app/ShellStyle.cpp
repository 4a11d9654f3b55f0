#include "ShellStyle.h"

#include <QHash>
#include <QLabel>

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
