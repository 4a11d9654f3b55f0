// The editor's one link to the cue it edits: the show's cue with a given id, read and replaced whole.
#pragma once

#include "engine/CueListViewModel.h"
#include "model/Cue.h"

#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>

// A value: completions that arrive after the editor has closed hold a copy and write through it, never
// through a widget. Reads and writes run on the GUI thread.
class CueBinding {
public:
    CueBinding() = default;
    CueBinding(CueListViewModel *model, const QUuid &cueID);

    const QUuid &cueID() const { return m_cueID; }
    CueListViewModel *model() const { return m_model; }

    // The show's cue with the id, or a fresh placeholder titled "Unknown" when the show has none (or is
    // gone).
    Cue read() const;
    bool exists() const;
    // Replaces the show's cue with the id by value (its id is kept); dropped, and false, when there is none.
    // The show is marked changed while dirty tracking is on.
    bool write(const Cue &value) const;
    // Reads, lets change edit the cue, writes back: the shape of every edit in the form.
    bool update(const std::function<void(Cue &)> &change) const;
    // The same for one media item (or playlist clip) of the cue, found by its id wherever it has moved; the
    // cue is written back also when the item has gone, as any edit of the cue is.
    bool updateItem(const QUuid &itemID, const std::function<void(MediaItem &)> &change) const;

    // The cue shown when the edited one has left the show.
    static Cue placeholder();

private:
    std::optional<qsizetype> indexIn(const QList<Cue> &cues) const;

    QPointer<CueListViewModel> m_model;
    QUuid m_cueID;
};
