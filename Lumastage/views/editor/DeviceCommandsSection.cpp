#include "DeviceCommandsSection.h"

#include "CueDetailView.h"

DeviceCommandsSection::DeviceCommandsSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
}

void DeviceCommandsSection::refresh(const Cue &) {}
