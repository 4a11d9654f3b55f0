/*
 * Builds the dark palette from fixed greys and named colours: raised grey for buttons and
 * tooltips, near-white text, and a dimmer white for placeholders and disabled text. The disabled
 * group is set last because each earlier setColor without a group fills every group, so setting it
 * first would be overwritten.
 */
#include "DarkPalette.h"

#include "NamedColor.h"

QPalette darkPalette()
{
    const QColor window(30, 30, 30);
    const QColor base(22, 22, 22);
    const QColor raised(44, 44, 46);
    const QColor text = namedColor(NamedColor::white, 0.92);
    const QColor dimmed = namedColor(NamedColor::white, 0.35);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    // Text fields and lists draw on base, a shade darker than the window around them.
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(36, 36, 38));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, namedColor(NamedColor::red));
    palette.setColor(QPalette::Highlight, namedColor(NamedColor::blue));
    palette.setColor(QPalette::HighlightedText, namedColor(NamedColor::white));
    palette.setColor(QPalette::Link, namedColor(NamedColor::blue));
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(70, 70, 72));
    palette.setColor(QPalette::Midlight, QColor(56, 56, 58));
    palette.setColor(QPalette::Mid, QColor(40, 40, 42));
    palette.setColor(QPalette::Dark, QColor(16, 16, 16));
    palette.setColor(QPalette::Shadow, namedColor(NamedColor::black));
    // Only the disabled group changes here, so active and inactive text keep the near-white.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    // A disabled selection draws in the grey of the light role instead of blue.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 72));
    return palette;
}
