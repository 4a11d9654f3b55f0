// The editor window's content: a header that names the cue as it is now, "Done", and the form bound to the
// cue.
#pragma once

#include "engine/CueListViewModel.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

class CueDetailView;
class MediaSyncManager;
class QLabel;
class QPushButton;

class EditCueContentView : public QWidget {
    Q_OBJECT
public:
    // The model must outlive the view; the sync manager may be null.
    EditCueContentView(CueListViewModel *model, const QUuid &cueID, std::function<void()> onClose,
                       MediaSyncManager *mediaSyncManager, QWidget *parent = nullptr);

    // "Edit Cue — " and the title.
    static QString editorTitle(const QString &cueTitle);

    CueDetailView *form() const { return m_form; }
    QString headerText() const;
    QLabel *header() const { return m_header; }
    QPushButton *doneButton() const { return m_doneButton; }

signals:
    // The header's text changed with the cue's title; the window takes it as its title.
    void editorTitleChanged(const QString &title);
    // The cue has left the show (deleted, or the show replaced): nothing is left to edit here, and a form
    // over the placeholder would take typing that goes nowhere.
    void cueRemoved();

protected:
    // Return runs "Done" while the focus is outside text inputs: a field keeps its Return to commit, and the
    // script and notes editors take it as a line break.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Follows the show's cues: the title into the header, or the cue's leaving.
    void cuesChanged();
    void refreshHeader();

    QPointer<CueListViewModel> m_model;
    QUuid m_cueID;
    std::function<void()> m_onClose;
    QLabel *m_header = nullptr;
    QPushButton *m_doneButton = nullptr;
    CueDetailView *m_form = nullptr;
};
