// Cues and shows that the rundown exchange tests write out and read back.
#pragma once

#include "model/Cue.h"
#include "support/LinkEvents.h" // readable QString values in failure messages

#include <QList>
#include <QString>

namespace draaiboek_test {

inline MediaItem lowerThird(const QString &templateName, const QString &name, const QString &function = {})
{
    MediaItem item;
    item.name = name;
    item.mediaName = templateName;
    item.isTemplate = true;
    item.templateData.insert(QStringLiteral("text"), name);
    if (!function.isEmpty())
        item.templateData.insert(QStringLiteral("subtitle"), function);
    return item;
}

inline Cue rundownCue(const QString &title, CueType type, double durationSeconds)
{
    Cue cue;
    cue.title = title;
    cue.cueType = type;
    cue.duration = durationSeconds;
    return cue;
}

// One cue of every kind a rundown carries, with texts that need escaping.
inline QList<Cue> sampleShow()
{
    Cue opening = rundownCue(QStringLiteral("Opening & \"Welkom\""), CueType::instart, 125);
    opening.notes = QStringLiteral("Start <op tijd>");
    opening.autoAdvance = true;

    Cue talk = rundownCue(QStringLiteral("Keynote"), CueType::talk, 90.9);
    talk.mediaItems.append(lowerThird(QStringLiteral("LT_DUBBEL"), QStringLiteral("Anna de Vries"),
                                      QStringLiteral("CEO \"Brevant\"")));
    talk.mediaItems.append(lowerThird(QStringLiteral("LT_ENKEL"), QStringLiteral("Second Speaker")));
    talk.prompterScript = QStringLiteral("Goedenavond.\nWelkom bij <de show> & meer.");

    Cue countdown = rundownCue(QStringLiteral("Pauze"), CueType::countdown, 600);
    Cue playlist = rundownCue(QStringLiteral("Sfeerbeelden 'loop'"), CueType::playlist, 59);
    return {opening, talk, countdown, playlist};
}

} // namespace draaiboek_test
