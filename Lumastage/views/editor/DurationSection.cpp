#include "DurationSection.h"

#include "CueDetailView.h"

DurationSection::DurationSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void DurationSection::refresh(const Cue &) {}
