/*
 * Binds the cue-type section to the form through EditorSection's constructor.
 */
#include "CueTypeSection.h"

#include "CueDetailView.h"

CueTypeSection::CueTypeSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent) {}

void CueTypeSection::refresh(const Cue &) {}
