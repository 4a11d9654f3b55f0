// A rundown document (rows of a running order, as the rundown server keeps it) turned into ready cues.
#pragma once

#include "model/Cue.h"
#include "model/MediaItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Where the rundown document came from. The two roads read the same rows, but the rundown server names an
// unnamed show in English and writes a row's local file under "localMediaPath".
enum class RundownSource { file, server };

struct ConvertedRundown {
    QString showName;
    // In row order; never empty.
    QList<Cue> cues;
    // "showDate" with "startTime", read in the computer's time zone.
    std::optional<QDateTime> plannedShowStart;
    // "scheduledFirstCue", read in the computer's time zone.
    std::optional<QDateTime> scheduledFirstCue;
};

// The show a rundown document describes, or no value when the document is refused: not a JSON object,
// "rows" not an array of objects, or no row that yields a cue. A malformed field never refuses the
// document; it takes its default. Changes nothing and logs nothing.
std::optional<ConvertedRundown> convertRundownJSON(const QByteArray &bytes,
                                                   RundownSource source = RundownSource::file);

// The graphics item that shows one speaker's name (and function line, when there is one). A tag that is
// empty or "— LT" picks the single- or two-line default template by the function line.
MediaItem makeLowerThirdItem(const QString &name, const QString &function, const QString &tag);
