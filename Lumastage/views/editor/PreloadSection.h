// Whether the next cue is preloaded, and a try of this cue's LOADBG.
#pragma once

#include "EditorSection.h"

class PreloadSection : public EditorSection {
    Q_OBJECT
public:
    explicit PreloadSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
