#include "NotesSection.h"

#include "CueDetailView.h"

NotesSection::NotesSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void NotesSection::refresh(const Cue &) {}
