// The device, channel and layer that new clips of a playlist inherit.
#pragma once

#include "EditorSection.h"

class PlaylistDefaultDeviceSection : public EditorSection {
    Q_OBJECT
public:
    explicit PlaylistDefaultDeviceSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;
};
