// One device command of the cue as a framed row: its device, its action and delete on the first line, the
// action's parameters and "Test" on the second.
#pragma once

#include "DeviceCommandBinding.h"

#include <QFrame>
#include <QPointer>

class CasparCGClient;
class DeviceCommandParameters;
class DevicePicker;
class QPushButton;
class QVBoxLayout;
class TaggedPicker;

class DeviceCommandRow : public QFrame {
    Q_OBJECT
public:
    // The hub may be null (no devices are offered then).
    DeviceCommandRow(const DeviceCommandBinding &command, CasparCGClient *hub, QWidget *parent = nullptr);

    // Shows the command in place; the second line is built on the first call and replaced only when the
    // action changed.
    void refresh(const DeviceCommand &command);

    DevicePicker *devicePicker() const { return m_devicePicker; }
    TaggedPicker *actionPicker() const { return m_actionPicker; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    DeviceCommandParameters *parameters() const { return m_parameters; }

signals:
    // The operator asked to delete the command.
    void deleteRequested(const QUuid &commandID);

private:
    void onDevicePicked(const std::optional<QUuid> &deviceID);

    DeviceCommandBinding m_command;
    QPointer<CasparCGClient> m_hub;
    QVBoxLayout *m_lines = nullptr;
    DevicePicker *m_devicePicker = nullptr;
    TaggedPicker *m_actionPicker = nullptr;
    QPushButton *m_deleteButton = nullptr;
    DeviceCommandParameters *m_parameters = nullptr;
};
