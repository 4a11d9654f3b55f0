/*
 * Shows one media item of the form's cue and writes every user edit straight back into the cue by
 * the item's id; the row keeps no copy of the item. refresh pushes the cue's current values into
 * the controls and touches a control only when its value differs, so typing is not disturbed. Play
 * and stop read the cue afresh and send the item through the form's client, to a local output or
 * to the playout device. Delete removes the item from the cue by id.
 */
#include "MediaItemRow.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "TemplateDataEditor.h"
#include "TemplateFields.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"
#include "views/style/SymbolIcons.h"
#include "views/style/SymbolLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A round play or stop button: the symbol at size 10 in the colour, on a 24-point circle of it at 15 %.
QPushButton *circleIconButton(const QString &symbol, const QColor &colour, const QString &help)
{
    auto *button = new QPushButton;
    button->setFixedSize(24, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setToolTip(help);
    // A 20x20 image at pixel ratio 2 shows as the 10-point icon set below, kept sharp on dense
    // screens.
    QPixmap pixmap = QPixmap::fromImage(SymbolIcons::image(symbol, QSize(20, 20), colour));
    pixmap.setDevicePixelRatio(2.0);
    button->setIcon(QIcon(pixmap));
    button->setIconSize(QSize(10, 10));
    QColor fill = colour;
    fill.setAlphaF(0.15);
    // A radius of 12 on a 24-point square makes the button a circle; when disabled, the fill drops
    // to white at 4 %.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; } "
                                         "QPushButton:disabled { background: %2; }")
                              .arg(cssColor(fill), cssColor(EditorStyle::white(0.04))));
    return button;
}

QLabel *smallCaption(const QString &text)
{
    return plainLabel(text, appFont(EditorStyle::caption2Size), EditorStyle::white(0.4));
}

} // namespace

MediaItemRow::MediaItemRow(CueDetailView *form, const QUuid &itemID, QWidget *parent)
    : QWidget(parent), m_form(form), m_itemID(itemID)
{
    setObjectName(QStringLiteral("mediaItemRow"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(8);

    QHBoxLayout *main = EditorStyle::row(column, 12);
    m_position = plainLabel(QString(), appFont(EditorStyle::captionSize, QFont::Bold, FontDesign::monospaced),
                            EditorStyle::white(0.4));
    // A fixed width keeps the name fields of all rows aligned, whatever number this label shows.
    m_position->setFixedWidth(20);
    main->addWidget(m_position);
    m_kind = new SymbolLabel(QStringLiteral("rectangle.bottomhalf.inset.filled"), EditorStyle::captionSize,
                             namedColor(NamedColor::purple, 0.8));
    main->addWidget(m_kind);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("itemName"));
    m_name->setPlaceholderText(QStringLiteral("Naam"));
    m_name->setFrame(false);
    m_name->setFont(appFont(EditorStyle::bodySize, QFont::Medium));
    m_name->setMaximumWidth(200);
    m_name->setStyleSheet(
        QStringLiteral("QLineEdit { color: white; background: transparent; border: none; }"));
    main->addWidget(m_name, 1);
    main->addWidget(EditorStyle::divider(0.15, Qt::Vertical, 20));
    m_template = new QCheckBox(QStringLiteral("Template"));
    m_template->setFont(appFont(EditorStyle::caption2Size, QFont::Medium));
    setTextColor(m_template, EditorStyle::white(0.6));
    main->addWidget(m_template);
    main->addWidget(EditorStyle::divider(0.15, Qt::Vertical, 20));
    m_device = new DevicePicker(QStringLiteral("\u2013"));
    m_device->setFixedWidth(120);
    main->addWidget(m_device);
    main->addWidget(smallCaption(QStringLiteral("CH")));
    m_channel = new IntegerField(QStringLiteral("1"));
    EditorStyle::styleInputBox(m_channel, 4, 4);
    // The width is 30 for the digits plus twice the 4 passed to styleInputBox.
    m_channel->setFixedWidth(30 + 2 * 4);
    main->addWidget(m_channel);
    main->addWidget(smallCaption(QStringLiteral("L")));
    m_layer = new IntegerField(QStringLiteral("20"));
    EditorStyle::styleInputBox(m_layer, 4, 4);
    m_layer->setFixedWidth(30 + 2 * 4);
    main->addWidget(m_layer);
    main->addStretch(1);
    m_play =
        circleIconButton(QStringLiteral("play.fill"), namedColor(NamedColor::green), QStringLiteral("Play"));
    main->addWidget(m_play);
    m_stop =
        circleIconButton(QStringLiteral("stop.fill"), namedColor(NamedColor::red), QStringLiteral("Stop"));
    main->addWidget(m_stop);
    m_delete = EditorButtons::deleteButton();
    m_delete->setToolTip(QString());
    main->addWidget(m_delete);

    m_nameLine = new ItemServerNameRow(form, itemID);
    column->addWidget(m_nameLine);
    m_dataEditor = new TemplateDataEditor(form, itemID);
    m_dataEditor->hide();
    column->addWidget(m_dataEditor);

    // textEdited and clicked fire only on user input, not when refresh sets the value, so syncing
    // a control never writes back into the cue.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { change([&](MediaItem &item) { item.name = text; }); });
    connect(m_template, &QCheckBox::clicked, this,
            [this](bool on) { change([&](MediaItem &item) { item.isTemplate = on; }); });
    connect(m_device, &DevicePicker::picked, this, [this](const std::optional<QUuid> &device) {
        change([&](MediaItem &item) { item.targetDeviceID = device; });
    });
    connect(m_channel, &IntegerField::valueEdited, this,
            [this](qint64 value) { change([&](MediaItem &item) { item.channel = value; }); });
    connect(m_layer, &IntegerField::valueEdited, this,
            [this](qint64 value) { change([&](MediaItem &item) { item.layer = value; }); });
    connect(m_play, &QPushButton::clicked, this, [this] { send(Action::play); });
    connect(m_stop, &QPushButton::clicked, this, [this] { send(Action::stop); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The id is copied so the update closure does not reach into the row. An id no longer in
        // the cue removes nothing.
        const QUuid id = m_itemID;
        m_form->cue().update([&](Cue &cue) {
            if (const std::optional<qsizetype> index = indexOfId(cue.mediaItems, id))
                cue.mediaItems.removeAt(*index);
        });
    });
}

void MediaItemRow::change(const std::function<void(MediaItem &)> &edit)
{
    m_form->cue().updateItem(m_itemID, edit);
}

void MediaItemRow::send(Action action)
{
    // The cue is read at click time, so the item sent is the cue's current state. Nothing is sent
    // if the item is gone or the form has no client.
    const Cue cue = m_form->cue().read();
    const std::optional<qsizetype> index = indexOfId(cue.mediaItems, m_itemID);
    CasparCGClient *hub = m_form->casparClient();
    if (!index || !hub)
        return;
    const MediaItem item = cue.mediaItems.at(*index);
    // An unset or unknown device yields no Device here, so such an item takes the server path
    // below.
    const std::optional<Device> device = hub->device(item.targetDeviceID);
    if (device && device->deviceType == DeviceType::localOutput) {
        if (action == Action::play)
            hub->playMediaItemOnLocalOutput(item);
        else
            hub->stopMediaItemOnLocalOutput(item);
        return;
    }
    if (action == Action::play)
        hub->playMediaItem(item);
    else
        hub->stopMediaItem(item);
}

void MediaItemRow::refresh(const MediaItem &item, qsizetype position)
{
    // position counts from 0 but is shown from 1: position 0 reads "1".
    const QString number = QString::number(position + 1);
    if (m_position->text() != number)
        m_position->setText(number);
    // m_drawnAsTemplate starts empty, so the first refresh always styles the frame; after that,
    // restyling happens only when the flag flips. Templates are tinted cyan, plain items purple.
    if (m_drawnAsTemplate != item.isTemplate) {
        m_drawnAsTemplate = item.isTemplate;
        const NamedColor tint = item.isTemplate ? NamedColor::cyan : NamedColor::purple;
        EditorStyle::styleFramedBlock(this, namedColor(tint), 0.05, 0.15);
        layout()->setContentsMargins(10, 10, 10, 10);
        m_kind->setSymbol(item.isTemplate ? QStringLiteral("chevron.left.forwardslash.chevron.right")
                                          : QStringLiteral("rectangle.bottomhalf.inset.filled"),
                          namedColor(tint, 0.8));
    }
    setTextIfDifferent(m_name, item.name);
    {
        // Blocking signals while syncing the box keeps setChecked from emitting toggled.
        const QSignalBlocker blocker(m_template);
        if (m_template->isChecked() != item.isTemplate)
            m_template->setChecked(item.isTemplate);
    }
    CasparCGClient *hub = m_form->casparClient();
    // Without a client, the picker gets an empty device list but still the item's device id.
    m_device->refresh(hub ? hub->playoutDevices() : QList<Device>(), item.targetDeviceID);
    m_channel->refresh(item.channel);
    m_layer->refresh(item.layer);
    // Play and stop need both a media name and a set device id; an id the hub does not know still
    // enables them.
    const bool playable = !item.mediaName.isEmpty() && item.targetDeviceID.has_value();
    m_play->setEnabled(playable);
    m_stop->setEnabled(playable);

    m_nameLine->refresh(item);
    // Only a template's data editor is refreshed, so a plain item's hidden editor keeps whatever
    // it last showed.
    if (item.isTemplate)
        m_dataEditor->refresh(item);
    // setVisible is called only when the editor's visibility must actually change.
    if (m_dataEditor->isHidden() == item.isTemplate)
        m_dataEditor->setVisible(item.isTemplate);
}
