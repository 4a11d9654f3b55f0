// A Countdown cue's timer template, background clip, colours, message and presets.
#pragma once

#include "EditorSection.h"

class CountdownSection : public EditorSection {
    Q_OBJECT
public:
    explicit CountdownSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;
};
