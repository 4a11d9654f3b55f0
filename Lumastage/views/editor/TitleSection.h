// The cue's title.
#pragma once

#include "EditorSection.h"

// Adds no widgets or state to EditorSection, only the form it passes on.
class TitleSection : public EditorSection {
    Q_OBJECT
public:
    explicit TitleSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
