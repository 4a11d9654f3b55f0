#include "CueBinding.h"

#include "engine/CueListViewModel.h"

#include <algorithm>

CueBinding::CueBinding(CueListViewModel *model, const QUuid &cueID) : m_model(model), m_cueID(cueID) {}

Cue CueBinding::placeholder()
{
    Cue cue;
    cue.title = QStringLiteral("Unknown");
    return cue;
}

Cue CueBinding::read() const
{
    if (!m_model)
        return placeholder();
    const QList<Cue> &cues = m_model->cues();
    const auto found =
        std::find_if(cues.begin(), cues.end(), [&](const Cue &cue) { return cue.id == m_cueID; });
    return found == cues.end() ? placeholder() : *found;
}

bool CueBinding::exists() const
{
    if (!m_model)
        return false;
    const QList<Cue> &cues = m_model->cues();
    return std::any_of(cues.begin(), cues.end(), [&](const Cue &cue) { return cue.id == m_cueID; });
}

bool CueBinding::write(const Cue &value) const
{
    if (!m_model)
        return false;
    QList<Cue> cues = m_model->cues();
    const auto found =
        std::find_if(cues.begin(), cues.end(), [&](const Cue &cue) { return cue.id == m_cueID; });
    if (found == cues.end())
        return false;
    *found = value;
    found->id = m_cueID;
    m_model->setCues(cues);
    return true;
}

bool CueBinding::update(const std::function<void(Cue &)> &change) const
{
    if (!exists())
        return false;
    Cue cue = read();
    change(cue);
    return write(cue);
}
