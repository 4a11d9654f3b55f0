/*
 * Lists a talk cue's media items as rows keyed by item id, with a hint shown while there are none.
 * Two buttons append either a plain item or a countdown template item to the cue. Each new item
 * gets a default device from the client: the second server when there are two or more, the only
 * one when there is one, otherwise none. refresh hands the cue's items to the keyed list, which
 * creates a MediaItemRow for each new id and refreshes every row with its item and position.
 */
#include "MediaItemsSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "MediaItemRow.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The add button's face in a box: caption size, semibold, rounded, in the colour on the colour at 15 %.
QPushButton *boxedAddButton(const QString &title, const QString &symbol, NamedColor colour)
{
    return EditorButtons::styledButton(
        title, symbol, namedColor(colour), namedColor(colour, 0.15), 6, 10, 5,
        appFont(EditorStyle::captionSize, QFont::DemiBold, FontDesign::rounded));
}

} // namespace

MediaItemsSection::MediaItemsSection(CueDetailView *form, QWidget *parent) : EditorSection(form, parent)
{
    QHBoxLayout *header = EditorStyle::row(rows(), 8);
    header->addWidget(EditorStyle::sectionHeader(QStringLiteral("Media Items (handmatig instarten)"),
                                                 QStringLiteral("square.stack.3d.up")),
                      1);
    m_add =
        boxedAddButton(QStringLiteral("Toevoegen"), QStringLiteral("plus.circle.fill"), NamedColor::green);
    header->addWidget(m_add);
    m_timer = boxedAddButton(QStringLiteral("Timer"), QStringLiteral("timer"), NamedColor::orange);
    m_timer->setToolTip(QStringLiteral("Voeg een countdown timer template toe"));
    header->addWidget(m_timer);

    m_hint = new QWidget;
    m_hint->setObjectName(QStringLiteral("mediaItemsHint"));
    auto *hintLayout = new QVBoxLayout(m_hint);
    hintLayout->addWidget(EditorStyle::hint(
        QStringLiteral("Nog geen sub-items. Voeg lower thirds, graphics of andere media toe die je handmatig "
                       "kunt instarten tijdens deze spreektijd."),
        0.3));
    EditorStyle::styleFramedBlock(m_hint, Qt::white, 0.02, 0.06);
    rows()->addWidget(m_hint);

    m_rows = new KeyedRowList(10);
    rows()->addWidget(m_rows);

    connect(m_add, &QPushButton::clicked, this, [this] { append(false); });
    connect(m_timer, &QPushButton::clicked, this, [this] { append(true); });
}

bool MediaItemsSection::isShownFor(const Cue &cue) const
{
    // Only talk cues show this section.
    return cue.cueType == CueType::talk;
}

std::optional<QUuid> MediaItemsSection::defaultDeviceID(const CasparCGClient &hub)
{
    // With servers A, B and C the result is B; with only A it is A; with none it is nullopt.
    const QList<Device> servers = hub.casparCGDevices();
    if (servers.size() >= 2)
        return servers.at(1).id;
    if (servers.size() == 1)
        return servers.first().id;
    return std::nullopt;
}

MediaItem MediaItemsSection::newItem(qsizetype count, const std::optional<QUuid> &device)
{
    MediaItem item;
    item.id = QUuid::createUuid();
    // count is the number of items before this one, so the name and layer follow the new position.
    // The first item (count 0) is "Item 1" on layer 20, and the third (count 2) is "Item 3" on
    // layer 22.
    item.name = QStringLiteral("Item ") + QString::number(count + 1);
    item.mediaName.clear();
    item.targetDeviceID = device;
    item.channel = 1;
    item.layer = 20 + count;
    item.duration = 0;
    item.isTemplate = false;
    item.templateData.clear();
    item.localMediaPath.clear();
    item.localMediaLoop = false;
    item.targetServer.reset();
    return item;
}

MediaItem MediaItemsSection::newCountdownItem(qsizetype count, const std::optional<QUuid> &device)
{
    // Starting from a plain item gives the countdown the same fresh id, device, channel and layer.
    // Only its name, media name, template flag and data differ, and all data values are strings.
    MediaItem item = newItem(count, device);
    item.name = QStringLiteral("Countdown Timer");
    item.mediaName = QStringLiteral("COUNTDOWN_TIMER");
    item.isTemplate = true;
    item.templateData = {
        {QStringLiteral("minutes"), QStringLiteral("30")},
        {QStringLiteral("seconds"), QStringLiteral("0")},
        {QStringLiteral("bgColor"), QStringLiteral("#1a1a2e")},
        {QStringLiteral("accentColor"), QStringLiteral("#E91E63")},
        {QStringLiteral("overlayOpacity"), QStringLiteral("0.45")},
        {QStringLiteral("autoStart"), QStringLiteral("true")},
    };
    return item;
}

void MediaItemsSection::append(bool countdown)
{
    CasparCGClient *hub = form()->casparClient();
    // The device is chosen before the cue update; without a client, the new item gets no device.
    const std::optional<QUuid> device = hub ? defaultDeviceID(*hub) : std::nullopt;
    form()->cue().update([&](Cue &cue) {
        // count is taken inside the update, so it matches the item list at the moment of
        // appending.
        const qsizetype count = cue.mediaItems.size();
        cue.mediaItems.append(countdown ? newCountdownItem(count, device) : newItem(count, device));
    });
}

MediaItemRow *MediaItemsSection::row(const QUuid &itemID) const
{
    // The cast holds because the factory passed in refresh creates only MediaItemRow widgets.
    return static_cast<MediaItemRow *>(m_rows->row(itemID));
}

void MediaItemsSection::refresh(const Cue &cue)
{
    const bool empty = cue.mediaItems.isEmpty();
    // The hint's visibility is changed only when the list switches between empty and non-empty.
    if (m_hint->isHidden() == empty)
        m_hint->setVisible(empty);
    CueDetailView *detail = form();
    // The factory captures the form pointer rather than the section, and every row gets its
    // 0-based position on each sync.
    m_rows->syncWith(
        cue.mediaItems, [detail](const QUuid &id) { return new MediaItemRow(detail, id); },
        [](QWidget *itemRow, const MediaItem &item, qsizetype position) {
            static_cast<MediaItemRow *>(itemRow)->refresh(item, position);
        });
}
