// The cue's prompter script with its word count; the engine sends it to the prompter when the cue starts.
#pragma once

#include "EditorSection.h"

#include <QString>

class QLabel;
class TextEditorBox;

class PrompterScriptSection : public EditorSection {
    Q_OBJECT
public:
    explicit PrompterScriptSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    // Words are what plain spaces (U+0020) separate; line breaks, tabs and non-breaking spaces do not.
    static qsizetype wordCount(const QString &script);
    // "<n> woorden" (also for one), or empty for an empty script, which shows no count.
    static QString wordCountText(const QString &script);

    QLabel *wordCountLabel() const { return m_wordCount; }
    TextEditorBox *editorBox() const { return m_editor; }

private:
    QLabel *m_wordCount = nullptr;
    TextEditorBox *m_editor = nullptr;
};
