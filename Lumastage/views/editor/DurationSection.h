// The cue's duration in minutes and seconds, shown as a badge in the colour of its type.
#pragma once

#include "EditorSection.h"

class DurationSection : public EditorSection {
    Q_OBJECT
public:
    explicit DurationSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
