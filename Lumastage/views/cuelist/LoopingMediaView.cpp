/*
 * Keeps a panel of rows in step with the model's looping-media entries and sends each entry's
 * start and stop to the playout hub. syncRows matches rows to entries by id: it deletes rows whose
 * entries are gone, creates and updates the rest, and moves widgets only when the order changed.
 * It runs whenever the entries, the hub's devices or its media lists change. Row buttons reach the
 * position-based operations through id lookups, so a row acts on its entry wherever it stands.
 * Running flags are set only from the hub's send callbacks, and a per-entry stop counter discards
 * a PLAY that a later stop overtook.
 */
#include "LoopingMediaView.h"

#include "LoopItemRow.h"
#include "MediaBrowserView.h"
#include "PaintedButton.h"
#include "PanelText.h"
#include "RoundedPanel.h"
#include "views/style/AppFont.h"
#include "views/style/NamedColor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

// The common look of the three header buttons; only the symbol and the two colours differ between
// them.
PaintedButton::Look headerButtonLook(const QString &symbol, const QColor &ink, const QColor &fill)
{
    PaintedButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 11;
    look.ink = ink;
    look.fill = fill;
    look.plate = PaintedButton::Plate::rounded;
    look.radius = 6;
    look.padding = QMargins(12, 6, 12, 6);
    look.titleFont = appFont(11, QFont::DemiBold, FontDesign::rounded);
    look.spacing = 5;
    return look;
}

// Sets one entry's running flag, found by id; nothing when it is gone.
void setPlaying(CueListViewModel &model, const QUuid &id, bool playing)
{
    // Works on a copy of the whole list and writes it back in one setLoopItems call. The return
    // after the first match changes only that entry's flag. An id no longer present leaves the
    // model untouched, as when a send completes after its entry was deleted.
    QList<LoopItem> items = model.loopItems();
    for (LoopItem &item : items) {
        if (item.id == id) {
            item.isPlaying = playing;
            model.setLoopItems(items);
            return;
        }
    }
}

} // namespace

LoopingMediaView::LoopingMediaView(CueListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_model(viewModel)
{
    // buildPanelFrame fills in the content layout through this pointer and returns the header row;
    // the header buttons are parented to that row's widget.
    QVBoxLayout *layout = nullptr;
    QHBoxLayout *headerRow =
        buildPanelFrame(this, QStringLiteral("repeat"), QStringLiteral("Looping Media"), &layout);
    QWidget *header = headerRow->parentWidget();
    m_startAll = new PaintedButton(
        headerButtonLook(QStringLiteral("play.fill"), Qt::black, namedColor(NamedColor::green)), header);
    m_startAll->setText(QStringLiteral("Start All"));
    connect(m_startAll, &QAbstractButton::clicked, this, &LoopingMediaView::startAll);
    headerRow->addWidget(m_startAll);
    m_stopAll = new PaintedButton(
        headerButtonLook(QStringLiteral("stop.fill"), Qt::white, namedColor(NamedColor::red, 0.7)), header);
    m_stopAll->setText(QStringLiteral("Stop All"));
    connect(m_stopAll, &QAbstractButton::clicked, this, &LoopingMediaView::stopAll);
    headerRow->addWidget(m_stopAll);
    m_add =
        new PaintedButton(headerButtonLook(QStringLiteral("plus.circle.fill"), namedColor(NamedColor::green),
                                           namedColor(NamedColor::green, 0.15)),
                          header);
    m_add->setText(QStringLiteral("Toevoegen"));
    connect(m_add, &QAbstractButton::clicked, this, &LoopingMediaView::addLoopItem);
    headerRow->addWidget(m_add);

    // The stack holds two pages, the empty-state message and the scrolling list; syncRows picks
    // which one shows.
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    m_emptyState = new QWidget(m_stack);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(16);
    empty->addStretch(1);
    auto *emptySymbol =
        symbolLabel(QStringLiteral("repeat"), 48, namedColor(NamedColor::white, 0.15), m_emptyState);
    empty->addWidget(emptySymbol, 0, Qt::AlignHCenter);
    auto *none =
        plainLabel(QStringLiteral("Geen looping media"), appFont(15, QFont::Normal, FontDesign::rounded),
                   namedColor(NamedColor::white, 0.4), m_emptyState);
    none->setAlignment(Qt::AlignCenter);
    empty->addWidget(none);
    auto *hint = plainLabel(QStringLiteral("Voeg video's toe die continu op repeat moeten draaien.\n"
                                           "Deze draaien los van de cue-lijst."),
                            appFont(11), namedColor(NamedColor::white, 0.25), m_emptyState);
    hint->setAlignment(Qt::AlignCenter);
    empty->addWidget(hint);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyState);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget(m_scroll);
    list->setObjectName(QStringLiteral("loopList"));
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(8);
    // The trailing stretch keeps the rows packed at the top. syncRows inserts rows at indices
    // before it, so it always stays last.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(list);
    m_scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    CasparCGClient *hub = m_model->casparClient();
    connect(m_model, &CueListViewModel::loopItemsChanged, this, &LoopingMediaView::syncRows);
    // The pickers list the hub's devices and the clip menus its lists: both follow the hub too.
    connect(hub, &CasparCGClient::devicesChanged, this, &LoopingMediaView::syncRows);
    connect(hub, &CasparCGClient::mediaListsChanged, this, &LoopingMediaView::syncRows);
    // Builds the first set of rows and chooses the page, since none of the signals above has fired
    // yet.
    syncRows();
}

qint64 LoopingMediaView::nextLayer(const QList<LoopItem> &items)
{
    if (items.isEmpty())
        return 50;
    // Starting at the lowest qint64 lets any layer, negative ones included, become the highest.
    // Example: layers 50, 52 and 51 give 53.
    qint64 highest = std::numeric_limits<qint64>::min();
    for (const LoopItem &item : items)
        highest = std::max(highest, item.layer);
    // At the top of the range the new entry shares the highest layer instead of wrapping around to negative.
    return highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
}

void LoopingMediaView::addLoopItem()
{
    QList<LoopItem> items = m_model->loopItems();
    // A new entry gets channel 1, the next layer above all others, and the hub's first CasparCG
    // device if there is one. Without devices it has no target, and like an entry without a clip
    // name, startLoop skips it until one is set.
    LoopItem item;
    item.name = QStringLiteral("Loop");
    item.channel = 1;
    item.layer = nextLayer(items);
    const QList<Device> casparDevices = m_model->casparClient()->casparCGDevices();
    if (!casparDevices.isEmpty())
        item.targetDeviceID = casparDevices.first().id;
    items.append(item);
    m_model->setLoopItems(items);
}

void LoopingMediaView::startAll()
{
    // Entries without a clip or device are skipped by startLoop itself. A start only queues a send
    // and changes the list later from its callback, so each position walked here is one of the
    // current list.
    for (qsizetype i = 0; i < m_model->loopItems().size(); ++i)
        startLoop(i);
}

void LoopingMediaView::stopAll()
{
    // stopLoop can change the list at once for an entry without a device, so the size is read on
    // each pass. setPlaying only flips a flag and never removes entries, so the positions stay
    // valid.
    for (qsizetype i = 0; i < m_model->loopItems().size(); ++i)
        stopLoop(i);
}

void LoopingMediaView::startLoop(qsizetype position)
{
    const QList<LoopItem> &items = m_model->loopItems();
    if (position < 0 || position >= items.size())
        return;
    const LoopItem item = items.at(position);
    // An entry without a clip name or a target device has nothing to play and is left as it is.
    if (item.mediaName.isEmpty() || !item.targetDeviceID)
        return;
    const QUuid id = item.id;
    // The stop count at the moment of the request. Example: the count is 2 here; a stop pressed
    // before the send completes makes it 3; the callback then finds 3 != 2 and leaves the entry
    // stopped.
    const quint64 stopsBefore = m_stopCounts.value(id);
    // Guarded pointers, since the callback can run after the model or this view is gone. A gone
    // model means there is nothing to mark, while a gone view only skips the stop-count check.
    const QPointer<CueListViewModel> model(m_model);
    const QPointer<LoopingMediaView> self(this);
    // Running only once the PLAY went out: a loop that was never started never shows as running.
    m_model->casparClient()->playLoop(*item.targetDeviceID, item.channel, item.layer, item.mediaName,
                                      [model, self, id, stopsBefore](bool sent) {
                                          if (!sent || !model)
                                              return;
                                          if (self && self->m_stopCounts.value(id) != stopsBefore)
                                              return;
                                          setPlaying(*model, id, true);
                                      });
}

void LoopingMediaView::stopLoop(qsizetype position)
{
    const QList<LoopItem> &items = m_model->loopItems();
    if (position < 0 || position >= items.size())
        return;
    const LoopItem item = items.at(position);
    // Counted before anything is sent, so any PLAY already on its way is discarded by its callback
    // even if this STOP is never sent.
    ++m_stopCounts[item.id];
    // An entry without a server has nothing on air to stop.
    if (!item.targetDeviceID) {
        setPlaying(*m_model, item.id, false);
        return;
    }
    // Stopped only once the STOP went out, as a start runs only once its PLAY did: a loop still on air never
    // shows as stopped. The hub logs a STOP it could not send.
    const QUuid id = item.id;
    const QPointer<CueListViewModel> model(m_model);
    m_model->casparClient()->stopLayer(*item.targetDeviceID, item.channel, item.layer,
                                       [model, id](bool sent) {
                                           if (sent && model)
                                               setPlaying(*model, id, false);
                                       });
}

void LoopingMediaView::deleteLoopItem(qsizetype position)
{
    QList<LoopItem> items = m_model->loopItems();
    if (position < 0 || position >= items.size())
        return;
    const LoopItem item = items.at(position);
    // A playing entry's layer is stopped without a callback: the entry leaves the list right
    // after, so there is no flag left to clear.
    if (item.isPlaying && item.targetDeviceID)
        m_model->casparClient()->stopLayer(*item.targetDeviceID, item.channel, item.layer);
    // Counted like an explicit stop, so a PLAY still pending for this entry does not act on it.
    ++m_stopCounts[item.id];
    items.removeAt(position);
    m_model->setLoopItems(items);
}

void LoopingMediaView::loadMediaList(qsizetype position)
{
    const QList<LoopItem> &items = m_model->loopItems();
    // Needs a target device; an entry without one does nothing.
    if (position < 0 || position >= items.size() || !items.at(position).targetDeviceID)
        return;
    m_model->casparClient()->fetchMediaList(items.at(position).targetDeviceID);
}

void LoopingMediaView::openMediaBrowser(qsizetype position)
{
    const QList<LoopItem> &items = m_model->loopItems();
    if (position < 0 || position >= items.size())
        return;
    // The entry's id, not its position, goes to the callback, and the model goes through a guarded
    // pointer. A pick made after the entry was removed, or after the model was destroyed, changes
    // nothing.
    const QUuid id = items.at(position).id;
    const QPointer<CueListViewModel> model(m_model);
    // The pick goes to the entry the sheet was opened for, wherever it stands by then.
    m_browser = MediaBrowserView::open(this, m_model->casparClient(), items.at(position).targetDeviceID,
                                       [model, id](const QString &name) {
                                           if (!model)
                                               return;
                                           QList<LoopItem> list = model->loopItems();
                                           for (LoopItem &item : list) {
                                               if (item.id == id) {
                                                   item.mediaName = name;
                                                   model->setLoopItems(list);
                                                   return;
                                               }
                                           }
                                       });
}

MediaBrowserView *LoopingMediaView::mediaBrowser() const
{
    return m_browser;
}

QList<LoopItemRow *> LoopingMediaView::rows() const
{
    QList<LoopItemRow *> list;
    // One pointer per id in m_order, in the order the rows appear on screen.
    for (const QUuid &id : m_order)
        list.append(m_rows.value(id));
    return list;
}

bool LoopingMediaView::isShowingEmptyState() const
{
    return m_stack->currentWidget() == m_emptyState;
}

std::optional<qsizetype> LoopingMediaView::positionOf(const QUuid &id) const
{
    const QList<LoopItem> &items = m_model->loopItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

void LoopingMediaView::syncRows()
{
    const QList<LoopItem> &items = m_model->loopItems();
    CasparCGClient *hub = m_model->casparClient();
    // Read once and shared by all rows of this pass.
    const QList<Device> playoutDevices = hub->playoutDevices();

    QList<QUuid> order;
    QSet<QUuid> present;
    for (const LoopItem &item : items) {
        order.append(item.id);
        present.insert(item.id);
    }
    // First drops rows whose entries are gone. deleteLater defers the destruction to the event
    // loop, so a row still handling an event or signal is not destroyed under it.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!present.contains(it.key())) {
            m_listLayout->removeWidget(it.value());
            it.value()->deleteLater();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // Each action resolves the id to the entry's current position when it runs, and does nothing
    // if the entry has gone. One set is built per pass and handed only to rows created in it.
    const LoopItemRow::Actions actions{
        [this](const QUuid &id) {
            if (const auto position = positionOf(id))
                startLoop(*position);
        },
        [this](const QUuid &id) {
            if (const auto position = positionOf(id))
                stopLoop(*position);
        },
        [this](const QUuid &id) {
            if (const auto position = positionOf(id))
                deleteLoopItem(*position);
        },
        [this](const QUuid &id) {
            if (const auto position = positionOf(id))
                loadMediaList(*position);
        },
        [this](const QUuid &id) {
            if (const auto position = positionOf(id))
                openMediaBrowser(*position);
        },
    };
    for (const LoopItem &item : items) {
        // A new row is parented to the list widget but enters the layout only in the reordering
        // below. Its id is new to the order, so it always triggers that reordering.
        LoopItemRow *row = m_rows.value(item.id);
        if (!row) {
            row = new LoopItemRow(m_model, item.id, actions, m_scroll->widget());
            m_rows.insert(item.id, row);
        }
        // The last argument says whether the hub holds a non-empty media list for the entry's
        // device.
        row->update(item, playoutDevices, !hub->mediaList(item.targetDeviceID).isEmpty());
    }
    if (order != m_order) {
        // Rows move only when the order changed; a widget that stays in place keeps its focus.
        for (qsizetype i = 0; i < order.size(); ++i) {
            LoopItemRow *row = m_rows.value(order.at(i));
            if (m_listLayout->indexOf(row) != i) {
                m_listLayout->removeWidget(row);
                m_listLayout->insertWidget(int(i), row);
            }
        }
        m_order = order;
    }
    // Start All and Stop All have nothing to act on without entries, so they hide together with
    // the list.
    const bool empty = items.isEmpty();
    m_startAll->setVisible(!empty);
    m_stopAll->setVisible(!empty);
    m_stack->setCurrentWidget(empty ? m_emptyState : static_cast<QWidget *>(m_scroll));
}
