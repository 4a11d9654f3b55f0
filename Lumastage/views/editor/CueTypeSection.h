// The cue's type, auto-advance and end behaviour, with a hint for each type.
#pragma once

#include "EditorSection.h"

class CueTypeSection : public EditorSection {
    Q_OBJECT
public:
    explicit CueTypeSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
