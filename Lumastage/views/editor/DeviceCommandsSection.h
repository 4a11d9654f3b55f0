// The switcher and router commands that run when the cue starts: added, pointed at a device, given an action
// and its parameters, tried with Test and deleted. The section only edits them; the engine runs them at GO.
#pragma once

#include "DeviceCommandBinding.h"
#include "EditorSection.h"

#include <QList>
#include <QUuid>
#include <optional>

class CasparCGClient;
class DeviceCommandRow;
class KeyedRowList;
class QPushButton;

class DeviceCommandsSection : public EditorSection {
    Q_OBJECT
public:
    explicit DeviceCommandsSection(CueDetailView *form, QWidget *parent = nullptr);

    void refresh(const Cue &cue) override;

    // The actions a command for a device of the type may have, in picker order; the first is what a change
    // of device falls back to.
    static QList<DeviceCommandAction> allowedCommandActions(DeviceType type);
    // The actions a row offers: those of its device's type, or every action while the device is none or not
    // in the hub's list.
    static QList<DeviceCommandAction> commandActionOptions(const CasparCGClient *hub,
                                                           const std::optional<QUuid> &deviceID);
    // After the operator changed a command's device: an action the new device does not allow becomes the
    // device's first allowed one; no device, an unknown one or one that allows nothing leave it.
    static void commandDeviceChanged(const DeviceCommandBinding &command, const CasparCGClient *hub);

    // "Toevoegen": a command at the end of the list for the first device that is not a playout server (else
    // the first device, else none), holding "Set Program Input" whatever that device is.
    void addDeviceCommand();
    // Removes the first command with the id; the others keep their order.
    void deleteDeviceCommand(const QUuid &commandID);

    QPushButton *addButton() const { return m_addButton; }
    QWidget *emptyHint() const { return m_emptyHint; }
    DeviceCommandRow *row(const QUuid &commandID) const;
    const QList<QUuid> &rowIDs() const;

private:
    QPushButton *m_addButton = nullptr;
    QWidget *m_emptyHint = nullptr;
    KeyedRowList *m_rows = nullptr;
};
