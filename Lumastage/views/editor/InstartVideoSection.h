// A video cue's playout device or local output, its clip, check, source file and test playback.
#pragma once

#include "EditorSection.h"

class InstartVideoSection : public EditorSection {
    Q_OBJECT
public:
    explicit InstartVideoSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;
};
