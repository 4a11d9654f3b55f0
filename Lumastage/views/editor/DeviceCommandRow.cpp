/*
 * Shows one device command as a framed row: device picker, action picker and delete button on the
 * first line, and a DeviceCommandParameters built for the current action on the second. The
 * pickers write straight to the row's DeviceCommandBinding copy, and refresh then brings the
 * pickers and the second line up to date from a DeviceCommand. The hub supplies the device list
 * and the allowed actions; it may be null, and it is held through a QPointer, so a destroyed hub
 * reads as null.
 */
#include "DeviceCommandRow.h"

#include "DeviceCommandParameters.h"
#include "DeviceCommandsSection.h"
#include "EditorControls.h"
#include "TaggedPicker.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DeviceCommandRow::DeviceCommandRow(const DeviceCommandBinding &command, CasparCGClient *hub, QWidget *parent)
    : QFrame(parent), m_command(command), m_hub(hub)
{
    setObjectName(QStringLiteral("deviceCommandRow"));
    m_lines = new QVBoxLayout(this);
    m_lines->setSpacing(8);
    EditorStyle::styleFramedBlock(this, namedColor(NamedColor::orange), 0.04, 0.15, 3);
    m_lines->setContentsMargins(10, 10, 10, 10);

    QHBoxLayout *first = EditorStyle::row(m_lines, 8);
    m_devicePicker = new DevicePicker(QStringLiteral("– Device –"));
    m_devicePicker->setFixedWidth(160);
    first->addWidget(m_devicePicker);
    m_actionPicker = new TaggedPicker;
    m_actionPicker->setFixedWidth(180);
    first->addWidget(m_actionPicker);
    first->addStretch(1);
    m_deleteButton =
        EditorButtons::captionIconButton(QStringLiteral("trash"), 0.6, namedColor(NamedColor::red));
    m_deleteButton->setToolTip(QStringLiteral("Verwijderen"));
    first->addWidget(m_deleteButton);

    // A picked device goes through onDevicePicked so that the action can be brought in line with
    // what the new device allows.
    connect(m_devicePicker, &DevicePicker::picked, this, &DeviceCommandRow::onDevicePicked);
    // The tag is the action enum cast to qint64 in refresh, so casting it back recovers the
    // action.
    connect(m_actionPicker, &TaggedPicker::picked, this,
            [this](qint64 tag) { m_command.setAction(DeviceCommandAction(tag)); });
    connect(m_deleteButton, &QPushButton::clicked, this,
            [this] { emit deleteRequested(m_command.commandID()); });
}

void DeviceCommandRow::onDevicePicked(const std::optional<QUuid> &deviceID)
{
    // The rule follows a change of the device only: picking the device already stored changes nothing.
    if (!m_command.setDevice(deviceID))
        return;
    DeviceCommandsSection::commandDeviceChanged(m_command, m_hub);
}

void DeviceCommandRow::refresh(const DeviceCommand &command)
{
    // Without a hub the picker gets an empty device list but is still told the stored device ID.
    m_devicePicker->refresh(m_hub ? m_hub->devices() : QList<Device>(), command.targetDeviceID);

    QList<TaggedPicker::Option> actions;
    for (const DeviceCommandAction action :
         DeviceCommandsSection::commandActionOptions(m_hub, command.targetDeviceID))
        actions.append({toString(action), qint64(action)});
    m_actionPicker->refresh(actions, qint64(command.action), toString(command.action));

    // The line is built on the first refresh and again whenever the action differs; with the same
    // action the existing widgets stay and only take the new numbers and text.
    if (!m_parameters || m_parameters->action() != command.action) {
        auto *line = new DeviceCommandParameters(command.action, m_command, m_hub);
        if (m_parameters) {
            // The layout hands back the old line's item, ours to delete; the line itself goes below.
            delete m_lines->replaceWidget(m_parameters, line);
            // Later: the old line may be inside the handler of its own widget's signal.
            m_parameters->hide();
            m_parameters->deleteLater();
        } else {
            m_lines->addWidget(line);
        }
        // From here m_parameters is the new line, even while the old one is still waiting for
        // deletion.
        m_parameters = line;
    }
    m_parameters->refresh(command);
}
