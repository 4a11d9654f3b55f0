#include "MediaItemsSection.h"

#include "CueDetailView.h"

MediaItemsSection::MediaItemsSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void MediaItemsSection::refresh(const Cue &) {}

bool MediaItemsSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::talk;
}
