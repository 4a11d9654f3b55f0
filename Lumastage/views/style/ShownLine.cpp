#include "ShownLine.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

namespace {

// Enough text past a cut for the grapheme rules to see the whole cluster the cut falls in.
constexpr qsizetype clusterContext = 64;

enum class Towards { start, end };

// The grapheme boundary nearest position in the given direction, looking only at the text around it; within
// a cluster longer than the context the cut falls between code points.
qsizetype graphemeBoundary(const QString &text, qsizetype position, Towards towards)
{
    if (position <= 0 || position >= text.size())
        return qBound<qsizetype>(0, position, text.size());
    const qsizetype from = qMax<qsizetype>(0, position - clusterContext);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               text.mid(from, position - from + clusterContext));
    finder.setPosition(position - from);
    if (finder.isAtBoundary())
        return position;
    const qsizetype found = towards == Towards::start ? finder.toPreviousBoundary() : finder.toNextBoundary();
    if (found > 0 && from + found < qMin(text.size(), position + clusterContext))
        return from + found;
    if (!text.at(position - 1).isHighSurrogate() || !text.at(position).isLowSurrogate())
        return position;
    return towards == Towards::start ? position - 1 : position + 1;
}

void turnLineBreaks(QString &text)
{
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
    const qsizetype half = shownLineMaxChars / 2;
    if (text.size() <= shownLineMaxChars)
        shown = text;
    else if (mode == Qt::ElideLeft)
        shown = text.mid(graphemeBoundary(text, text.size() - shownLineMaxChars, Towards::end));
    else if (mode == Qt::ElideMiddle)
        shown = text.left(graphemeBoundary(text, half, Towards::start)) +
                text.mid(graphemeBoundary(text, text.size() - half, Towards::end));
    else
        shown = text.left(graphemeBoundary(text, shownLineMaxChars, Towards::start));
    turnLineBreaks(shown);
    return shown;
}

QString elidedLine(const QFontMetrics &metrics, const QString &text, int width, Qt::TextElideMode mode)
{
    return metrics.elidedText(shownLine(text, mode), mode, qMax(0, width));
}
