// The cue's title: every keystroke lands in the show.
#pragma once

#include "EditorSection.h"

class QLineEdit;

class TitleSection : public EditorSection {
    Q_OBJECT
public:
    explicit TitleSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    QLineEdit *titleField() const { return m_field; }

private:
    QLineEdit *m_field;
};
