// The overview's cue list: a view over the list model that lays the rows out by their heights and has the
// delegate paint only the rows on screen. Real widgets stand only where the operator types or presses a
// button inside a row: the group rename editor and the running cue's media-item lines.
#pragma once

#include "OverviewRowDelegate.h"

#include <QAbstractItemView>
#include <QHash>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QPropertyAnimation;
class QTimer;
class QVariantAnimation;
class MediaItemControlRow;
class OverviewListModel;

class OverviewListView : public QAbstractItemView {
    Q_OBJECT
public:
    // The part of a row under the pointer.
    enum class Zone { none, bracket, header, line, button, expand, items };

    explicit OverviewListView(OverviewListModel *model, QWidget *parent = nullptr);

    // Set by the overview.
    std::function<bool(const QUuid &)> isSelected;
    std::function<void(const QUuid &)> onEdit;
    std::function<void(const QUuid &)> onPlay;
    std::function<void()> onStop;
    std::function<bool(const MediaItem &)> onPlayItem;
    std::function<void(const MediaItem &)> onStopItem;
    std::function<void(const QUuid &, const QString &)> onRename;
    std::function<void(const QUuid &)> onToggleSelection;
    std::function<void()> onClearSelection;
    // Null cue id: the list's own menu.
    std::function<void(const std::optional<QUuid> &, const QPoint &globalPos)> onContextMenu;
    std::function<bool(const QStringList &texts, const QUuid &target)> onDrop;
    // Runs the platform's drag of the given text; replaceable where no platform drag can run.
    std::function<void(const QString &text)> runDrag;

    OverviewRowDelegate *rowDelegate() const { return m_delegate; }
    // The row's rectangle in the viewport as painted now (a sliding row where it stands mid-slide).
    QRect rowRect(const QUuid &cueID) const;
    OverviewRowGeometry rowGeometry(const QUuid &cueID) const;
    std::optional<QUuid> cueAt(const QPoint &viewportPos, Zone *zone = nullptr) const;

    void centreOn(const QUuid &cueID);
    // Makes the change and lets the rows on screen slide from their old places to their new ones in 0.25 s.
    void animateRowMoves(const std::function<void()> &change);
    bool isSlidingRows() const;

    void startRename(const QUuid &cueID);
    QLineEdit *renameEditor() const { return m_renameEditor; }
    bool isRenaming() const;

    // The running cue's item lines, with their play/stop buttons.
    QList<MediaItemControlRow *> mediaItemLines(const QUuid &cueID) const
    {
        return m_itemWidgets.value(cueID);
    }
    // True for 0.15 s after a click on the cue's line.
    bool isPressed(const QUuid &cueID) const { return m_pressedID == cueID && m_isPressed; }
    double lineScale(const QUuid &cueID) const;
    double lineOpacity(const QUuid &cueID) const;
    double shownProgressFraction(const QUuid &cueID) const;
    bool isAnimatingItems() const;

    // QAbstractItemView
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection &) const override { return {}; }
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = {}) override;
    void reset() override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    int rowHeight(int row) const;
    double itemsOpen(int row) const;
    OverviewRowLook lookOf(int row) const;
    // Content y of the row as painted: its layout place plus what is left of its slide.
    int paintedTop(int row) const;
    QRect contentRect(int row) const;
    void updateRow(int row);
    void refreshLiveTiming(int row);
    void syncChildren();
    void finishRename(bool commit);
    void setHovered(const std::optional<QUuid> &cueID);

    OverviewListModel *m_model = nullptr;
    OverviewRowDelegate *m_delegate = nullptr;
    // Content y of each row's top, and of the end of the list at the back: heights without text layout, so a
    // long show lays out in one quick pass.
    std::vector<int> m_tops;
    std::vector<int> m_heights;

    // The operator's pointer.
    QPoint m_pressPos;
    std::optional<QUuid> m_pressID;
    Zone m_pressZone = Zone::none;
    std::optional<QUuid> m_hoveredID;

    // The press effect of the row last clicked.
    QUuid m_pressedID;
    bool m_isPressed = false;
    double m_pressAmount = 0;
    QVariantAnimation *m_pressAnimation = nullptr;
    QTimer *m_pressTimer = nullptr;

    // The live row's fill glides to each new width.
    QUuid m_fillID;
    double m_shownFraction = 0;
    QVariantAnimation *m_fillAnimation = nullptr;
    qsizetype m_lastPlaylistIndex = -1;
    // The timing text and colour as last painted: the text changes once a second, the tick ten times.
    QString m_lastTimingText;
    QColor m_lastTimingColor;

    // The row whose item lines the operator opens or closes, in motion.
    QUuid m_itemsID;
    QVariantAnimation *m_itemsAnimation = nullptr;

    // Rows sliding to new places: where they stood, relative to where they now belong.
    QHash<QUuid, int> m_slideFrom;
    QVariantAnimation *m_slideAnimation = nullptr;
    QPropertyAnimation *m_scrollAnimation = nullptr;

    QHash<QUuid, QList<MediaItemControlRow *>> m_itemWidgets;
    QLineEdit *m_renameEditor = nullptr;
    QUuid m_renamingID;
};
