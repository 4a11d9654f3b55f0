// The switcher and router commands that run when the cue starts.
#pragma once

#include "EditorSection.h"

class DeviceCommandsSection : public EditorSection {
    Q_OBJECT
public:
    explicit DeviceCommandsSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
