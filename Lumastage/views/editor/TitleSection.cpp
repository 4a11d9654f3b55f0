/*
 * A section with no widgets of its own, whose refresh ignores the cue.
 */
#include "TitleSection.h"

#include "CueDetailView.h"

TitleSection::TitleSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void TitleSection::refresh(const Cue &) {}
