// A playlist's clips: added, ordered, measured and summed into the cue's duration.
#pragma once

#include "EditorSection.h"

class PlaylistSection : public EditorSection {
    Q_OBJECT
public:
    explicit PlaylistSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;
};
