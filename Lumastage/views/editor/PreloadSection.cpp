/*
 * Builds on EditorSection alone; refresh takes the cue and changes nothing.
 */
#include "PreloadSection.h"

#include "CueDetailView.h"

PreloadSection::PreloadSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void PreloadSection::refresh(const Cue &) {}
