// The crew's callsheet: the whole show as one self-contained Dutch HTML document, ready to print.
#pragma once

#include "model/Cue.h"
#include "model/Device.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A name on a lower third and its function line, as the callsheet lists them.
struct CallsheetSpeaker {
    QString name;
    QString subtitle;

    friend bool operator==(const CallsheetSpeaker &, const CallsheetSpeaker &) = default;
};

// The speakers of the cue's single and double lower thirds, in the order of its media items.
QList<CallsheetSpeaker> cueSpeakers(const Cue &cue);

// The list without repeats: names compared lower-cased and trimmed of spaces and tabs; the first
// occurrence (with its subtitle) is kept, speakers whose name is blank are dropped.
QList<CallsheetSpeaker> uniqueSpeakers(const QList<CallsheetSpeaker> &speakers);

// The complete callsheet HTML. Every user text is escaped; `generatedAt` is the stamp printed in the
// header and the footer (the clock is read once, by the caller's default argument).
QString buildCallsheetHTML(const QString &showName, qint64 callsheetVersion, const QList<Cue> &cues,
                           const QList<Device> &devices, const std::optional<QDateTime> &plannedShowStartTime,
                           const QDateTime &generatedAt = QDateTime::currentDateTime());
