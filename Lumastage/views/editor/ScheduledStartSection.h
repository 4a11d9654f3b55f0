// The cue's own start time: set, changed or cleared, with the time left.
#pragma once

#include "EditorSection.h"

class ScheduledStartSection : public EditorSection {
    Q_OBJECT
public:
    explicit ScheduledStartSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
