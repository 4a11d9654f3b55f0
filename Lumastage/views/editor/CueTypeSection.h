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
    // The explanation line's text: the hint, and the green auto-advance line after it while that is on.
    static QString explanation(CueType type, bool autoAdvance);
    static QString autoAdvanceText();
    // Whether the type has an end behaviour to choose ("Na afloop").
    static bool hasEndAction(CueType type);

    SegmentedPicker *typePicker() const { return m_typePicker; }
    QCheckBox *autoAdvanceBox() const { return m_autoAdvance; }
    QWidget *endActionRow() const { return m_endActionRow; }
    QComboBox *endActionPicker() const { return m_endAction; }
    QLabel *hintLabel() const { return m_hint; }

private:
    SegmentedPicker *m_typePicker;
    QCheckBox *m_autoAdvance;
    QWidget *m_endActionRow;
    QComboBox *m_endAction;
    // Fixed texts only, as rich text for the green part.
    QLabel *m_hint;
};
