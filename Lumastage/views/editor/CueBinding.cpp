/*
 * Gives the editor access to one cue in the list model by its id. read returns a copy, or a
 * placeholder titled "Unknown" when there is no model or the cue is gone. Every write goes through
 * update, which copies the whole list, changes that one cue and sets the list back on the model.
 */
#include "CueBinding.h"

#include "engine/CueListViewModel.h"

CueBinding::CueBinding(CueListViewModel *model, const QUuid &cueID) : m_model(model), m_cueID(cueID) {}

Cue CueBinding::placeholder()
{
    Cue cue;
    cue.title = QStringLiteral("Unknown");
    return cue;
}

std::optional<qsizetype> CueBinding::indexIn(const QList<Cue> &cues) const
{
    // A linear search that returns the first cue with the id.
    for (qsizetype i = 0; i < cues.size(); ++i) {
        if (cues.at(i).id == m_cueID)
            return i;
    }
    return std::nullopt;
}

Cue CueBinding::read() const
{
    if (!m_model)
        return placeholder();
    const QList<Cue> &cues = m_model->cues();
    const std::optional<qsizetype> index = indexIn(cues);
    return index ? cues.at(*index) : placeholder();
}

bool CueBinding::exists() const
{
    return m_model && indexIn(m_model->cues());
}

bool CueBinding::write(const Cue &value) const
{
    return update([&](Cue &cue) { cue = value; });
}

bool CueBinding::updateItem(const QUuid &itemID, const std::function<void(MediaItem &)> &change) const
{
    // Only the first item with itemID is changed. With no match the list is still set back
    // unchanged, and the call returns true.
    return update([&](Cue &cue) {
        for (MediaItem &item : cue.mediaItems) {
            if (item.id == itemID) {
                change(item);
                return;
            }
        }
    });
}

bool CueBinding::update(const std::function<void(Cue &)> &change) const
{
    if (!m_model)
        return false;
    // One look-up and one copy of the list: this runs on every keystroke in the form.
    QList<Cue> cues = m_model->cues();
    const std::optional<qsizetype> index = indexIn(cues);
    if (!index)
        return false;
    Cue &cue = cues[*index];
    change(cue);
    // The id is restored after the change, so write(value) with another id cannot move the cue out
    // from under this binding.
    cue.id = m_cueID;
    m_model->setCues(cues);
    return true;
}
