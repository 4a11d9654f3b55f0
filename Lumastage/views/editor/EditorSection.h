// One block of the cue editor's form: it reads the cue through the form's binding and writes every edit back
// at once; it keeps no copy of the cue.
#pragma once

#include "model/Cue.h"

#include <QWidget>

class CueDetailView;
class QVBoxLayout;

class EditorSection : public QWidget {
    Q_OBJECT
public:
    explicit EditorSection(CueDetailView *form, QWidget *parent = nullptr);

    // Brings every control in line with the cue and the form's state, in place: no widget is rebuilt unless
    // what it lists changed, text is set only when it differs, and no change signal goes out.
    virtual void refresh(const Cue &cue) = 0;
    // Whether the form shows the section for this cue (by its type).
    virtual bool isShownFor(const Cue &cue) const;

protected:
    CueDetailView *form() const { return m_form; }
    // The section's rows, 10 apart, aligned to the leading edge.
    QVBoxLayout *rows() const { return m_rows; }

private:
    CueDetailView *m_form;
    QVBoxLayout *m_rows;
};
