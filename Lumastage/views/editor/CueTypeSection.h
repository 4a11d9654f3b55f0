// The cue's type, auto-advance and end behaviour, with one line on what the duration means for the type.
#pragma once

#include "EditorSection.h"

class QCheckBox;
class QComboBox;
class QLabel;
class SegmentedPicker;

class CueTypeSection : public EditorSection {
    Q_OBJECT
public:
    explicit CueTypeSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    // What the duration means for a cue of the type.
    static QString typeHint(CueType type);
    // Whether the type has an end behaviour to choose ("Na afloop").
    static bool hasEndAction(CueType type);

    SegmentedPicker *typePicker() const { return m_typePicker; }
    QCheckBox *autoAdvanceBox() const { return m_autoAdvance; }
    QWidget *endActionRow() const { return m_endActionRow; }
    QComboBox *endActionPicker() const { return m_endAction; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *autoAdvanceLine() const { return m_autoAdvanceLine; }

private:
    SegmentedPicker *m_typePicker;
    QCheckBox *m_autoAdvance;
    QWidget *m_endActionRow;
    QComboBox *m_endAction;
    QLabel *m_hint;
    QLabel *m_autoAdvanceLine;
};
