/*
 * Bounds a line of outside text to shownLineMaxChars around the part that stays in view, flattens
 * its line breaks, then lets the font metrics elide that bounded copy.
 */
#include "ShownLine.h"

#include "model/OutsideText.h"

#include <QFontMetrics>

namespace {

void turnLineBreaks(QString &text)
{
    // Each break becomes one space in place, so length and cut positions stay; a CR LF pair
    // becomes two spaces.
    for (QChar &c : text) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\v':
        case u'\f':
        case 0x0085:
        case 0x2028:
        case 0x2029:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
}

} // namespace

QString shownLine(const QString &text, Qt::TextElideMode mode)
{
    QString shown;
    // With the bound at 2048, a middle cut keeps about 1024 characters from each end, at the
    // positions graphemeCut gives.
    const qsizetype half = shownLineMaxChars / 2;
    if (text.size() <= shownLineMaxChars)
        shown = text;
    else if (mode == Qt::ElideLeft)
        shown = text.mid(graphemeCut(text, text.size() - shownLineMaxChars, CutTowards::end));
    else if (mode == Qt::ElideMiddle)
        shown = text.left(graphemeCut(text, half, CutTowards::start)) +
                text.mid(graphemeCut(text, text.size() - half, CutTowards::end));
    else
        shown = text.left(graphemeCut(text, shownLineMaxChars, CutTowards::start));
    turnLineBreaks(shown);
    return shown;
}

QString elidedLine(const QFontMetrics &metrics, const QString &text, int width, Qt::TextElideMode mode)
{
    // A negative width counts as zero.
    return metrics.elidedText(shownLine(text, mode), mode, qMax(0, width));
}
