// Short excerpts of values that came from outside the program, for error texts and log lines.
#pragma once

#include <QString>

// The text as it came when it has at most maxChars UTF-16 units; otherwise its first maxChars units (one
// fewer when the cut would split a surrogate pair) followed by "…". An error or log line quotes a value
// from a file or a peer through this, so a value of megabytes never costs more than a line to lay out.
QString outsideExcerpt(const QString &text, int maxChars = 80);
