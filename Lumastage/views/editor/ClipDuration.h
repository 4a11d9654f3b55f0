// The durations of a playlist's clips: the minutes and seconds of the clip row, the total line, and the
// measuring of a local file or the server's answer stored in one clip, found by its id when the result comes.
#pragma once

#include "CueBinding.h"
#include "model/Cue.h"
#include "model/MediaItem.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class CasparCGClient;
class CueDetailView;

class ClipDuration {
public:
    // The duration truncated toward zero to whole seconds. A value that is not finite counts as 0 and one
    // beyond +-2^53 s is held there, so the fields never meet a number they cannot show.
    static qint64 wholeSeconds(double duration);
    // Whole minutes and the remaining seconds, both with the sign of the duration.
    static qint64 minutes(double duration);
    static qint64 seconds(double duration);
    // The duration with its minutes (or its seconds) replaced, the other part kept; no clamping and no carry
    // here: 75 seconds show as one more minute on the next read. Any fraction is dropped.
    static double withMinutes(double duration, qint64 minutes);
    static double withSeconds(double duration, qint64 seconds);

    // "mm:ss" of the clips' summed durations, minutes not folded into hours; "00:00" for no time and for a
    // sum that is not finite or beyond the integer range.
    static QString totalText(const QList<MediaItem> &clips);

    // The device a clip plays on: its own, else the cue's (none when neither has one).
    static std::optional<QUuid> device(const Cue &cue, const MediaItem &clip);
    // True only for an id the hub knows as a local video output.
    static bool isLocalOutput(const CasparCGClient *hub, const std::optional<QUuid> &deviceID);

    // The field edits of the clip row: the clip is written, then the cue's total (two writes). Nothing
    // happens once the clip has gone.
    static void setMinutes(const CueBinding &binding, const QUuid &clipID, qint64 minutes);
    static void setSeconds(const CueBinding &binding, const QUuid &clipID, qint64 seconds);
    // Stores a measured or served duration, rounded half away from zero, in the clip with the id wherever it
    // stands now; with recomputeTotal the cue's total follows in a second write. False when the clip has
    // gone (nothing is written then).
    static bool store(const CueBinding &binding, const QUuid &clipID, double seconds, bool recomputeTotal);

    // Where results of the form's requests are handled: the show model, which outlives the form, so a
    // result that arrives after the editor closed still lands in the show.
    static QObject *resultContext(const CueDetailView *form);

    // Measures the local file and stores a usable duration in the clip (then the total). A file that cannot
    // be measured prints "[PLAYLIST] Failed to detect duration for clip <position>: <reason>" when
    // reportFailure is set. done runs once when the measuring has ended, whatever its outcome.
    static void detect(const CueDetailView *form, const QUuid &clipID, const QString &path,
                       bool reportFailure, std::function<void()> done = {});

    // "Duur ophalen" of one clip: a local-output clip is measured from its file, any other clip is asked of
    // its server by media name. The form marks the clip as loading until the result has been handled.
    // Nothing starts (and no mark is set) without a device, without a file for a local clip, or without a
    // media name for a server clip.
    static void fetch(CueDetailView *form, const QUuid &clipID);
};
