// The cue's notes, free text for the operator.
#pragma once

#include "EditorSection.h"

class TextEditorBox;

class NotesSection : public EditorSection {
    Q_OBJECT
public:
    explicit NotesSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    TextEditorBox *editorBox() const { return m_editor; }

private:
    TextEditorBox *m_editor = nullptr;
};
