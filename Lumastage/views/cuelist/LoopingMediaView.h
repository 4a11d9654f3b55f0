// The looping tab: the show's looping-media entries, clips that a playout server repeats on a fixed channel
// and layer, started and stopped by hand apart from the cue list.
#pragma once

#include "engine/CueListViewModel.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class LoopItemRow;
class MediaBrowserView;
class PaintedButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class LoopingMediaView : public QWidget {
    Q_OBJECT
public:
    // The model must outlive the view.
    explicit LoopingMediaView(CueListViewModel *viewModel, QWidget *parent = nullptr);

    // The layer a new entry gets: one above the highest in use, 50 for an empty list.
    static qint64 nextLayer(const QList<LoopItem> &items);

    // Operations on an entry by its position in the list; a position outside it does nothing.
    void addLoopItem();
    void startAll();
    void stopAll();
    void startLoop(qsizetype position);
    void stopLoop(qsizetype position);
    void deleteLoopItem(qsizetype position);
    void loadMediaList(qsizetype position);
    void openMediaBrowser(qsizetype position);

    LoopItemRow *row(const QUuid &id) const { return m_rows.value(id); }
    // The rows in the order shown.
    QList<LoopItemRow *> rows() const;
    bool isShowingEmptyState() const;
    PaintedButton *startAllButton() const { return m_startAll; }
    PaintedButton *stopAllButton() const { return m_stopAll; }
    PaintedButton *addButton() const { return m_add; }
    // The browser sheet opened from a row, while it is open.
    MediaBrowserView *mediaBrowser() const;

private:
    void syncRows();
    std::optional<qsizetype> positionOf(const QUuid &id) const;

    CueListViewModel *m_model = nullptr;
    QHash<QUuid, LoopItemRow *> m_rows;
    QList<QUuid> m_order;
    // Counts the stops of each entry, so a PLAY whose send completes after a stop does not mark it running.
    QHash<QUuid, quint64> m_stopCounts;
    PaintedButton *m_startAll = nullptr;
    PaintedButton *m_stopAll = nullptr;
    PaintedButton *m_add = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_emptyState = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QPointer<MediaBrowserView> m_browser;
};
