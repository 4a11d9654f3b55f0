// The show overview tab: the running order as one column of cue rows with groups, selection and live timing.
#pragma once

#include "engine/CueListViewModel.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>

class QDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QPropertyAnimation;
class QVariantAnimation;
class OverviewCueRow;
class OverviewHeader;
class GroupHeaderLabel;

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

    OverviewCueRow *cueRow(const QUuid &cueID) const;
    GroupHeaderLabel *groupHeader(const QUuid &cueID) const;
    QWidget *rowContainer(const QUuid &cueID) const;
    QScrollArea *scrollArea() const { return m_scroll; }
    OverviewHeader *header() const { return m_header; }
    bool isShowingEmptyState() const;
    // Whether the row of the cue stands in a group: a bracket and the tinted background.
    bool rowInGroup(const QUuid &cueID) const;
    bool rowIsSelected(const QUuid &cueID) const;
    // Makes an edit of the running order and lets the rows on screen slide from their old places to their new
    // ones in 0.25 s; the rows are the same widgets, moved, and end exactly where the layout puts them.
    void animateRowMoves(const std::function<void()> &change);
    bool isSlidingRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row;
    void syncRows();
    void restyleRows();
    void refreshTick();
    void centreOnCurrent();
    void finishSlides();
    void scheduleLayoutSettle();
    void settleRowLayouts();
    Row *rowAt(QObject *object) const;
    std::optional<qsizetype> indexOfCue(const QUuid &cueID) const;

    CueListViewModel *m_model = nullptr;
    QSet<QUuid> m_selected;
    QHash<QUuid, Row *> m_rows;
    std::optional<QUuid> m_liveCueID;
    QStackedWidget *m_stack = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listContent = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_emptyState = nullptr;
    OverviewHeader *m_header = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;
    // A pass that lays out again the rows whose look changed is waiting in the event loop.
    bool m_layoutSettleScheduled = false;
    // One animation drives every sliding row from its old y to its new one.
    struct Slide;
    QVariantAnimation *m_slideAnimation = nullptr;
    QList<Slide> m_slides;
    // The cues the open alert will group, fixed when it opened.
    QList<QUuid> m_pendingGroupCueIDs;
    QDialog *m_groupNameAlert = nullptr;
    QPoint m_pressPos;
    std::optional<QUuid> m_pressCueID;
};
