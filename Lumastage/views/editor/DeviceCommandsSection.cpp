/*
 * Edits the cue's list of device commands: a header with an add button, a hint while the list is
 * empty, and a KeyedRowList with one DeviceCommandRow per command. Adding and deleting write to
 * the cue through the form's cue binding. They never touch the rows; refresh syncs the rows to the
 * command IDs, creating a row for each new ID and refreshing every row from its command. The
 * static action helpers are shared with DeviceCommandRow, which uses them for its action picker
 * and when its device changes.
 */
#include "DeviceCommandsSection.h"

#include "CueDetailView.h"
#include "DeviceCommandRow.h"
#include "EditorControls.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DeviceCommandsSection::DeviceCommandsSection(CueDetailView *form, QWidget *parent)
    : EditorSection(form, parent)
{
    QWidget *header =
        EditorStyle::sectionHeader(QStringLiteral("Device Commands"), QStringLiteral("arrow.right.square"));
    const QColor orange = namedColor(NamedColor::orange);
    m_addButton = EditorButtons::styledButton(QStringLiteral("Toevoegen"), QStringLiteral("plus.circle.fill"),
                                              orange, namedColor(NamedColor::orange, 0.15), 3, 10, 5,
                                              appFont(EditorStyle::captionSize, QFont::DemiBold));
    header->layout()->addWidget(m_addButton);
    rows()->addWidget(header);
    // Clicking only appends to the cue; the new row appears when refresh next runs with the
    // changed cue.
    connect(m_addButton, &QPushButton::clicked, this, &DeviceCommandsSection::addDeviceCommand);

    m_emptyHint = new QWidget;
    m_emptyHint->setObjectName(QStringLiteral("deviceCommandsHint"));
    auto *hintLayout = new QVBoxLayout(m_emptyHint);
    EditorStyle::styleFramedBlock(m_emptyHint, Qt::white, 0.02, 0.06, 3);
    QWidget *hint = EditorStyle::hint(
        QStringLiteral("Voeg commando's toe die bij het starten van deze cue worden uitgevoerd — zoals input "
                       "switching, AUX routing, etc."),
        0.25);
    hint->layout()->setSpacing(8);
    hintLayout->addWidget(hint);
    rows()->addWidget(m_emptyHint);

    m_rows = new KeyedRowList(8);
    rows()->addWidget(m_rows);
}

QList<DeviceCommandAction> DeviceCommandsSection::allowedCommandActions(DeviceType type)
{
    using A = DeviceCommandAction;
    // Types not listed here fall through to the empty list after the switch, like localOutput.
    switch (type) {
    case DeviceType::atem:
        return {A::setProgramInput, A::setPreviewInput, A::setAuxSource, A::cut,
                A::autoTransition,  A::rawCommand};
    case DeviceType::kFrame:
        return {A::kFrameSetXPT, A::kFrameRecall, A::rawCommand};
    case DeviceType::casparCG:
    case DeviceType::cerebrum:
    case DeviceType::autoscript:
        return {A::rawCommand};
    case DeviceType::localOutput:
        return {};
    }
    return {};
}

QList<DeviceCommandAction> DeviceCommandsSection::commandActionOptions(const CasparCGClient *hub,
                                                                       const std::optional<QUuid> &deviceID)
{
    // With no hub, or no device found for the ID, every action is offered, so a command without a
    // known device can still hold any action.
    const std::optional<Device> device = hub ? hub->device(deviceID) : std::nullopt;
    if (!device)
        return allCases<DeviceCommandAction>();
    return allowedCommandActions(device->deviceType);
}

void DeviceCommandsSection::commandDeviceChanged(const DeviceCommandBinding &command,
                                                 const CasparCGClient *hub)
{
    const std::optional<Device> device = hub ? hub->device(command.device()) : std::nullopt;
    if (!device)
        return;
    const QList<DeviceCommandAction> allowed = allowedCommandActions(device->deviceType);
    // An empty list leaves the stored action unchanged rather than choosing one, and an allowed
    // action is kept. Example: moving an autoTransition command from an ATEM to a kFrame is not
    // allowed there, so it becomes kFrameSetXPT, the kFrame list's first entry.
    if (allowed.isEmpty() || allowed.contains(command.action()))
        return;
    command.setAction(allowed.first());
}

void DeviceCommandsSection::addDeviceCommand()
{
    std::optional<QUuid> target;
    // Example: devices [CasparCG, ATEM, kFrame] target the ATEM; a list holding only CasparCG
    // servers targets the first of them; no hub or an empty list leaves the target none.
    if (const CasparCGClient *hub = form()->casparClient()) {
        const QList<Device> &devices = hub->devices();
        for (const Device &device : devices) {
            if (device.deviceType != DeviceType::casparCG) {
                target = device.id;
                break;
            }
        }
        if (!target && !devices.isEmpty())
            target = devices.first().id;
    }
    DeviceCommand command;
    command.id = QUuid::createUuid();
    command.targetDeviceID = target;
    // The action is not checked here against the target's allowed list, so a kFrame target still
    // starts with setProgramInput.
    command.action = DeviceCommandAction::setProgramInput;
    command.inputIndex = 0;
    command.outputIndex = 0;
    command.rawCommand.clear();
    // The new command's row is created by the next refresh, which syncs the rows by command ID.
    form()->cue().update([&](Cue &cue) { cue.deviceCommands.append(command); });
}

void DeviceCommandsSection::deleteDeviceCommand(const QUuid &commandID)
{
    // Works on a copy and writes the whole cue back. An ID not in the list, such as a second
    // delete from the same row, writes nothing.
    Cue cue = form()->cue().read();
    const std::optional<qsizetype> index = indexOfId(cue.deviceCommands, commandID);
    if (!index)
        return;
    cue.deviceCommands.removeAt(*index);
    form()->cue().write(cue);
}

DeviceCommandRow *DeviceCommandsSection::row(const QUuid &commandID) const
{
    return static_cast<DeviceCommandRow *>(m_rows->row(commandID));
}

const QList<QUuid> &DeviceCommandsSection::rowIDs() const
{
    return m_rows->ids();
}

void DeviceCommandsSection::refresh(const Cue &cue)
{
    const bool empty = cue.deviceCommands.isEmpty();
    // isHidden equal to empty means the hint's visibility is wrong; setVisible is called only
    // then, so an unchanged state does no widget work.
    if (m_emptyHint->isHidden() == empty)
        m_emptyHint->setVisible(empty);
    if (m_rows->isHidden() != empty)
        m_rows->setVisible(!empty);

    // Rows are keyed by command ID: a new ID gets a row from the first lambda, and every command,
    // new or existing, is shown through the second.
    m_rows->syncWith(
        cue.deviceCommands,
        [this](const QUuid &id) -> QWidget * {
            auto *commandRow =
                new DeviceCommandRow(DeviceCommandBinding(form()->cue(), id), form()->casparClient());
            // Delete requests come back here because this section owns the write to the cue.
            connect(commandRow, &DeviceCommandRow::deleteRequested, this,
                    &DeviceCommandsSection::deleteDeviceCommand);
            return commandRow;
        },
        [](QWidget *commandRow, const DeviceCommand &command, qsizetype) {
            static_cast<DeviceCommandRow *>(commandRow)->refresh(command);
        });
}
