// The toolbar's summary of the last media check: how many cues miss their media, or how many were found.
#pragma once

#include <QFrame>

class CueListViewModel;
class QLabel;
class SymbolLabel;

// Follows every change of the check's results; shown once a cue has a definite result and the show has
// cues to check. The texts are fixed Dutch.
class MediaAvailabilityBadge : public QFrame {
    Q_OBJECT
public:
    explicit MediaAvailabilityBadge(CueListViewModel *viewModel, QWidget *parent = nullptr);

    // Whether the badge belongs on screen now, whatever its parent's visibility.
    bool isShown() const { return m_shown; }
    QString text() const;
    bool showsMissing() const { return m_showsMissing; }

private:
    void refresh();

    CueListViewModel *m_viewModel = nullptr;
    SymbolLabel *m_symbol = nullptr;
    QLabel *m_text = nullptr;
    bool m_shown = false;
    bool m_showsMissing = false;
};
