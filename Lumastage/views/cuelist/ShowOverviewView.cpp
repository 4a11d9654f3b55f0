#include "ShowOverviewView.h"

#include "GroupHeaderLabel.h"
#include "OverviewCueRow.h"
#include "OverviewHeader.h"
#include "model/AppLanguage.h"
#include "model/TimerScale.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"
#include "views/style/SymbolIcons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// Paints the group tint and the selection frame behind a whole row, header and bracket included.
class RowFrame : public QWidget {
public:
    using QWidget::QWidget;
    bool inGroup = false;
    bool selected = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (inGroup) {
            p.setPen(Qt::NoPen);
            p.setBrush(namedColor(NamedColor::purple, 0.03));
            p.drawRoundedRect(r, 4, 4);
        }
        if (selected) {
            p.setPen(QPen(namedColor(NamedColor::blue, 0.5), 1));
            p.setBrush(namedColor(NamedColor::blue, 0.18));
            p.drawRoundedRect(r, 4, 4);
        }
    }
};

// The purple bar along the right edge of a 12-wide column: it runs over the whole height of the row.
class GroupBracket : public QWidget {
public:
    explicit GroupBracket(QWidget *parent) : QWidget(parent) { setFixedWidth(12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(width() - 2, 0, 2, height()), namedColor(NamedColor::purple, 0.4));
    }
};

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

struct ShowOverviewView::Slide {
    QPointer<QWidget> frame;
    int fromY = 0;
    int toY = 0;
};

struct ShowOverviewView::Row {
    QUuid cueID;
    RowFrame *frame = nullptr;
    GroupBracket *bracket = nullptr;
    // Made when the row first starts a group block: most rows of a long show never carry one.
    GroupHeaderLabel *header = nullptr;
    QVBoxLayout *column = nullptr;
    OverviewCueRow *cueRow = nullptr;
};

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
    connect(newCue, &QPushButton::clicked, this, [this] { m_model->addCue(); });
    empty->addWidget(newCue, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyState);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_listContent = new QWidget(m_scroll);
    m_listContent->setAcceptDrops(true);
    m_listContent->installEventFilter(this);
    m_emptyState->installEventFilter(this);
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(0, 8, 0, 8);
    m_listLayout->setSpacing(2);
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_listContent);
    m_stack->addWidget(m_scroll);
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(scaledMs(300));
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_slideAnimation = new QVariantAnimation(this);
    m_slideAnimation->setDuration(scaledMs(250));
    m_slideAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_slideAnimation->setStartValue(0.0);
    m_slideAnimation->setEndValue(1.0);
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        for (const Slide &slide : std::as_const(m_slides))
            if (slide.frame)
                slide.frame->move(slide.frame->x(),
                                  int(std::lround(slide.fromY + (slide.toY - slide.fromY) * t)));
    });
    connect(m_slideAnimation, &QVariantAnimation::finished, this, &ShowOverviewView::finishSlides);

    // Only while the list shows, wherever the focus is in the window: the shortcuts live on the scroll area,
    // and a hidden widget's shortcuts do not fire.
    auto *up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), m_scroll);
    up->setContext(Qt::WindowShortcut);
    connect(up, &QShortcut::activated, this, &ShowOverviewView::moveRunningCueUp);
    auto *down = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), m_scroll);
    down->setContext(Qt::WindowShortcut);
    connect(down, &QShortcut::activated, this, &ShowOverviewView::moveRunningCueDown);

    connect(m_model, &CueListViewModel::cuesChanged, this, &ShowOverviewView::syncRows);
    connect(m_model, &CueListViewModel::plannedShowStartTimeChanged, this, &ShowOverviewView::restyleRows);
    connect(m_model, &CueListViewModel::unsentCommandsChanged, this, &ShowOverviewView::restyleRows);
    connect(m_model, &CueListViewModel::currentCueIndexChanged, this, [this] {
        restyleRows();
        centreOnCurrent();
    });
    connect(m_model, &CueListViewModel::elapsedTimeChanged, this, &ShowOverviewView::refreshTick);
    connect(m_model, &CueListViewModel::currentPlaylistItemIndexChanged, this,
            &ShowOverviewView::refreshTick);
    syncRows();
}

ShowOverviewView::~ShowOverviewView()
{
    qDeleteAll(m_rows);
}

QString ShowOverviewView::formatTimeUntil(double seconds)
{
    return OverviewHeader::countdownText(seconds);
}

void ShowOverviewView::syncRows()
{
    const QList<Cue> &cues = m_model->cues();
    QList<QWidget *> newFrames;
    QSet<QUuid> present;
    for (const Cue &cue : cues)
        present.insert(cue.id);
    // A cue deleted anywhere leaves the selection with its row.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!present.contains(it.key())) {
            m_selected.remove(it.key());
            delete it.value()->frame;
            delete it.value();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue &cue = cues[i];
        Row *row = m_rows.value(cue.id);
        if (!row) {
            row = new Row;
            row->cueID = cue.id;
            row->frame = new RowFrame(m_listContent);
            row->frame->installEventFilter(this);
            auto *h = new QHBoxLayout(row->frame);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            row->bracket = new GroupBracket(row->frame);
            h->addWidget(row->bracket);
            auto *column = new QVBoxLayout;
            column->setSpacing(0);
            row->column = column;
            row->cueRow = new OverviewCueRow(row->frame);
            column->addWidget(row->cueRow);
            h->addLayout(column, 1);
            const QUuid id = cue.id;
            // Every action finds its cue by id when it runs: positions move under a row.
            auto indexOf = [this, id]() -> std::optional<qsizetype> {
                const QList<Cue> &list = m_model->cues();
                for (qsizetype k = 0; k < list.size(); ++k)
                    if (list[k].id == id)
                        return k;
                return std::nullopt;
            };
            row->cueRow->onPlay = [this, indexOf] {
                if (const auto k = indexOf())
                    m_model->playCue(*k);
            };
            row->cueRow->onStop = [this] { m_model->stop(); };
            row->cueRow->onEdit = [this, indexOf] {
                if (const auto k = indexOf(); k && onEditCue)
                    onEditCue(m_model->cues()[*k]);
            };
            row->cueRow->onPlayItem = [this](const MediaItem &item) {
                CasparCGClient *hub = m_model->casparClient();
                if (m_model->isLocalOutputItem(item)) {
                    hub->playMediaItemOnLocalOutput(item);
                    return !item.localMediaPath.isEmpty();
                }
                hub->playMediaItem(item);
                // The hub sends on the item's device, else its first; playing shows only when that link is
                // up.
                std::optional<QUuid> device = item.targetDeviceID;
                if (!device && !hub->devices().isEmpty())
                    device = hub->devices().first().id;
                return device && !item.mediaName.isEmpty() && hub->connectionStates().value(*device);
            };
            row->cueRow->onLayoutChanged = [this] { scheduleLayoutSettle(); };
            row->cueRow->onStopItem = [this](const MediaItem &item) {
                CasparCGClient *hub = m_model->casparClient();
                if (m_model->isLocalOutputItem(item))
                    hub->stopMediaItemOnLocalOutput(item);
                else
                    hub->stopMediaItem(item);
            };
            m_rows.insert(cue.id, row);
        }
        row->cueRow->setCue(cue);
        // Keep the layout in running order; the stretch stays last. Looking at position i only, not searching
        // the layout, keeps a build of a long show linear.
        QLayoutItem *item = m_listLayout->itemAt(int(i));
        if (!item || item->widget() != row->frame) {
            m_listLayout->removeWidget(row->frame);
            m_listLayout->insertWidget(int(i), row->frame);
        }
        if (row->frame->isHidden())
            newFrames.append(row->frame);
    }
    m_stack->setCurrentWidget(cues.isEmpty() ? static_cast<QWidget *>(m_emptyState) : m_scroll);
    // New rows take their first look while still hidden, which costs no layout work per change; then they
    // show at once rather than later from the event loop, since a drop or a scroll must find them now.
    restyleRows();
    for (QWidget *frame : std::as_const(newFrames))
        frame->setVisible(true);
}

void ShowOverviewView::restyleRows()
{
    const QList<Cue> &cues = m_model->cues();
    const std::optional<qsizetype> current = m_model->currentCueIndex();
    const QList<QDateTime> plannedTimes = m_model->plannedStartTimes();
    m_liveCueID.reset();
    for (qsizetype i = 0; i < cues.size(); ++i) {
        const Cue &cue = cues[i];
        Row *row = m_rows.value(cue.id);
        if (!row)
            continue;
        const bool active = current && *current == i;
        if (active)
            m_liveCueID = cue.id;
        const bool inGroup = cue.groupID.has_value();
        const bool groupStart = inGroup && (i == 0 || cues[i - 1].groupID != cue.groupID);
        row->cueRow->setIndex(i);
        row->cueRow->setState(m_model->cueState(i), active);
        row->cueRow->setUnsentText(active ? m_model->unsentCommandsText(cue.id) : QString());
        row->cueRow->setPlannedTime(i < plannedTimes.size() ? std::optional<QDateTime>(plannedTimes[i])
                                                            : std::nullopt);
        row->bracket->setVisible(inGroup);
        if (groupStart && !row->header) {
            row->header = new GroupHeaderLabel(row->frame);
            const QUuid id = cue.id;
            row->header->onRename = [this, id](const QString &name) {
                if (const auto k = indexOfCue(id))
                    m_model->renameGroup(*k, name);
            };
            row->column->insertWidget(0, row->header);
        }
        if (row->header) {
            row->header->setVisible(groupStart);
            if (groupStart)
                row->header->setGroup(cue.groupName, int(m_model->groupMemberIndices(i).size()));
        }
        const bool selected = m_selected.contains(cue.id);
        auto *frame = static_cast<RowFrame *>(row->frame);
        if (frame->inGroup != inGroup || frame->selected != selected) {
            frame->inGroup = inGroup;
            frame->selected = selected;
            frame->update();
        }
    }
    refreshTick();
}

void ShowOverviewView::scheduleLayoutSettle()
{
    if (m_layoutSettleScheduled)
        return;
    m_layoutSettleScheduled = true;
    QTimer::singleShot(0, this, &ShowOverviewView::settleRowLayouts);
}

void ShowOverviewView::settleRowLayouts()
{
    // Left to Qt's chain of layout requests alone, a row that grew as its cue went live could keep its old
    // height in the list (seen in the main window after a media check): the live row squeezed shut. So once a
    // change is complete, the rows that changed are laid out from the inside out, then the list once.
    m_layoutSettleScheduled = false;
    bool any = false;
    for (Row *row : std::as_const(m_rows)) {
        if (!row->cueRow->needsLayoutSettle())
            continue;
        row->cueRow->settleLayout();
        row->frame->layout()->invalidate();
        row->frame->layout()->activate();
        any = true;
    }
    if (!any)
        return;
    m_listLayout->invalidate();
    m_listLayout->activate();
}

void ShowOverviewView::refreshTick()
{
    if (!m_liveCueID)
        return;
    if (Row *row = m_rows.value(*m_liveCueID))
        row->cueRow->setTiming(m_model->elapsedTime(), m_model->currentPlaylistItemIndex());
}

void ShowOverviewView::centreOnCurrent()
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    if (!c || *c < 0 || *c >= m_model->cues().size() || !isVisible())
        return;
    Row *row = m_rows.value(m_model->cues()[*c].id);
    if (!row)
        return;
    m_listContent->layout()->activate();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int target = row->frame->geometry().center().y() - m_scroll->viewport()->height() / 2;
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    m_scrollAnimation->start();
}

void ShowOverviewView::animateRowMoves(const std::function<void()> &change)
{
    // Only rows that are on screen before or after the change slide; the others simply take their place.
    const int margin = 200;
    const int top = m_scroll->verticalScrollBar()->value() - margin;
    const int bottom = top + m_scroll->viewport()->height() + 2 * margin;
    const auto onScreen = [top, bottom](int y, int height) { return y + height >= top && y <= bottom; };
    // Where each row stands now, mid-slide included, so a second move starts from what the operator sees.
    QHash<QUuid, int> before;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QWidget *frame = it.value()->frame;
        if (frame->isVisible() && onScreen(frame->y(), frame->height()))
            before.insert(it.key(), frame->y());
    }
    m_slideAnimation->stop();
    m_slides.clear();
    change();
    m_listLayout->invalidate();
    m_listLayout->activate();
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        Row *row = m_rows.value(it.key());
        if (!row || row->frame->y() == it.value())
            continue;
        m_slides.append({row->frame, it.value(), row->frame->y()});
        row->frame->move(row->frame->x(), it.value());
    }
    if (!m_slides.isEmpty())
        m_slideAnimation->start();
}

bool ShowOverviewView::isSlidingRows() const
{
    return m_slideAnimation->state() == QAbstractAnimation::Running;
}

void ShowOverviewView::finishSlides()
{
    m_slides.clear();
    // The layout puts every row back in its place: no row stays where an interrupted slide left it.
    m_listLayout->invalidate();
    m_listLayout->activate();
}

void ShowOverviewView::toggleSelection(const QUuid &cueID)
{
    if (!m_selected.remove(cueID))
        m_selected.insert(cueID);
    restyleRows();
}

void ShowOverviewView::clearSelection()
{
    m_selected.clear();
    restyleRows();
}

QList<qsizetype> ShowOverviewView::selectedIndices() const
{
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
    const QUuid dragged = QUuid::fromString(texts.first().trimmed());
    if (dragged.isNull())
        return false;
    const QList<Cue> &cues = m_model->cues();
    std::optional<qsizetype> s, t;
    for (qsizetype i = 0; i < cues.size(); ++i) {
        if (!s && cues[i].id == dragged)
            s = i;
        if (!t && cues[i].id == targetCueID)
            t = i;
    }
    if (!s || !t || *s == *t)
        return false;
    const qsizetype from = *s;
    const qsizetype to = *s < *t ? *t + 1 : *t;
    animateRowMoves([this, from, to] { m_model->moveCues({from}, to); });
    return true;
}

void ShowOverviewView::moveRunningCueUp()
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    if (c && *c >= 1)
        animateRowMoves([this, c] { m_model->moveCues({*c}, *c - 1); });
}

void ShowOverviewView::moveRunningCueDown()
{
    const std::optional<qsizetype> c = m_model->currentCueIndex();
    if (c && *c < m_model->cues().size() - 1)
        animateRowMoves([this, c] { m_model->moveCue(*c); });
}

OverviewCueRow *ShowOverviewView::cueRow(const QUuid &cueID) const
{
    Row *row = m_rows.value(cueID);
    return row ? row->cueRow : nullptr;
}

GroupHeaderLabel *ShowOverviewView::groupHeader(const QUuid &cueID) const
{
    Row *row = m_rows.value(cueID);
    return row && row->header && !row->header->isHidden() ? row->header : nullptr;
}

QWidget *ShowOverviewView::rowContainer(const QUuid &cueID) const
{
    Row *row = m_rows.value(cueID);
    return row ? row->frame : nullptr;
}

bool ShowOverviewView::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

bool ShowOverviewView::rowInGroup(const QUuid &cueID) const
{
    Row *row = m_rows.value(cueID);
    return row && static_cast<RowFrame *>(row->frame)->inGroup;
}

bool ShowOverviewView::rowIsSelected(const QUuid &cueID) const
{
    Row *row = m_rows.value(cueID);
    return row && static_cast<RowFrame *>(row->frame)->selected;
}

ShowOverviewView::Row *ShowOverviewView::rowAt(QObject *object) const
{
    for (QObject *o = object; o && o != m_listContent; o = o->parent())
        for (Row *row : m_rows)
            if (row->frame == o)
                return row;
    return nullptr;
}

bool ShowOverviewView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Presses reach the row frame last, after its content passed them on; a button keeps its own.
        Row *row = rowAt(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!row || watched != row->frame || mouse->button() != Qt::LeftButton)
            break;
        m_pressPos = mouse->globalPosition().toPoint();
        m_pressCueID = row->cueID;
        const QPoint inRow = row->cueRow->mapFrom(row->frame, mouse->position().toPoint());
        const bool contentTakesClick =
            (row->cueRow->rect().contains(inRow) && row->cueRow->takesClickAt(inRow)) ||
            (row->header && row->header->isVisible() &&
             row->header->geometry().contains(mouse->position().toPoint()));
        if (mouse->modifiers() & Qt::ControlModifier)
            toggleSelection(row->cueID);
        else if (!contentTakesClick)
            clearSelection();
        break;
    }
    case QEvent::ContextMenu: {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        Row *row = rowAt(watched);
        // Presses reach the frame last; any other widget of the view that passes the event on gets the view
        // menu.
        if (row && watched != row->frame)
            break;
        std::unique_ptr<QMenu> menu(row ? buildCueContextMenu(row->cueID) : buildViewMenu());
        menu->exec(menuEvent->globalPos());
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_pressCueID && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->globalPosition().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            auto *drag = new QDrag(this);
            auto *mime = new QMimeData;
            mime->setText(uuidText(*m_pressCueID));
            drag->setMimeData(mime);
            m_pressCueID.reset();
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressCueID.reset();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (watched == m_listContent && drag->mimeData()->hasText()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (watched != m_listContent)
            break;
        m_listLayout->activate();
        QWidget *child = m_listContent->childAt(drop->position().toPoint());
        Row *row = rowAt(child);
        const QStringList texts =
            drop->mimeData()->hasText() ? QStringList{drop->mimeData()->text()} : QStringList{};
        if (row && handleDrop(texts, row->cueID))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
