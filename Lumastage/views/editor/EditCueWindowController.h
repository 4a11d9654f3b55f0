// Owns the cue editor's window: at most one at a time, opened for a cue and closed by "Done", its own close
// button or the cue's leaving the show, after which the owner is told through onDismiss.
#pragma once

#include "EditCueContentView.h"
#include "sync/MediaSyncManager.h"

#include <QObject>
#include <QPointer>
#include <functional>

class CueListViewModel;
struct Cue;
class QWidget;

class EditCueWindowController : public QObject {
    Q_OBJECT
public:
    explicit EditCueWindowController(QObject *parent = nullptr);
    // Deletes the windows it made: an editor left behind by a main window that has gone would hold the
    // program open.
    ~EditCueWindowController() override;

    // Set by the owner before each show; read when the editor closes, and when a window is built.
    std::function<void()> onDismiss;
    QPointer<MediaSyncManager> mediaSyncManager;

    // Brings the open editor forward (still editing the cue it was opened for), or opens a new window for the
    // cue. A held window that is hidden or minimised is left where it is and is no longer the controller's.
    void show(const Cue &cue, CueListViewModel *model);
    // Closes the editor and runs onDismiss at once; the window's own close handling does not run again.
    void close();

    QWidget *window() const { return m_window; }
    EditCueContentView *contentView() const { return m_contentView; }
    // Shown and not minimised.
    bool isEditorVisible() const;

    static constexpr int defaultWidth = 680;
    static constexpr int defaultHeight = 580;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's own close button: onDismiss after the current turn, if the window is still this
    // controller's; a replaced window only goes away.
    void windowClosed(QWidget *window);

    QPointer<QWidget> m_window;
    QPointer<EditCueContentView> m_contentView;
    // Every window made and not yet deleted, replaced ones included.
    QList<QPointer<QWidget>> m_windows;
};
