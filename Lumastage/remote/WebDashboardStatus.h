// The status document in the two parts it changes by: the cue list, which changes only with the show, and the
// live part (times, states, the current cue), which changes ten times a second while a cue runs.
#pragma once

#include "model/Cue.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class CueListViewModel;

// The names of the connected switcher's program and preview inputs, read on the GUI thread.
struct AtemNames {
    QString pgm;
    QString pvw;
};

namespace WebDashboardStatus {

// The "cues" array of a show, written once per change of the show. Built from a copy of the cues, so it may
// be written on any thread; a long show's notes make it tens of megabytes, more than a GUI thread may spend
// at every tick. What depends on the moment is left to the live part: every state reads "done" here, and the
// time until a scheduled start is left out.
struct CueList {
    QByteArray json;
    // Per cue, where its state's text starts in json: "\"done\"", replaced for the cues that are not done.
    QList<qsizetype> stateAt;
    // The cues with a scheduled start, in running order: where the time until it goes, and what the
    // next-scheduled object names.
    struct Scheduled {
        qsizetype index = 0;
        qsizetype valueAt = 0;
        QDateTime start;
        QString title;
    };
    QList<Scheduled> scheduled;
};

// What the document holds beyond the cue list at one moment. Written on the GUI thread at every change the
// server follows; its cost does not grow with the show.
struct Live {
    // From "{" up to the cue list.
    QByteArray head;
    // From "timestamp" through "scheduledTime".
    QByteArray middle;
    // The "atem" member with its comma, or nothing.
    QByteArray atem;
    QDateTime wallNow;
    // The cues that are not "done", with their state.
    QList<std::pair<qsizetype, QByteArray>> states;
};

CueList cueList(const QList<Cue> &cues);
Live live(const CueListViewModel &model, const QDateTime &wallNow, const std::optional<AtemNames> &atem);
// The document of the moment of live over the cue list: what wholeBody() writes for a show that holds the
// listed cues. A state of a cue beyond the list (the list being written again after an edit) is left out.
QByteArray body(const Live &live, const CueList &cues);
// The same document in the pieces it is put together from, without copying the cue list: the pieces from it
// point into its text, so they are valid only as long as the cue list is.
QList<QByteArray> bodyPieces(const Live &live, const CueList &cues);
// The reply's header block for a body of that many bytes.
QByteArray replyHead(qsizetype bodyBytes);
// The document written in one go from the show model.
QByteArray wholeBody(const CueListViewModel &model, const QDateTime &wallNow,
                     const std::optional<AtemNames> &atem);
// The "200 OK" reply that carries the document.
QByteArray reply(const QByteArray &body);

} // namespace WebDashboardStatus

// The status reply as published: complete already (no show), or the live part of one moment and the cue list
// it goes with, to be put together where it is served (the server thread) rather than on the GUI thread.
// Never changed once made, so any thread may read it.
class WebDashboardStatusReply {
public:
    explicit WebDashboardStatusReply(QByteArray reply) : m_reply(std::move(reply)) {}
    WebDashboardStatusReply(WebDashboardStatus::Live live,
                            std::shared_ptr<const WebDashboardStatus::CueList> cues)
        : m_live(std::move(live)), m_cues(std::move(cues))
    {
    }

    // The reply in pieces to be sent one after the other; they point into this object's cue list, so the
    // object must be kept while they are sent. A long show's list is sent from where it was written, never
    // copied per poll.
    QList<QByteArray> pieces() const;
    // The reply in one piece.
    QByteArray reply() const;

private:
    QByteArray m_reply;
    WebDashboardStatus::Live m_live;
    std::shared_ptr<const WebDashboardStatus::CueList> m_cues;
};
