#include "PlaylistDefaultDeviceSection.h"

#include "CueDetailView.h"

PlaylistDefaultDeviceSection::PlaylistDefaultDeviceSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
}

void PlaylistDefaultDeviceSection::refresh(const Cue &) {}

bool PlaylistDefaultDeviceSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::playlist;
}
