// One row of a rundown ("draaiboek") as the rundown server and the HTML rundown page carry it.
#pragma once

#include "model/Cue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct DraaiboekRow {
    QString type;
    QString title;
    QString durationMin;
    QString durationSec;
    QString speaker;
    QString subtitle;
    QString prompter;
    QString notes;
    bool autoAdvance = false;

    friend bool operator==(const DraaiboekRow &, const DraaiboekRow &) = default;
};

// The rundown server and the HTML page read a cue's row slightly differently: the server knows no
// "Playlist" type and takes only the exact lower-third template names, the page matches them loosely.
enum class DraaiboekRowTarget { server, htmlTemplate };

// The row of one cue; the duration is written as whole minutes and the remaining seconds.
DraaiboekRow makeDraaiboekRow(const Cue &cue, DraaiboekRowTarget target = DraaiboekRowTarget::htmlTemplate);

// The row as the server's JSON object: every value a string except "autoAdvance", a boolean.
QJsonObject draaiboekRowJson(const DraaiboekRow &row);

// The whole document the server stores, compact: "showName" and one server row per cue in order.
QByteArray draaiboekDocumentJson(const QString &showName, const QList<Cue> &cues);
