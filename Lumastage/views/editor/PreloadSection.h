// Whether the next cue is preloaded when this one runs, and a try of this cue's own LOADBG on its server.
#pragma once

#include "EditorSection.h"

class QCheckBox;
class QLabel;
class QPushButton;

class PreloadSection : public EditorSection {
    Q_OBJECT
public:
    explicit PreloadSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    // "Test LOADBG": logs the try, then sends the cue's LOADBG on its device (nothing without a device).
    void testLoadBackground();

    QCheckBox *toggle() const { return m_toggle; }
    QWidget *infoRow() const { return m_info; }
    QWidget *testRow() const { return m_test; }
    QPushButton *testButton() const { return m_testButton; }
    QLabel *lineText() const { return m_line; }

private:
    QCheckBox *m_toggle = nullptr;
    QWidget *m_info = nullptr;
    QWidget *m_test = nullptr;
    QPushButton *m_testButton = nullptr;
    QLabel *m_line = nullptr;
};
