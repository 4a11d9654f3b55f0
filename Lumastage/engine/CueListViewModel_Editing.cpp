// Editing the running order: new, duplicated, replaced, deleted and moved cues, and groups of cues.
#include "CueListViewModel.h"

#include <algorithm>

namespace {

// A cue as the add and insert commands make it.
Cue newCue()
{
    Cue cue;
    cue.title = QStringLiteral("New Cue");
    return cue;
}

// Duplicate and replace take only what describes the cue's content; the rest starts as on a new cue, so a
// copy never inherits a schedule, a preload, switcher commands, a script or a group.
Cue copiedContent(const Cue &source)
{
    Cue cue = newCue();
    cue.title = source.title;
    cue.duration = source.duration;
    cue.notes = source.notes;
    cue.cueType = source.cueType;
    cue.autoAdvance = source.autoAdvance;
    cue.targetDeviceID = source.targetDeviceID;
    cue.channel = source.channel;
    cue.layer = source.layer;
    cue.mediaName = source.mediaName;
    cue.mediaItems = source.mediaItems;
    return cue;
}

// Sorted and without repeats, or none when one of them lies outside a list of count cues.
std::optional<QList<qsizetype>> checkedIndexSet(QList<qsizetype> indices, qsizetype count)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices.isEmpty() || indices.first() < 0 || indices.last() >= count)
        return std::nullopt;
    return indices;
}

} // namespace

std::optional<qsizetype> CueListViewModel::indexOfCue(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_cues.size(); ++i) {
        if (m_cues.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

void CueListViewModel::addCue()
{
    QList<Cue> cues = m_cues;
    cues.append(newCue());
    setCues(cues);
}

void CueListViewModel::insertCue(qsizetype index)
{
    if (index < 0)
        return;
    QList<Cue> cues = m_cues;
    cues.insert(std::min(index, cues.size()), newCue());
    setCues(cues);
}

void CueListViewModel::duplicateCue(qsizetype index)
{
    if (index < 0 || index >= m_cues.size())
        return;
    Cue copy = copiedContent(m_cues.at(index));
    copy.title += QStringLiteral(" (Copy)");
    QList<Cue> cues = m_cues;
    cues.insert(index + 1, copy);
    setCues(cues);
}

bool CueListViewModel::replaceCue(qsizetype target, qsizetype source)
{
    if (target < 0 || target >= m_cues.size() || source < 0 || source >= m_cues.size() || target == source)
        return false;
    // The cue on air is never replaced.
    if (m_currentCueIndex == target)
        return false;
    Cue replacement = copiedContent(m_cues.at(source));
    replacement.id = m_cues.at(target).id;
    QList<Cue> cues = m_cues;
    cues[target] = replacement;
    setCues(cues);
    return true;
}

// Deleting the cue on air makes the show idle (its media stay on their layers); any other cue on air stays
// current wherever it ends up.
void CueListViewModel::deleteCues(const QList<qsizetype> &indices)
{
    const std::optional<QList<qsizetype>> checked = checkedIndexSet(indices, m_cues.size());
    if (!checked)
        return;
    QList<Cue> cues = m_cues;
    for (auto it = checked->crbegin(); it != checked->crend(); ++it)
        cues.removeAt(*it);
    setCues(cues);
}

void CueListViewModel::moveCues(const QList<qsizetype> &indices, qsizetype destination)
{
    const std::optional<QList<qsizetype>> checked = checkedIndexSet(indices, m_cues.size());
    if (!checked || destination < 0 || destination > m_cues.size())
        return;
    QList<Cue> moved;
    QList<Cue> rest;
    qsizetype insertAt = destination;
    for (qsizetype i = 0; i < m_cues.size(); ++i) {
        if (std::binary_search(checked->cbegin(), checked->cend(), i)) {
            moved.append(m_cues.at(i));
            if (i < destination)
                --insertAt;
        } else {
            rest.append(m_cues.at(i));
        }
    }
    for (qsizetype k = 0; k < moved.size(); ++k)
        rest.insert(insertAt + k, moved.at(k));
    setCues(rest);
}

void CueListViewModel::moveCue(qsizetype index)
{
    if (index >= 0 && index < m_cues.size() - 1)
        moveCues({index}, index + 2);
}

void CueListViewModel::createGroup(const QList<qsizetype> &indices, const QString &name)
{
    if (indices.size() < 2)
        return;
    const auto valid = [this](qsizetype index) { return index >= 0 && index < m_cues.size(); };
    std::optional<QUuid> groupID;
    for (const qsizetype index : indices) {
        if (valid(index) && m_cues.at(index).groupID) {
            groupID = m_cues.at(index).groupID;
            break;
        }
    }
    if (!groupID)
        groupID = QUuid::createUuid();
    QString groupName = name;
    if (groupName.isEmpty() && valid(indices.first()))
        groupName = m_cues.at(indices.first()).groupName;

    QList<Cue> cues = m_cues;
    bool changed = false;
    for (const qsizetype index : indices) {
        if (!valid(index))
            continue;
        cues[index].groupID = groupID;
        cues[index].groupName = groupName;
        changed = true;
    }
    if (changed)
        setCues(cues);
}

void CueListViewModel::groupWithNextCue(qsizetype index)
{
    if (index >= 0 && index + 1 < m_cues.size())
        createGroup({index, index + 1}, QString());
}

// A rename is a change of the show even while marking is off.
void CueListViewModel::renameGroup(qsizetype index, const QString &name)
{
    if (index < 0 || index >= m_cues.size() || !m_cues.at(index).groupID)
        return;
    const QUuid groupID = *m_cues.at(index).groupID;
    QList<Cue> cues = m_cues;
    for (Cue &cue : cues) {
        if (cue.groupID == groupID)
            cue.groupName = name;
    }
    setCues(cues);
    setHasUnsavedChanges(true);
}

// The name stays on the cue, so grouping it again without a name brings the old name back. A group is
// never left with one member.
void CueListViewModel::removeFromGroup(qsizetype index)
{
    if (index < 0 || index >= m_cues.size())
        return;
    QList<Cue> cues = m_cues;
    const std::optional<QUuid> groupID = cues.at(index).groupID;
    cues[index].groupID.reset();
    if (groupID) {
        QList<qsizetype> remaining;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (cues.at(i).groupID == groupID)
                remaining.append(i);
        }
        if (remaining.size() == 1)
            cues[remaining.first()].groupID.reset();
    }
    setCues(cues);
}

QList<qsizetype> CueListViewModel::groupMemberIndices(qsizetype index) const
{
    if (index < 0 || index >= m_cues.size() || !m_cues.at(index).groupID)
        return {index};
    QList<qsizetype> members;
    for (qsizetype i = 0; i < m_cues.size(); ++i) {
        if (m_cues.at(i).groupID == m_cues.at(index).groupID)
            members.append(i);
    }
    return members;
}
