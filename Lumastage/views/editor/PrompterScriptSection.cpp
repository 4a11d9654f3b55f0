#include "PrompterScriptSection.h"

#include "CueDetailView.h"

PrompterScriptSection::PrompterScriptSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
}

void PrompterScriptSection::refresh(const Cue &) {}
