// Cues that share a group id go on and off air with the cue that GO, stop or play starts or leaves.
#include "CueListViewModel.h"

// Members get only their main media and their switcher commands: no prompter script, no graphics, no
// preload, and they never become current. A playlist member plays the cue itself, not a clip: clips advance
// only for the current cue.
void CueListViewModel::startGroupedCues(qsizetype index)
{
    for (const Cue &member : groupMembers(index)) {
        if (isLocalOutputCue(member))
            m_casparClient->playCueOnLocalOutput(member);
        else if (member.cueType == CueType::countdown)
            m_casparClient->startCountdown(member);
        else
            m_casparClient->playCue(member);
        runDeviceCommands(member);
    }
}

// Members are taken off without a look at their end action, and a countdown member always loses its
// background layer, since no next cue was preloaded for a member.
void CueListViewModel::stopGroupedCues(qsizetype index)
{
    for (const Cue &member : groupMembers(index)) {
        if (isLocalOutputCue(member))
            m_casparClient->stopCueOnLocalOutput(member);
        else if (member.cueType == CueType::countdown)
            m_casparClient->stopCountdown(member, std::nullopt);
        else
            m_casparClient->stopCue(member);
        stopMediaItems(member);
    }
}

// A copy: the hub's calls must not see the list change under them.
QList<Cue> CueListViewModel::groupMembers(qsizetype index) const
{
    QList<Cue> members;
    if (index < 0 || index >= m_cues.size() || !m_cues.at(index).groupID)
        return members;
    const QUuid groupID = *m_cues.at(index).groupID;
    for (qsizetype i = 0; i < m_cues.size(); ++i) {
        if (i != index && m_cues.at(i).groupID == groupID)
            members.append(m_cues.at(i));
    }
    return members;
}
