// The cue's notes.
#pragma once

#include "EditorSection.h"

class NotesSection : public EditorSection {
    Q_OBJECT
public:
    explicit NotesSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
