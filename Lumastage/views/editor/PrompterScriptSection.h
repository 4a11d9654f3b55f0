// The cue's prompter script with its word count.
#pragma once

#include "EditorSection.h"

class PrompterScriptSection : public EditorSection {
    Q_OBJECT
public:
    explicit PrompterScriptSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;
};
