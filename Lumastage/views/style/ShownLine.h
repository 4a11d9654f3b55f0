// One line of outside text cut to what a one-line widget can show, so its length never sets how long the
// GUI thread shapes it.
#pragma once

#include <QString>
#include <Qt>

class QFontMetrics;

// More characters than any one-line widget shows at any width: a title of megabytes is shaped only this far.
constexpr qsizetype shownLineMaxChars = 2048;

// The part of the text a one-line widget may show: at most shownLineMaxChars characters from the end that
// stays in view (the start, the end, or both halves for a cut in the middle), never cut inside a character
// or a grapheme cluster, with line breaks turned into spaces. Text within the bound only has its line
// breaks turned.
QString shownLine(const QString &text, Qt::TextElideMode mode = Qt::ElideRight);

// The text on one line as wide as width at most, with an ellipsis where it was cut; only shownLine(text) is
// shaped.
QString elidedLine(const QFontMetrics &metrics, const QString &text, int width,
                   Qt::TextElideMode mode = Qt::ElideRight);
