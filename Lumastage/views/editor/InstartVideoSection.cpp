#include "InstartVideoSection.h"

#include "CueDetailView.h"

InstartVideoSection::InstartVideoSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
}

void InstartVideoSection::refresh(const Cue &) {}

bool InstartVideoSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::instart;
}
