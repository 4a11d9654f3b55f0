// A Spreektijd cue's media items with their template data, played and stopped by hand.
#pragma once

#include "EditorSection.h"

class MediaItemsSection : public EditorSection {
    Q_OBJECT
public:
    explicit MediaItemsSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
    bool isShownFor(const Cue &cue) const override;
};
