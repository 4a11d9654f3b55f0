/*
 * Assembles the show overview: a header above a stacked page that shows either an empty-state
 * prompt or the cue list. The list reports the operator's actions through callbacks. This view
 * turns their cue IDs into current indices and passes them on to the view model or its CasparCG
 * client. The selection is a set of cue IDs kept here, which the list reads through isSelected.
 * syncSelection runs on every cuesChanged: it drops IDs whose rows are gone and picks the page.
 * Every row move goes through animateRowMoves, which wraps the model change.
 */
#include "ShowOverviewView.h"

#include "OverviewHeader.h"
#include "OverviewListModel.h"
#include "OverviewListView.h"
#include "model/AppLanguage.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

ShowOverviewView::ShowOverviewView(CueListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_model(viewModel)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgbF(0.016f, 0.031f, 0.11f));
    setPalette(pal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new OverviewHeader(m_model, this);
    // Context menus on the header reach eventFilter, which opens the view's own menu.
    m_header->installEventFilter(this);
    layout->addWidget(m_header);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_emptyState = new QWidget(m_stack);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(20);
    empty->addStretch(1);
    auto *emptySymbol = new QLabel(m_emptyState);
    emptySymbol->setPixmap(
        QPixmap::fromImage(SymbolIcons::image(QStringLiteral("list.bullet.rectangle.portrait"), QSize(64, 64),
                                              namedColor(NamedColor::white, 0.1))));
    emptySymbol->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptySymbol);
    auto *noCues = new QLabel(QStringLiteral("Geen cues"), m_emptyState);
    noCues->setFont(appFont(20, QFont::DemiBold));
    noCues->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.5);"));
    noCues->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(noCues);
    auto *hint = new QLabel(QStringLiteral("Rechtermuisklik om een nieuwe cue toe te voegen"), m_emptyState);
    hint->setFont(appFont(12));
    hint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.25);"));
    hint->setAlignment(Qt::AlignCenter);
    texts->addWidget(hint);
    empty->addLayout(texts);
    auto *newCue = new QPushButton(QStringLiteral("Nieuwe Cue"), m_emptyState);
    newCue->setObjectName(QStringLiteral("newCue"));
    newCue->setIcon(
        QIcon(QPixmap::fromImage(SymbolIcons::image(QStringLiteral("plus"), QSize(12, 12), Qt::white))));
    newCue->setFont(appFont(12, QFont::DemiBold));
    newCue->setStyleSheet(
        QStringLiteral("QPushButton { color: white; padding: 8px 16px; background: rgba(255,255,255,0.1);"
                       " border: 1px solid rgba(255,255,255,0.15); border-radius: 3px; }"));
    // The page is not switched here; syncSelection picks the list whenever the cue list is not
    // empty.
    connect(newCue, &QPushButton::clicked, this, [this] { m_model->addCue(); });
    empty->addWidget(newCue, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyState);

    // The list model is made before the view connects to the engine: the rows are current when the view
    // reacts to the same signal.
    m_listModel = new OverviewListModel(m_model, this);
    m_list = new OverviewListView(m_listModel, m_stack);
    // The list paints its rows on its viewport, which needs a background colour of its own.
    QPalette listPalette = m_list->viewport()->palette();
    listPalette.setColor(QPalette::Window, QColor::fromRgbF(0.016f, 0.031f, 0.11f));
    m_list->viewport()->setPalette(listPalette);
    m_list->isSelected = [this](const QUuid &id) { return m_selected.contains(id); };
    // Each callback looks the ID up again, because rows can move between painting and the click. A
    // cue that is gone, or a missing onEditCue handler, does nothing.
    m_list->onEdit = [this](const QUuid &id) {
        if (const auto k = indexOfCue(id); k && onEditCue)
            onEditCue(m_model->cues()[*k]);
    };
    m_list->onPlay = [this](const QUuid &id) {
        if (const auto k = indexOfCue(id))
            m_model->playCue(*k);
    };
    m_list->onStop = [this] { m_model->stop(); };
    // Returns whether the item should show as playing. A local-output item counts as playing only
    // when it has a local media path. Any other item needs a device (its own, or else the hub's
    // first), a media name, and a connection state for that device that reads true.
    m_list->onPlayItem = [this](const MediaItem &item) {
        CasparCGClient *hub = m_model->casparClient();
        if (m_model->isLocalOutputItem(item)) {
            hub->playMediaItemOnLocalOutput(item);
            return !item.localMediaPath.isEmpty();
        }
        hub->playMediaItem(item);
        // The hub sends on the item's device, else its first; playing shows only when that link is up.
        std::optional<QUuid> device = item.targetDeviceID;
        if (!device && !hub->devices().isEmpty())
            device = hub->devices().first().id;
        return device && !item.mediaName.isEmpty() && hub->connectionStates().value(*device);
    };
    // Stops the item on the same kind of output that play chose for it.
    m_list->onStopItem = [this](const MediaItem &item) {
        CasparCGClient *hub = m_model->casparClient();
        if (m_model->isLocalOutputItem(item))
            hub->stopMediaItemOnLocalOutput(item);
        else
            hub->stopMediaItem(item);
    };
    m_list->onRename = [this](const QUuid &id, const QString &name) {
        if (const auto k = indexOfCue(id))
            m_model->renameGroup(*k, name);
    };
    m_list->onToggleSelection = [this](const QUuid &id) { toggleSelection(id); };
    m_list->onClearSelection = [this] { clearSelection(); };
    m_list->onContextMenu = [this](const std::optional<QUuid> &id, const QPoint &globalPos) {
        // A row under the pointer gets the cue's menu, and empty space gets the view's menu; the
        // menu is deleted when exec returns.
        std::unique_ptr<QMenu> menu(id ? buildCueContextMenu(*id) : buildViewMenu());
        menu->exec(globalPos);
    };
    m_list->onDrop = [this](const QStringList &texts, const QUuid &target) {
        return handleDrop(texts, target);
    };
    m_stack->addWidget(m_list);
    m_emptyState->installEventFilter(this);

    // Only while the list shows, wherever the focus is in the window: the shortcuts live on the list, and a
    // hidden widget's shortcuts do not fire.
    auto *up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), m_list);
    up->setContext(Qt::WindowShortcut);
    connect(up, &QShortcut::activated, this, &ShowOverviewView::moveRunningCueUp);
    auto *down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), m_list);
    down->setContext(Qt::WindowShortcut);
    connect(down, &QShortcut::activated, this, &ShowOverviewView::moveRunningCueDown);

    // The selection and the page follow every change to the cues, and a new current cue is centred
    // in the list.
    connect(m_model, &CueListViewModel::cuesChanged, this, &ShowOverviewView::syncSelection);
    connect(m_model, &CueListViewModel::currentCueIndexChanged, this, &ShowOverviewView::centreOnCurrent);
    // Runs once so the right page shows before any change arrives.
    syncSelection();
}

ShowOverviewView::~ShowOverviewView() = default;

QString ShowOverviewView::formatTimeUntil(double seconds)
{
    return OverviewHeader::countdownText(seconds);
}

QAbstractScrollArea *ShowOverviewView::scrollArea() const
{
    return m_list;
}

void ShowOverviewView::syncSelection()
{
    // A cue deleted anywhere leaves the selection with its row.
    for (auto it = m_selected.begin(); it != m_selected.end();) {
        // rowOf gives a negative number for an ID the list model no longer holds.
        if (m_listModel->rowOf(*it) < 0)
            it = m_selected.erase(it);
        else
            ++it;
    }
    // The cast gives both branches of the conditional one pointer type.
    m_stack->setCurrentWidget(m_model->cues().isEmpty() ? static_cast<QWidget *>(m_emptyState) : m_list);
}

void ShowOverviewView::centreOnCurrent()
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    // A missing or out-of-range index does nothing, so a stale index never reads past the end of
    // the cue list.
    if (!c || *c < 0 || *c >= m_model->cues().size())
        return;
    m_list->centreOn(m_model->cues()[*c].id);
}

void ShowOverviewView::animateRowMoves(const std::function<void()> &change)
{
    m_list->animateRowMoves(change);
}

bool ShowOverviewView::isSlidingRows() const
{
    return m_list->isSlidingRows();
}

void ShowOverviewView::repaintSelection(const QSet<QUuid> &before)
{
    // Only rows whose membership changed are repainted: going from {A, B} to {B, C} repaints A and
    // C but not B.
    for (const QUuid &id : before + m_selected)
        if (before.contains(id) != m_selected.contains(id))
            m_list->viewport()->update(m_list->rowRect(id));
}

void ShowOverviewView::toggleSelection(const QUuid &cueID)
{
    const QSet<QUuid> before = m_selected;
    // remove returns false when the ID was absent, so this one step either removes the ID or adds
    // it.
    if (!m_selected.remove(cueID))
        m_selected.insert(cueID);
    repaintSelection(before);
}

void ShowOverviewView::clearSelection()
{
    const QSet<QUuid> before = m_selected;
    m_selected.clear();
    repaintSelection(before);
}

QList<qsizetype> ShowOverviewView::selectedIndices() const
{
    // Indices come out in cue-list order, not in the order the cues were selected.
    QList<qsizetype> indices;
    const QList<Cue> &cues = m_model->cues();
    for (qsizetype i = 0; i < cues.size(); ++i)
        if (m_selected.contains(cues[i].id))
            indices.append(i);
    return indices;
}

bool ShowOverviewView::handleDrop(const QStringList &texts, const QUuid &targetCueID)
{
    if (texts.isEmpty())
        return false;
    // Only the first text is read. It is trimmed so surrounding whitespace does not spoil the
    // UUID, and a text that is not a UUID gives a null one, which refuses the drop.
    const QUuid dragged = QUuid::fromString(texts.first().trimmed());
    if (dragged.isNull())
        return false;
    const int s = m_listModel->rowOf(dragged);
    const int t = m_listModel->rowOf(targetCueID);
    // A drop onto the dragged row itself, or onto a row the list model does not know, is refused.
    if (s < 0 || t < 0 || s == t)
        return false;
    const qsizetype from = s;
    // Dragging down passes the slot after the target, and dragging up passes the target's own
    // slot: row 1 dropped on row 3 gives 4, row 3 dropped on row 1 gives 1.
    const qsizetype to = s < t ? t + 1 : t;
    animateRowMoves([this, from, to] { m_model->moveCues({from}, to); });
    return true;
}

void ShowOverviewView::moveRunningCueUp()
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    // Needs a current cue with a cue above it, so a cue at index 0 stays where it is.
    if (c && *c >= 1)
        animateRowMoves([this, c] { m_model->moveCues({*c}, *c - 1); });
}

void ShowOverviewView::moveRunningCueDown()
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    // Needs a current cue with a cue below it, so the last cue stays; with no cues the bound is −1
    // and nothing moves.
    if (c && *c < m_model->cues().size() - 1)
        animateRowMoves([this, c] { m_model->moveCue(*c); });
}

const OverviewCueRow *ShowOverviewView::cueRow(const QUuid &cueID) const
{
    return m_listModel->row(cueID);
}

std::optional<QString> ShowOverviewView::groupHeaderText(const QUuid &cueID) const
{
    const OverviewCueRow *row = m_listModel->row(cueID);
    // Only the row that starts a group carries header text; any other row, or an unknown ID, gives
    // none.
    if (!row || !row->isGroupStart)
        return std::nullopt;
    return OverviewRowDelegate::groupHeaderText(row->cue().groupName, row->memberCount);
}

QRect ShowOverviewView::rowRect(const QUuid &cueID) const
{
    return m_list->rowRect(cueID);
}

bool ShowOverviewView::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

bool ShowOverviewView::rowInGroup(const QUuid &cueID) const
{
    const OverviewCueRow *row = m_listModel->row(cueID);
    return row && row->inGroup;
}

bool ShowOverviewView::rowIsSelected(const QUuid &cueID) const
{
    // An ID that is still in the set but has no row reads as not selected.
    return m_listModel->row(cueID) && m_selected.contains(cueID);
}

bool ShowOverviewView::eventFilter(QObject *watched, QEvent *event)
{
    // The header and the empty state pass their context menus on: the view's own menu.
    if (event->type() == QEvent::ContextMenu && (watched == m_header || watched == m_emptyState)) {
        std::unique_ptr<QMenu> menu(buildViewMenu());
        menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        // The event is consumed so it goes no further.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
