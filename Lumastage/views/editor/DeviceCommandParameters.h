// The second line of a device command row: the fields its action needs (bus, output and source pickers, the
// crosspoint numbers, the preset or raw text) and "Test", which runs the command on its device at once.
#pragma once

#include "DeviceCommandBinding.h"
#include "TaggedPicker.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CasparCGClient;
class IntegerField;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class DeviceCommandParameters : public QWidget {
    Q_OBJECT
public:
    // Laid out for action for good: the row replaces the line when the command's action changes. The hub may
    // be null (Test then does nothing).
    DeviceCommandParameters(DeviceCommandAction action, const DeviceCommandBinding &command,
                            CasparCGClient *hub, QWidget *parent = nullptr);

    DeviceCommandAction action() const { return m_action; }
    // Shows the command's numbers and text in place.
    void refresh(const DeviceCommand &command);

    // The fixed option lists: buses and AUX outputs counted from 0 and shown from 1, and the switcher's video
    // sources by their source numbers.
    static QList<TaggedPicker::Option> numberedOptions(int count, const QString &prefix);
    static const QList<TaggedPicker::Option> &mixEffectOptions();
    static const QList<TaggedPicker::Option> &auxOutputOptions();
    static const QList<TaggedPicker::Option> &programPreviewSourceOptions();
    static const QList<TaggedPicker::Option> &auxSourceOptions();

    // Hands the command as stored now to the hub; nothing when it has left the cue.
    static void testDeviceCommand(const DeviceCommandBinding &command, CasparCGClient *hub);

    // The widgets of the line, for tests and screenshots; null where the action has none.
    TaggedPicker *outputPicker() const { return m_outputPicker; }
    TaggedPicker *inputPicker() const { return m_inputPicker; }
    IntegerField *outputField() const { return m_outputField; }
    IntegerField *inputField() const { return m_inputField; }
    QLineEdit *commandField() const { return m_commandField; }
    QPushButton *testButton() const { return m_testButton; }

private:
    TaggedPicker *addPicker(const QList<TaggedPicker::Option> &options, int width, bool output);
    IntegerField *addNumberField(bool output);
    void addCommandField(const QString &placeholder);

    DeviceCommandAction m_action;
    DeviceCommandBinding m_command;
    QPointer<CasparCGClient> m_hub;
    QHBoxLayout *m_line = nullptr;
    TaggedPicker *m_outputPicker = nullptr;
    TaggedPicker *m_inputPicker = nullptr;
    QList<TaggedPicker::Option> m_outputOptions;
    QList<TaggedPicker::Option> m_inputOptions;
    IntegerField *m_outputField = nullptr;
    IntegerField *m_inputField = nullptr;
    QLineEdit *m_commandField = nullptr;
    QPushButton *m_testButton = nullptr;
};
