// The show the benchmarks open: every cue with a lower third, a prompter script and notes, as a real running
// order has them.
#pragma once

#include "documents/ConvertedRundown.h"
#include "model/ShowFile.h"

#include <QFile>

// With titleWords, the first two cues get titles of that many words (six characters each) in place of
// their short ones, as a show file from outside may hold them.
inline ShowFile benchmarkShow(int cueCount, int titleWords = 0)
{
    ShowFile show;
    show.showName = QStringLiteral("Benchmark");
    show.createdAt = show.modifiedAt = QDateTime::currentDateTimeUtc();
    show.cues.reserve(cueCount);
    for (int i = 0; i < cueCount; ++i) {
        Cue cue;
        cue.title = QStringLiteral("Blok %1").arg(i + 1);
        if (titleWords > 0 && i < 2)
            cue.title += QStringLiteral(" woord").repeated(titleWords);
        cue.duration = 60 + i % 240;
        cue.cueType = i % 3 ? CueType::talk : CueType::instart;
        cue.mediaName = i % 3 ? QString() : QStringLiteral("CLIP_%1").arg(i);
        cue.prompterScript = QStringLiteral("Goedenavond en welkom bij blok %1 van de avond.").arg(i + 1);
        cue.notes = QStringLiteral("Camera %1").arg(i % 4 + 1);
        cue.mediaItems = {
            makeLowerThirdItem(QStringLiteral("Spreker %1").arg(i), QStringLiteral("Functie"), {})};
        show.cues.append(cue);
    }
    Device server;
    server.name = QStringLiteral("Main");
    show.devices = {server};
    return show;
}

// Writes the show as a show file at path, as the program saves one; false when it could not.
inline bool writeBenchmarkShow(const ShowFile &show, const QString &path)
{
    QFile out(path);
    const QByteArray bytes = show.toJson(true);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
