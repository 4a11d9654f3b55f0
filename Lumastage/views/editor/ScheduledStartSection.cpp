#include "ScheduledStartSection.h"

#include "CueDetailView.h"

ScheduledStartSection::ScheduledStartSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
}

void ScheduledStartSection::refresh(const Cue &) {}
