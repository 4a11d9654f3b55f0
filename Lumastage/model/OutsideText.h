// Short excerpts of values that came from outside the program, for error texts and log lines, and the one
// rule for where such a text may be cut.
#pragma once

#include <QString>

// Which way a cut that falls inside a grapheme cluster moves to leave the cluster whole.
enum class CutTowards { start, end };

// The position itself when it lies between two grapheme clusters, else the nearest such boundary towards the
// start or the end: a cut there leaves no half character, no accent without its letter, no emoji sequence
// in pieces and no half flag. Only the text around the position is read (a run of flags back to its start,
// up to a bound far beyond any shown line), so a text of megabytes costs what a short one does; inside a
// cluster longer than that context the cut falls between code points.
qsizetype graphemeCut(const QString &text, qsizetype position, CutTowards towards);

// The text as it came when it has at most maxChars UTF-16 units; otherwise its start, cut between grapheme
// clusters within maxChars units, followed by "…". An error or log line quotes a value from a file or a
// peer through this, so a value of megabytes never costs more than a line to lay out.
QString outsideExcerpt(const QString &text, int maxChars = 80);
