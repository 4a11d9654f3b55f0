#include "OutsideText.h"

#include <QTextBoundaryFinder>

namespace {

// Enough text on each side of a cut for the grapheme rules to see the whole cluster it falls in.
constexpr qsizetype clusterContext = 64;
// How far back a run of regional indicators is followed to learn which of them pair into flags. Beyond it
// the run is paired as if it began there.
constexpr qsizetype flagRunLimit = 4096;

// Whether a regional indicator (U+1F1E6 to U+1F1FF, half of a flag) starts at index.
bool regionalIndicatorAt(const QString &text, qsizetype index)
{
    return index >= 0 && index + 1 < text.size() && text.at(index).unicode() == 0xD83C &&
           text.at(index + 1).unicode() >= 0xDDE6 && text.at(index + 1).unicode() <= 0xDDFF;
}

// Where the text the grapheme rules read before position begins.
qsizetype windowStart(const QString &text, qsizetype position)
{
    qsizetype from = qMax<qsizetype>(0, position - clusterContext);
    if (from > 0 && text.at(from).isLowSurrogate())
        --from;
    if (!regionalIndicatorAt(text, from))
        return from;
    // Regional indicators pair into flags counted from the start of their run, however long it is: a window
    // that began inside the run could pair them the other way round. It begins before the run instead, with
    // the context of the run's first cluster.
    const qsizetype runLimit = qMax<qsizetype>(0, from - flagRunLimit);
    while (from - 2 >= runLimit && regionalIndicatorAt(text, from - 2))
        from -= 2;
    if (regionalIndicatorAt(text, from - 2))
        return from;
    from = qMax<qsizetype>(0, from - clusterContext);
    if (from > 0 && text.at(from).isLowSurrogate())
        --from;
    return from;
}

} // namespace

qsizetype graphemeCut(const QString &text, qsizetype position, CutTowards towards)
{
    if (position <= 0 || position >= text.size())
        return qBound<qsizetype>(0, position, text.size());
    const qsizetype from = windowStart(text, position);
    qsizetype to = qMin(text.size(), position + clusterContext);
    if (to < text.size() && text.at(to).isLowSurrogate())
        ++to;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).mid(from, to - from));
    finder.setPosition(position - from);
    if (finder.isAtBoundary())
        return position;
    const qsizetype found =
        towards == CutTowards::start ? finder.toPreviousBoundary() : finder.toNextBoundary();
    // The window's own ends are boundaries of the text only where the text ends too.
    if (found >= 0 && (found > 0 || from == 0) && (from + found < to || to == text.size()))
        return from + found;
    if (!text.at(position - 1).isHighSurrogate() || !text.at(position).isLowSurrogate())
        return position;
    return towards == CutTowards::start ? position - 1 : position + 1;
}

QString outsideExcerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return text;
    return text.left(graphemeCut(text, qMax(0, maxChars), CutTowards::start)) + QChar(0x2026);
}
