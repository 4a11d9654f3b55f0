/*
 * Shows the engine's running order as a hand-laid-out QAbstractItemView over OverviewListModel:
 * relayout keeps each row's top and height in m_tops and m_heights, and paintEvent hands each row
 * to OverviewRowDelegate together with a look built from the view's own state (hover, press, fill,
 * items opening, renaming). The model's reset, dataChanged, layoutChanged and liveTimingChanged
 * lead either to a fresh layout or to repaints of single regions, and each ends in syncChildren,
 * which places the live cue's media-item widgets and the rename editor. Mouse presses are sorted
 * into zones by cueAt and turned into the onEdit, onPlay, onStop, onRename and onDrop callbacks.
 * Five animations drive press, fill, opening items, sliding rows and scrolling, and the layout
 * must exist before any painting or hit test.
 */
#include "OverviewListView.h"

#include "MediaItemControlRow.h"
#include "OverviewListModel.h"
#include "model/AppLanguage.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// 8 above the first row and below the last, 2 between rows.
const int listMargin = 8;
const int rowSpacing = 2;

// The parent owns the animation and deletes it with the view. The duration goes through scaledMs,
// and the start and end values are left to the caller.
QVariantAnimation *rowAnimation(QObject *parent, int durationMs, QEasingCurve::Type curve)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(scaledMs(durationMs));
    animation->setEasingCurve(curve);
    return animation;
}

// The animation is stopped before the values are set, so a glide that is still running restarts
// from the given value. Callers pass the value on screen, so nothing jumps.
void runFromTo(QVariantAnimation *animation, const QVariant &from, const QVariant &to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

// Text for a drag: the cue id without braces, in upper case. dropEvent passes it on unchanged to
// onDrop, which has to read it back.
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

OverviewListView::OverviewListView(OverviewListModel *model, QWidget *parent)
    : QAbstractItemView(parent), m_model(model)
{
    m_delegate = new OverviewRowDelegate(this);
    // The delegate asks the view for each row's look, so hover, press and fill state live in the
    // view and not in the model.
    m_delegate->lookFor = [this](const QModelIndex &index) { return lookOf(index.row()); };
    setItemDelegate(m_delegate);
    // Qt's own selection is off. The view shows selection through the isSelected callback and
    // changes it through onToggleSelection and onClearSelection.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // With the bar always shown, the viewport's width stays the same whether or not the rows fill
    // more than one screen.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Mouse tracking sends mouseMoveEvent with no button held, and that is what drives hover.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    // The default drag carries the cue id as plain text. QDrag::exec blocks until the drag ends.
    runDrag = [this](const QString &text) {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setText(text);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    };
    // Each tick repaints only the live row's timing and fill through refreshLiveTiming, not the
    // whole row.
    connect(m_model, &OverviewListModel::liveTimingChanged, this, &OverviewListView::refreshLiveTiming);
    // Cues moved: the rows are laid out again at once, so that a slide finds their new places.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        relayout();
        viewport()->update();
        syncChildren();
    });

    // There is one rename editor for the whole list. As a child of the viewport it uses the same
    // coordinates as rowGeometry, and it stays hidden until startRename.
    m_renameEditor = new QLineEdit(viewport());
    m_renameEditor->setFrame(false);
    m_renameEditor->setFont(appFont(11, QFont::Medium, FontDesign::rounded));
    QPalette editorPalette = m_renameEditor->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    editorPalette.setColor(QPalette::Text, namedColor(NamedColor::purple));
    editorPalette.setColor(QPalette::PlaceholderText, namedColor(NamedColor::purple, 0.4));
    m_renameEditor->setPalette(editorPalette);
    m_renameEditor->setPlaceholderText(
        AppLanguage::shared().localized(QStringLiteral("cue.group_name_placeholder")));
    // The filter lets Escape cancel a rename, as shown in eventFilter.
    m_renameEditor->installEventFilter(this);
    m_renameEditor->hide();
    // Return commits the name, and Escape (in eventFilter) drops it. Nothing else shown here
    // closes the editor.
    connect(m_renameEditor, &QLineEdit::returnPressed, this, [this] { finishRename(true); });

    // The press effect eases in and out over 0.1 s; isPressed itself lasts 0.15 s after the click.
    m_pressAnimation = rowAnimation(this, 100, QEasingCurve::InOutQuad);
    // Each frame of the press effect repaints only the pressed row's line region.
    connect(m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pressAmount = value.toDouble();
        // rowOf gives -1 once the pressed cue has left the show, and then there is nothing to
        // repaint.
        const int row = m_model->rowOf(m_pressedID);
        if (row >= 0)
            viewport()->update(rowGeometry(m_pressedID).line);
    });
    // m_isPressed holds for 150 ms (scaled) from the click. The press amount then eases back to 0
    // from wherever it stands.
    m_pressTimer = new QTimer(this);
    m_pressTimer->setSingleShot(true);
    m_pressTimer->setInterval(scaledMs(150));
    connect(m_pressTimer, &QTimer::timeout, this, [this] {
        m_isPressed = false;
        runFromTo(m_pressAnimation, m_pressAmount, 0.0);
    });
    // The fill glides to each new width over 0.1 s, linearly, so ten ticks a second read as steady motion.
    m_fillAnimation = rowAnimation(this, 100, QEasingCurve::Linear);
    connect(m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double before = m_shownFraction;
        m_shownFraction = value.toDouble();
        if (m_model->rowOf(m_fillID) < 0)
            return;
        // Only the stretch between the old and the new end of the fill, and only once it moved a pixel: a
        // 0.1 s glide moves a long cue's fill by a pixel or two.
        const QRect bar = rowGeometry(m_fillID).bar;
        // Example: a bar at x 20 that is 300 wide, moving from 0.5 to 0.505. from = 20 + 150 = 170
        // and to = 20 + lround(151.5) = 172, so the repaint covers x 167 with width 8.
        const int from = bar.left() + int(std::lround(std::clamp(before, 0.0, 1.0) * bar.width()));
        const int to = bar.left() + int(std::lround(std::clamp(m_shownFraction, 0.0, 1.0) * bar.width()));
        if (from != to)
            viewport()->update(
                QRect(std::min(from, to) - 3, bar.top(), std::abs(to - from) + 6, bar.height()));
    });
    // The expand button opens and closes the item lines in 0.2 s; the block grows from the top.
    m_itemsAnimation = rowAnimation(this, 200, QEasingCurve::InOutQuad);
    // Heights change on every frame, so each frame lays the rows out again, repaints everything
    // and moves the item widgets.
    connect(m_itemsAnimation, &QVariantAnimation::valueChanged, this, [this] {
        relayout();
        viewport()->update();
        syncChildren();
    });
    connect(m_itemsAnimation, &QVariantAnimation::finished, this, [this] {
        // Once m_itemsID is cleared, itemsOpen falls back to the model's mediaItemsVisible.
        m_itemsID = QUuid();
        relayout();
        viewport()->update();
        syncChildren();
    });
    // The slide runs t from 0 to 1. paintedTop scales each sliding row's offset by 1 − t.
    m_slideAnimation = rowAnimation(this, 250, QEasingCurve::InOutQuad);
    m_slideAnimation->setStartValue(0.0);
    m_slideAnimation->setEndValue(1.0);
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this] {
        viewport()->update();
        syncChildren();
    });
    connect(m_slideAnimation, &QVariantAnimation::finished, this, [this] {
        // Every row ends exactly in its layout place.
        m_slideFrom.clear();
        viewport()->update();
        syncChildren();
    });
    // This animates the scroll bar's value directly; only centreOn uses it.
    m_scrollAnimation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(scaledMs(300));
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Last: taking the model lays the rows out, with every part above in place.
    setModel(m_model);
    // The layout fills m_tops and m_heights, which cueAt and paintEvent index by row.
    relayout();
}

// ---- layout ----

double OverviewListView::itemsOpen(int row) const
{
    // While the items animation runs for this cue, the row's openness is the animation's value.
    // Otherwise it is 1 or 0 from the model, e.g. 0.4 halfway through a 0→1 glide that has eased
    // past 0.4.
    const OverviewCueRow &r = m_model->row(row);
    if (!m_itemsID.isNull() && r.cue().id == m_itemsID &&
        m_itemsAnimation->state() == QAbstractAnimation::Running)
        return m_itemsAnimation->currentValue().toDouble();
    return r.mediaItemsVisible() ? 1.0 : 0.0;
}

int OverviewListView::rowHeight(int row) const
{
    // Height depends on openness, so a row grows frame by frame while its items open.
    return m_delegate->rowHeight(m_model->row(row), itemsOpen(row));
}

// The tops are running sums. With heights 40 and 60: the tops are 8 and 50, and the last entry,
// the total height, is 50 + 60 + 8 = 118. An empty list has a total of 0. m_tops always has one
// entry more than there are rows.
void OverviewListView::relayout()
{
    const int n = m_model->rowCount();
    m_heights.resize(size_t(n));
    m_tops.resize(size_t(n) + 1);
    int y = listMargin;
    for (int i = 0; i < n; ++i) {
        m_tops[size_t(i)] = y;
        m_heights[size_t(i)] = rowHeight(i);
        y += m_heights[size_t(i)] + rowSpacing;
    }
    m_tops[size_t(n)] = n > 0 ? y - rowSpacing + listMargin : 0;
    // The new total height sets the scroll range.
    updateGeometries();
}

void OverviewListView::updateGeometries()
{
    // The range is never negative. For example, a total of 118 in a viewport of 100 scrolls from 0
    // to 18.
    const int total = m_tops.empty() ? 0 : m_tops.back();
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

// With ScrollPerPixel, the scroll value is the offset in pixels.
int OverviewListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

// A row that is sliding is drawn at its layout top plus its stored offset, scaled down to 0.
// Example: a row moving from 8 to 60 has offset −52, and at t = 0.25 it is drawn at 60 − 39 = 21.
// When no slide is running t counts as 1, even if the map still holds the row.
int OverviewListView::paintedTop(int row) const
{
    int top = m_tops[size_t(row)];
    if (!m_slideFrom.isEmpty()) {
        const auto it = m_slideFrom.constFind(m_model->row(row).cue().id);
        if (it != m_slideFrom.cend()) {
            const double t = m_slideAnimation->state() == QAbstractAnimation::Running
                                 ? m_slideAnimation->currentValue().toDouble()
                                 : 1.0;
            top += int(std::lround(*it * (1.0 - t)));
        }
    }
    return top;
}

// The rect is in content coordinates (not scrolled), spans the full viewport width and starts at
// the painted top, so a sliding row is hit and painted where it is seen.
QRect OverviewListView::contentRect(int row) const
{
    return QRect(0, paintedTop(row), viewport()->width(), m_heights[size_t(row)]);
}

// The rect is in viewport coordinates. It is empty for an unknown cue, or while the layout lacks
// the row.
QRect OverviewListView::rowRect(const QUuid &cueID) const
{
    const int row = m_model->rowOf(cueID);
    if (row < 0 || size_t(row) >= m_heights.size())
        return {};
    return contentRect(row).translated(0, -verticalOffset());
}

// The delegate's part rects are in viewport coordinates. An unknown cue gives empty rects, so the
// update calls that use them repaint nothing.
OverviewRowGeometry OverviewListView::rowGeometry(const QUuid &cueID) const
{
    const int row = m_model->rowOf(cueID);
    if (row < 0 || size_t(row) >= m_heights.size())
        return {};
    return m_delegate->geometry(m_model->row(row), rowRect(cueID), itemsOpen(row));
}

QRect OverviewListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || size_t(index.row()) >= m_heights.size())
        return {};
    return contentRect(index.row()).translated(0, -verticalOffset());
}

// Hit testing goes through cueAt, so gaps between rows give an invalid index.
QModelIndex OverviewListView::indexAt(const QPoint &point) const
{
    const std::optional<QUuid> id = cueAt(point);
    return id ? m_model->index(m_model->rowOf(*id)) : QModelIndex();
}

// The search leaves out the last entry of m_tops, the total height. upper_bound finds the first
// top above y, and the entry before it is the row's. Example: with tops 8 and 50 and a first row
// 40 high, y = 49 finds row 0. But 49 ≥ 8 + 40, so the point lies in the gap and gives nullopt.
std::optional<QUuid> OverviewListView::cueAt(const QPoint &pos, Zone *zone) const
{
    if (zone)
        *zone = Zone::none;
    const int y = pos.y() + verticalOffset();
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - (m_tops.empty() ? 0 : 1), y);
    int row = int(it - m_tops.begin()) - 1;
    // The rowCount check also covers a layout that has fallen behind the model.
    if (row < 0 || row >= m_model->rowCount() || y >= m_tops[size_t(row)] + m_heights[size_t(row)])
        return std::nullopt;
    const OverviewCueRow &r = m_model->row(row);
    if (zone) {
        // The zones are tested in order, so where rects overlap the earlier one wins. Empty
        // expand, header and bracket rects are skipped, and any other point in the row counts as
        // items.
        const OverviewRowGeometry g =
            m_delegate->geometry(r, contentRect(row).translated(0, -verticalOffset()), itemsOpen(row));
        if (g.button.contains(pos))
            *zone = Zone::button;
        else if (!g.expand.isNull() && g.expand.contains(pos))
            *zone = Zone::expand;
        else if (g.line.contains(pos))
            *zone = Zone::line;
        else if (!g.header.isNull() && g.header.contains(pos))
            *zone = Zone::header;
        else if (!g.bracket.isNull() && g.bracket.contains(pos))
            *zone = Zone::bracket;
        else
            *zone = Zone::items;
    }
    return r.cue().id;
}

// An empty body means Qt's own calls to scrollTo never move the list.
void OverviewListView::scrollTo(const QModelIndex &, ScrollHint)
{
    // The list scrolls only by the operator and to centre the running cue.
}

// The target puts the row's centre mid-viewport, clamped to the scroll range. Example: a centre at
// y 500 in a viewport 300 high gives 350. Nothing happens when the view is hidden or the cue is
// unknown.
void OverviewListView::centreOn(const QUuid &cueID)
{
    const int row = m_model->rowOf(cueID);
    if (row < 0 || size_t(row) >= m_heights.size() || !isVisible())
        return;
    QScrollBar *bar = verticalScrollBar();
    const int target = contentRect(row).center().y() - viewport()->height() / 2;
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    m_scrollAnimation->start();
}

// ---- model changes ----

void OverviewListView::reset()
{
    QAbstractItemView::reset();
    relayout();
    // A row that went live through the change starts its fill where it stands.
    if (const std::optional<int> live = m_model->liveRow()) {
        const OverviewCueRow &r = m_model->row(*live);
        if (r.cue().id != m_fillID) {
            m_fillAnimation->stop();
            m_fillID = r.cue().id;
            m_shownFraction = r.progressFraction();
            m_lastPlaylistIndex = r.playlistIndex();
        }
    }
    viewport()->update();
    syncChildren();
}

// A newly active row is taken into the fill state without a glide. If any changed row's height
// differs, everything is laid out again and repainted, since the rows below it move. Otherwise
// only the changed rows are repainted. The loops stop at the laid-out row count.
void OverviewListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QList<int> &)
{
    bool heightChanged = false;
    for (int row = topLeft.row(); row <= bottomRight.row() && size_t(row) < m_heights.size(); ++row) {
        const OverviewCueRow &r = m_model->row(row);
        if (r.isActive() && r.cue().id != m_fillID) {
            m_fillAnimation->stop();
            m_fillID = r.cue().id;
            m_shownFraction = r.progressFraction();
            m_lastPlaylistIndex = r.playlistIndex();
        }
        if (rowHeight(row) != m_heights[size_t(row)])
            heightChanged = true;
    }
    if (heightChanged) {
        relayout();
        viewport()->update();
    } else {
        for (int row = topLeft.row(); row <= bottomRight.row() && size_t(row) < m_heights.size(); ++row)
            updateRow(row);
    }
    syncChildren();
}

// Rows off screen are not repainted.
void OverviewListView::updateRow(int row)
{
    const QRect rect = contentRect(row).translated(0, -verticalOffset());
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void OverviewListView::refreshLiveTiming(int row)
{
    if (size_t(row) >= m_heights.size())
        return;
    const OverviewCueRow &r = m_model->row(row);
    const QRect rect = contentRect(row).translated(0, -verticalOffset());
    const bool onScreen = isVisible() && rect.intersects(viewport()->rect());
    const double target = r.progressFraction();
    // When the fill follows a new cue, it starts at that cue's value with no glide.
    if (r.cue().id != m_fillID) {
        m_fillID = r.cue().id;
        m_shownFraction = target;
    }
    if (!onScreen) {
        // A row not on screen takes its width at once: nothing would see it glide.
        m_fillAnimation->stop();
        m_shownFraction = target;
        m_lastPlaylistIndex = r.playlistIndex();
        return;
    }
    const OverviewRowGeometry g = m_delegate->geometry(r, rect, itemsOpen(row));
    // Another playlist index repaints the whole line region, as the clip's name and its segment
    // change.
    if (r.playlistIndex() != m_lastPlaylistIndex) {
        // Another clip: its name beside the title and its segment change.
        m_lastPlaylistIndex = r.playlistIndex();
        viewport()->update(g.line);
    }
    const QString text = r.timingText();
    const QColor color = r.timingColor();
    // The text and colour are cached, so the timing area repaints only when they change and not on
    // every tick.
    if (text != m_lastTimingText || color != m_lastTimingColor) {
        m_lastTimingText = text;
        m_lastTimingColor = color;
        viewport()->update(m_delegate->timingRect(r, g));
        // The fill's gradient spans the fill: once a second the whole bar takes the stretch of its end.
        viewport()->update(g.bar);
    }
    // A glide already headed for this target, or a stopped fill already showing it, needs nothing.
    // Restarting on every tick would restart the glide.
    const bool running = m_fillAnimation->state() == QAbstractAnimation::Running;
    if (running && m_fillAnimation->endValue().toDouble() == target)
        return;
    if (!running && m_shownFraction == target)
        return;
    // A step of a pixel or two is as smooth at ten steps a second as in a glide; only a longer one glides,
    // which spares the animation timer on a long cue.
    if (std::abs(target - m_shownFraction) * g.bar.width() <= 2.0 && !running) {
        const double before = m_shownFraction;
        m_shownFraction = target;
        const int from = g.bar.left() + int(std::lround(std::clamp(before, 0.0, 1.0) * g.bar.width()));
        const int to = g.bar.left() + int(std::lround(std::clamp(target, 0.0, 1.0) * g.bar.width()));
        if (from != to)
            viewport()->update(
                QRect(std::min(from, to) - 3, g.bar.top(), std::abs(to - from) + 6, g.bar.height()));
        return;
    }
    // The glide starts from the value on screen, so a glide in progress carries on smoothly.
    runFromTo(m_fillAnimation, m_shownFraction, target);
}

// ---- painting ----

OverviewRowLook OverviewListView::lookOf(int row) const
{
    const OverviewCueRow &r = m_model->row(row);
    const QUuid &id = r.cue().id;
    OverviewRowLook look;
    look.selected = isSelected && isSelected(id);
    look.hovered = m_hoveredID == id;
    look.press = id == m_pressedID ? m_pressAmount : 0.0;
    look.shownFraction = r.isActive() && id == m_fillID ? m_shownFraction : r.progressFraction();
    look.itemsOpen = itemsOpen(row);
    look.itemWidgets = r.isActive();
    // This is true only while the editor stands over this row's header.
    look.renaming = m_renameEditor->isVisible() && id == m_renamingID;
    return look;
}

// Drawing starts at the first row that reaches the damaged area and stops once a top passes its
// bottom. Rows that are sliding are left out of that pass and drawn afterwards at their painted
// place, so they lie over the rows at rest.
void OverviewListView::paintEvent(QPaintEvent *event)
{
    if (m_tops.empty() || m_model->rowCount() == 0)
        return;
    QPainter painter(viewport());
    const int offset = verticalOffset();
    const QRect area = event->rect();
    const int top = area.top() + offset;
    const int bottom = area.bottom() + offset;
    const auto paintOne = [&](int row) {
        const QRect rect = contentRect(row).translated(0, -offset);
        if (rect.intersects(area))
            m_delegate->paintRow(painter, rect, m_model->row(row), lookOf(row));
    };
    // This finds the row starting at or above the area's top. An area in the top margin gives −1,
    // which is raised to 0.
    int row = int(std::upper_bound(m_tops.begin(), m_tops.end() - 1, top) - m_tops.begin()) - 1;
    row = std::max(row, 0);
    for (; row < m_model->rowCount() && m_tops[size_t(row)] <= bottom; ++row) {
        if (!m_slideFrom.isEmpty() && m_slideFrom.contains(m_model->row(row).cue().id))
            continue;
        paintOne(row);
    }
    // Sliding rows stand where their slide has brought them, on screen or coming in.
    for (auto it = m_slideFrom.cbegin(); it != m_slideFrom.cend(); ++it) {
        const int at = m_model->rowOf(it.key());
        if (at >= 0)
            paintOne(at);
    }
}

// Page step and range follow the viewport's height, and the item widgets and editor take their new
// place.
void OverviewListView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
    syncChildren();
}

// After the base scroll, the item lines and the rename editor are moved to the new offset.
void OverviewListView::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    syncChildren();
}

// ---- child widgets ----

void OverviewListView::syncChildren()
{
    // The running cue's item lines: widgets kept by cue and item, so a line that plays keeps its state across
    // edits of its cue; a cue that stops being live keeps its lines hidden and stopped.
    const std::optional<int> live = m_model->liveRow();
    const QUuid liveID = live ? m_model->row(*live).cue().id : QUuid();
    // Widgets of cues that have left the show are deleted. Those of cues that are no longer live
    // are stopped and hidden, but kept.
    for (auto it = m_itemWidgets.begin(); it != m_itemWidgets.end();) {
        if (m_model->rowOf(it.key()) < 0) {
            qDeleteAll(it.value());
            it = m_itemWidgets.erase(it);
            continue;
        }
        if (it.key() != liveID)
            for (MediaItemControlRow *line : std::as_const(it.value())) {
                line->setParentActive(false);
                line->hide();
            }
        ++it;
    }
    if (live) {
        const OverviewCueRow &r = m_model->row(*live);
        // operator[] makes an empty list the first time a cue goes live.
        QList<MediaItemControlRow *> &lines = m_itemWidgets[liveID];
        // Existing lines are found by item id and taken when reused. Those left over belong to
        // items that are gone and are deleted after the loop. The new list follows the order of
        // the cue's media items.
        QHash<QUuid, MediaItemControlRow *> old;
        for (MediaItemControlRow *line : std::as_const(lines))
            old.insert(line->item().id, line);
        lines.clear();
        for (const MediaItem &item : r.cue().mediaItems) {
            MediaItemControlRow *line = old.take(item.id);
            if (!line) {
                line = new MediaItemControlRow(viewport());
                const QUuid cueID = liveID;
                const QUuid itemID = item.id;
                // The item is read from the cue when pressed, so template data edited since is what goes out.
                const auto current = [this, cueID, itemID]() -> std::optional<MediaItem> {
                    if (const OverviewCueRow *row = m_model->row(cueID))
                        for (const MediaItem &each : row->cue().mediaItems)
                            if (each.id == itemID)
                                return each;
                    return std::nullopt;
                };
                line->onPlay = [this, current] {
                    const std::optional<MediaItem> item = current();
                    return item && onPlayItem ? onPlayItem(*item) : false;
                };
                line->onStop = [this, current] {
                    if (const std::optional<MediaItem> item = current(); item && onStopItem)
                        onStopItem(*item);
                };
            }
            line->setItem(item);
            line->setParentActive(true);
            lines.append(line);
        }
        qDeleteAll(old);
        const OverviewRowGeometry g =
            m_delegate->geometry(r, contentRect(*live).translated(0, -verticalOffset()), itemsOpen(*live));
        // Line i goes to the delegate's i-th item rect, and only when that rect meets the
        // viewport. Otherwise the line is hidden.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i < g.itemLines.size() && g.itemLines[i].intersects(viewport()->rect())) {
                lines[i]->setGeometry(g.itemLines[i]);
                lines[i]->show();
            } else {
                lines[i]->hide();
            }
        }
    }
    // The rename editor follows its header, and goes when the header does.
    if (m_renameEditor->isVisible()) {
        const int row = m_model->rowOf(m_renamingID);
        // The editor closes if its cue left the show or is no longer a group start.
        if (row < 0 || !m_model->row(row).isGroupStart) {
            m_renameEditor->hide();
        } else {
            m_renameEditor->setGeometry(m_delegate->groupNameRect(rowGeometry(m_renamingID)));
        }
    }
}

// Only group starts can be renamed. The current name is filled in with the editor's signals
// blocked.
void OverviewListView::startRename(const QUuid &cueID)
{
    const OverviewCueRow *row = m_model->row(cueID);
    if (!row || !row->isGroupStart)
        return;
    m_renamingID = cueID;
    {
        const QSignalBlocker blocker(m_renameEditor);
        m_renameEditor->setText(row->cue().groupName);
    }
    m_renameEditor->setGeometry(m_delegate->groupNameRect(rowGeometry(cueID)));
    m_renameEditor->show();
    m_renameEditor->setFocus();
    // Repainting the header lets lookOf's renaming state show.
    viewport()->update(rowGeometry(cueID).header);
}

bool OverviewListView::isRenaming() const
{
    return m_renameEditor->isVisible();
}

// The id and text are read before hiding. Hiding before onRename means a call back into
// finishRename during the callback returns at once.
void OverviewListView::finishRename(bool commit)
{
    if (!m_renameEditor->isVisible())
        return;
    const QString name = m_renameEditor->text();
    const QUuid id = m_renamingID;
    m_renameEditor->hide();
    viewport()->update(rowGeometry(id).header);
    if (commit && onRename)
        onRename(id, name);
}

bool OverviewListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_renameEditor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape cancels the rename and is consumed, so it reaches neither the editor nor the
        // view.
        finishRename(false);
        return true;
    }
    return QAbstractItemView::eventFilter(watched, event);
}

// ---- motions ----

double OverviewListView::lineScale(const QUuid &cueID) const
{
    // A full press shrinks the line to 0.98.
    return 1.0 - 0.02 * (cueID == m_pressedID ? m_pressAmount : 0.0);
}

double OverviewListView::lineOpacity(const QUuid &cueID) const
{
    const OverviewCueRow *row = m_model->row(cueID);
    // Example: resting opacity 0.6 at full press gives 0.6 × 0.85 = 0.51. An unknown cue counts
    // its resting opacity as 1.
    return (row ? row->restingOpacity() : 1.0) * (1.0 - 0.15 * (cueID == m_pressedID ? m_pressAmount : 0.0));
}

double OverviewListView::shownProgressFraction(const QUuid &cueID) const
{
    const OverviewCueRow *row = m_model->row(cueID);
    if (!row)
        return 0;
    // This follows the same rule as lookOf. An unknown cue gives 0.
    return row->isActive() && cueID == m_fillID ? m_shownFraction : row->progressFraction();
}

bool OverviewListView::isAnimatingItems() const
{
    return m_itemsAnimation->state() == QAbstractAnimation::Running;
}

void OverviewListView::animateRowMoves(const std::function<void()> &change)
{
    // Only rows that are on screen before or after the change slide; the others simply take their place.
    const int margin = 200;
    // Rows within 200 px above or below the visible area count as on screen.
    const int top = verticalOffset() - margin;
    const int bottom = verticalOffset() + viewport()->height() + margin;
    // Where each row stands now, mid-slide included, so a second move starts from what the operator sees.
    QHash<QUuid, int> before;
    for (int row = 0; row < m_model->rowCount() && size_t(row) < m_heights.size(); ++row) {
        const int y = paintedTop(row);
        // Painted tops are compared, not layout tops. Once layout tops pass the area by a further
        // 400 px with no slide running, no later row can be on screen. During a slide every row is
        // checked.
        if (y + m_heights[size_t(row)] >= top && y <= bottom)
            before.insert(m_model->row(row).cue().id, y);
        else if (m_tops[size_t(row)] > bottom + 2 * margin && m_slideFrom.isEmpty())
            break;
    }
    m_slideAnimation->stop();
    m_slideFrom.clear();
    // change must move the rows in the model. The layoutChanged handler lays them out at once, so
    // m_tops already holds the new places below.
    change();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const int row = m_model->rowOf(it.key());
        // The row must lie below m_tops.size() − 1, since the last entry is the total. A row whose
        // layout top is unchanged does not slide.
        if (row < 0 || size_t(row) >= m_tops.size() - 1 || m_tops[size_t(row)] == it.value())
            continue;
        // The offset is old minus new, e.g. a row moving from 300 to 120 stores 180 and slides up
        // from where it stood.
        m_slideFrom.insert(it.key(), it.value() - m_tops[size_t(row)]);
    }
    if (!m_slideFrom.isEmpty())
        m_slideAnimation->start();
    viewport()->update();
    syncChildren();
}

bool OverviewListView::isSlidingRows() const
{
    return m_slideAnimation->state() == QAbstractAnimation::Running;
}

// ---- the operator's input ----

void OverviewListView::setHovered(const std::optional<QUuid> &cueID)
{
    // Only the old and new rows' line regions are repainted.
    if (m_hoveredID == cueID)
        return;
    const std::optional<QUuid> old = m_hoveredID;
    m_hoveredID = cueID;
    if (old)
        viewport()->update(rowGeometry(*old).line);
    if (cueID)
        viewport()->update(rowGeometry(*cueID).line);
}

bool OverviewListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    // Tooltips appear only over the start/stop button and the expand control, and the event is
    // consumed in every case.
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        Zone zone = Zone::none;
        const std::optional<QUuid> id = cueAt(help->pos(), &zone);
        const OverviewCueRow *row = id ? m_model->row(*id) : nullptr;
        if (row && zone == Zone::button)
            QToolTip::showText(help->globalPos(), row->startStopToolTip(), viewport());
        else if (row && zone == Zone::expand)
            QToolTip::showText(help->globalPos(), row->expandToolTip(), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    case QEvent::Leave:
        // Leaving the viewport clears hover, then falls through to the base handler.
        setHovered(std::nullopt);
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

// The press is only recorded, and the action waits for the release. Ctrl toggles the cue's
// selection, and a plain press on the bracket or items clears it. A press on the line or button
// leaves the selection as it is.
void OverviewListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Zone zone = Zone::none;
    const std::optional<QUuid> id = cueAt(event->position().toPoint(), &zone);
    m_pressPos = event->position().toPoint();
    m_pressID = id;
    m_pressZone = zone;
    if (!id)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        if (onToggleSelection)
            onToggleSelection(*id);
    } else if (zone == Zone::bracket || zone == Zone::items) {
        if (onClearSelection)
            onClearSelection();
    }
}

void OverviewListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        Zone zone = Zone::none;
        const std::optional<QUuid> id = cueAt(pos, &zone);
        // Hover takes only the line, button and expand zones.
        setHovered(zone == Zone::line || zone == Zone::button || zone == Zone::expand ? id : std::nullopt);
        return;
    }
    // A drag starts once the pointer has moved the system's drag distance, measured as the
    // Manhattan length.
    if (!m_pressID || (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // A press that becomes a drag is no click: the editor stays shut.
    const QUuid dragged = *m_pressID;
    // With the press dropped, the coming release does nothing and later moves start no second
    // drag.
    m_pressID.reset();
    m_pressZone = Zone::none;
    if (runDrag)
        runDrag(uuidText(dragged));
}

void OverviewListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const std::optional<QUuid> pressed = m_pressID;
    const Zone pressedZone = m_pressZone;
    m_pressID.reset();
    m_pressZone = Zone::none;
    if (!pressed)
        return;
    Zone zone = Zone::none;
    const std::optional<QUuid> id = cueAt(event->position().toPoint(), &zone);
    // A click counts only when the release lands on the same cue and zone as the press.
    if (id != pressed || zone != pressedZone)
        return;
    const OverviewCueRow *row = m_model->row(*id);
    if (!row)
        return;
    switch (zone) {
    case Zone::line:
        // The press effect goes to full, and the timer eases it back after 150 ms. The edit
        // callback runs at once.
        m_pressedID = *id;
        m_isPressed = true;
        m_pressTimer->start();
        runFromTo(m_pressAnimation, m_pressAmount, 1.0);
        if (onEdit)
            onEdit(*id);
        break;
    case Zone::button:
        // The button stops an active cue and starts any other. onStop takes no cue id.
        if (row->isActive()) {
            if (onStop)
                onStop();
        } else if (onPlay) {
            onPlay(*id);
        }
        break;
    case Zone::expand: {
        // The operator's own toggle moves; a cue going live shows its items at once.
        const bool expanded = !row->isManuallyExpanded();
        // Example: an idle cue with three items that is not expanded flips to expanded, so open is
        // true and the items glide from 0 to 1. An active cue stays open whatever the toggle, so
        // only the stored flag flips. A cue with no items never opens.
        const bool open = (row->isActive() || expanded) && !row->cue().mediaItems.isEmpty();
        if (open != row->mediaItemsVisible()) {
            // Starting from the current openness means a second click mid-glide reverses from
            // where it stands.
            const double from = itemsOpen(m_model->rowOf(*id));
            m_itemsID = *id;
            runFromTo(m_itemsAnimation, from, open ? 1.0 : 0.0);
        }
        // The glide is set up before the model changes, so the height that dataChanged reads comes
        // from the animation's value and not from the new visibility.
        m_model->setManuallyExpanded(*id, expanded);
        break;
    }
    default:
        break;
    }
}

void OverviewListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    Zone zone = Zone::none;
    const std::optional<QUuid> id = cueAt(event->position().toPoint(), &zone);
    // A double click on a group header starts a rename. Anywhere else it is handled as another
    // press.
    if (id && zone == Zone::header && event->button() == Qt::LeftButton) {
        startRename(*id);
        return;
    }
    mousePressEvent(event);
}

void OverviewListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A click on empty space passes nullopt as the cue.
    if (onContextMenu)
        onContextMenu(cueAt(event->pos()), event->globalPos());
}

void OverviewListView::keyPressEvent(QKeyEvent *event)
{
    // The list has no keys of its own beyond scrolling.
    QAbstractScrollArea::keyPressEvent(event);
}

void OverviewListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Any text is accepted while dragging, and reading it is left to onDrop.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void OverviewListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void OverviewListView::dropEvent(QDropEvent *event)
{
    // A drop on a gap or on empty space is ignored without calling onDrop, and it is accepted only
    // when onDrop returns true.
    const std::optional<QUuid> target = cueAt(event->position().toPoint());
    const QStringList texts =
        event->mimeData()->hasText() ? QStringList{event->mimeData()->text()} : QStringList{};
    if (target && onDrop && onDrop(texts, *target))
        event->acceptProposedAction();
    else
        event->ignore();
}
