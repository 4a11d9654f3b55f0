// The show overview tab: the running order as one column of cue rows with groups, selection and live timing.
#pragma once

#include "engine/CueListViewModel.h"

#include <QRect>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;
class QDialog;
class QMenu;
class QStackedWidget;
class OverviewCueRow;
class OverviewHeader;
class OverviewListModel;
class OverviewListView;

class ShowOverviewView : public QWidget {
    Q_OBJECT
public:
    // The model must outlive the view.
    explicit ShowOverviewView(CueListViewModel *viewModel, QWidget *parent = nullptr);
    ~ShowOverviewView() override;

    // Set by the main window.
    std::function<void(const Cue &)> onEditCue;
    std::function<void(qsizetype)> onInsertCue;
    // Opens the picker that puts another cue's content in place of this cue.
    std::function<void(const QUuid &)> onReplaceCue;

    // The time until a scheduled start as "mm:ss", minutes not wrapped into hours; below 0, or not finite, 0.
    // The banner's countdown is written by the same rule.
    static QString formatTimeUntil(double seconds);

    // Cue ids, so that a moved cue stays selected and a deleted one drops out.
    const QSet<QUuid> &selectedCueIDs() const { return m_selected; }
    void toggleSelection(const QUuid &cueID);
    void clearSelection();
    // Positions of the selected cues that are still in the show, ascending.
    QList<qsizetype> selectedIndices() const;

    // Accepts a drop of the dragged texts on the row of the cue with the given id; false when refused.
    bool handleDrop(const QStringList &texts, const QUuid &targetCueID);
    void moveRunningCueUp();
    void moveRunningCueDown();

    // The menus, built without being shown so they can be read and triggered; the caller owns the menu.
    // Each action finds its cue by id when it runs, so a menu left open across an edit acts on its own cue.
    QMenu *buildCueContextMenu(const QUuid &cueID, QWidget *parent = nullptr);
    QMenu *buildMultiSelectionMenu(QWidget *parent = nullptr);
    QMenu *buildSingleCueMenu(const QUuid &cueID, QWidget *parent = nullptr);
    QMenu *buildViewMenu(QWidget *parent = nullptr);
    // The group-name alert for the cues selected when it was opened; opened without blocking, null when shut.
    void openGroupNameAlert();
    QDialog *groupNameAlert() const { return m_groupNameAlert; }

    // The figures of the cue's row; null for a cue not in the show.
    const OverviewCueRow *cueRow(const QUuid &cueID) const;
    // The text of the group header above the cue's row; none where the row carries no header.
    std::optional<QString> groupHeaderText(const QUuid &cueID) const;
    // The row's rectangle in the list's viewport, as painted now.
    QRect rowRect(const QUuid &cueID) const;
    OverviewListView *list() const { return m_list; }
    OverviewListModel *listModel() const { return m_listModel; }
    QAbstractScrollArea *scrollArea() const;
    OverviewHeader *header() const { return m_header; }
    bool isShowingEmptyState() const;
    // Whether the row of the cue stands in a group: a bracket and the tinted background.
    bool rowInGroup(const QUuid &cueID) const;
    bool rowIsSelected(const QUuid &cueID) const;
    // Makes an edit of the running order and lets the rows on screen slide from their old places to their new
    // ones in 0.25 s; every row ends exactly where the layout puts it.
    void animateRowMoves(const std::function<void()> &change);
    bool isSlidingRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncSelection();
    void centreOnCurrent();
    void repaintSelection(const QSet<QUuid> &before);
    std::optional<qsizetype> indexOfCue(const QUuid &cueID) const;

    CueListViewModel *m_model = nullptr;
    QSet<QUuid> m_selected;
    QStackedWidget *m_stack = nullptr;
    OverviewListModel *m_listModel = nullptr;
    OverviewListView *m_list = nullptr;
    QWidget *m_emptyState = nullptr;
    OverviewHeader *m_header = nullptr;
    // The cues the open alert will group, fixed when it opened.
    QList<QUuid> m_pendingGroupCueIDs;
    QDialog *m_groupNameAlert = nullptr;
};
