#include "PlaylistDefaultDeviceSection.h"

#include "CueDetailView.h"
#include "EditorControls.h"
#include "devices/CasparCGClient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PlaylistDefaultDeviceSection::PlaylistDefaultDeviceSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
    rows()->addWidget(EditorStyle::sectionHeader(QStringLiteral("Standaard Device (voor nieuwe clips)"),
                                                 QStringLiteral("play.tv")));

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("playlistDefaultDevice"));
    auto *boxRows = new QVBoxLayout(box);
    boxRows->setSpacing(12);
    m_device = new DevicePicker(QStringLiteral("\u2013 Geen \u2013"));
    m_device->setMinimumWidth(200);
    QHBoxLayout *deviceRow = EditorStyle::row(boxRows);
    deviceRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Device")));
    deviceRow->addWidget(m_device, 1);
    m_channel = new IntegerField(QStringLiteral("1"));
    QHBoxLayout *channelRow = EditorStyle::row(boxRows);
    channelRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Channel")));
    channelRow->addWidget(m_channel);
    channelRow->addStretch(1);
    m_layer = new IntegerField(QStringLiteral("10"));
    QHBoxLayout *layerRow = EditorStyle::row(boxRows);
    layerRow->addWidget(EditorStyle::rowLabel(QStringLiteral("Layer")));
    layerRow->addWidget(m_layer);
    layerRow->addStretch(1);
    EditorStyle::styleFramedBlock(box, Qt::white, 0.03, 0.10);
    rows()->addWidget(box);

    rows()->addWidget(EditorStyle::hint(
        QStringLiteral("Nieuwe clips erven dit device/channel/layer. Je kunt per clip apart instellen.")));

    const CueBinding binding = form->cue();
    connect(m_device, &DevicePicker::picked, this, [binding](const std::optional<QUuid> &deviceID) {
        binding.update([&](Cue &cue) { cue.targetDeviceID = deviceID; });
    });
    connect(m_channel, &IntegerField::valueEdited, this,
            [binding](qint64 value) { binding.update([&](Cue &cue) { cue.channel = value; }); });
    connect(m_layer, &IntegerField::valueEdited, this,
            [binding](qint64 value) { binding.update([&](Cue &cue) { cue.layer = value; }); });
}

void PlaylistDefaultDeviceSection::refresh(const Cue &cue)
{
    if (CasparCGClient *hub = form()->casparClient())
        m_device->refresh(hub->playoutDevices(), cue.targetDeviceID);
    m_channel->refresh(cue.channel);
    m_layer->refresh(cue.layer);
}

bool PlaylistDefaultDeviceSection::isShownFor(const Cue &cue) const
{
    return cue.cueType == CueType::playlist;
}
