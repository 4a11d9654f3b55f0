/*
 * Shows the cue's notes in one text box. Each edit the box reports is written straight into the
 * cue through the form's binding, and refresh puts the cue's notes back into the box.
 */
#include "NotesSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "TextEditorBox.h"

#include <QVBoxLayout>

NotesSection::NotesSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    rows()->addWidget(EditorStyle::sectionHeader(QStringLiteral("Notes"), QStringLiteral("note.text")));
    m_editor = new TextEditorBox(QStringLiteral("Add notes here..."), Qt::white, 0.05, 0.15,
                                 FontDesign::rounded, 120);
    rows()->addWidget(m_editor);
    connect(m_editor, &TextEditorBox::textEdited, this,
            [this](const QString &text) { this->form()->cue().update([&](Cue &cue) { cue.notes = text; }); });
}

void NotesSection::refresh(const Cue &cue)
{
    m_editor->refresh(cue.notes);
}
