#include "PlaylistSection.h"

#include "CueDetailView.h"

PlaylistSection::PlaylistSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void PlaylistSection::refresh(const Cue &) {}

bool PlaylistSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::playlist;
}
