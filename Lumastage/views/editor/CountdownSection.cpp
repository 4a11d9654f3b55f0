#include "CountdownSection.h"

#include "CueDetailView.h"

CountdownSection::CountdownSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void CountdownSection::refresh(const Cue &) {}

bool CountdownSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::countdown;
}
