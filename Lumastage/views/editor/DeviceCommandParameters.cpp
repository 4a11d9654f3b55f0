/*
 * Builds one row of parameter controls for a device command, laid out by its action in the
 * constructor. Pickers and number fields write each choice straight to the command through the
 * binding, and the command field writes on each keystroke. refresh redraws the existing controls
 * from a stored command, and an unmatched number gets fallback text from unmatchedBus or
 * unmatchedSource. The option lists are static and built once, and the Test button looks the
 * command up when clicked and hands it to the hub.
 */
#include "DeviceCommandParameters.h"

#include "EditorControls.h"
#include "devices/CasparCGClient.h"
#include "views/style/NamedColor.h"
#include "views/style/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A width of zero or less leaves the label at its natural width.
QLabel *fieldLabel(const QString &text, int width)
{
    QLabel *label = plainLabel(text, appFont(EditorStyle::captionSize), EditorStyle::white(0.5));
    if (width > 0)
        label->setFixedWidth(width);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

TaggedPicker::Option sourceOption(const QString &text, qint64 number)
{
    return {text, number};
}

// This gives 21 options: Black with tag 0, then Camera 1 to Camera 20 with tags 1 to 20.
QList<TaggedPicker::Option> blackAndCameras()
{
    QList<TaggedPicker::Option> options{sourceOption(QStringLiteral("Black"), 0)};
    for (int n = 1; n <= 20; ++n)
        options.append(sourceOption(QStringLiteral("Camera ") + QString::number(n), n));
    return options;
}

// What a picker shows, dimmed, for a stored number that none of its options stands for.
QString unmatchedBus(const QString &prefix, qint64 stored)
{
    // Stored bus numbers are zero-based but shown one-based, as in numberedOptions: stored 5 with
    // "ME " gives "ME 6".
    return prefix + QString::number(stored + 1);
}

QString unmatchedSource(qint64 stored)
{
    // Both source lists are searched, so a tag listed only for the other action still gets its
    // name; a number found in neither is shown bare, for example 42 as "42".
    for (const auto *list : {&DeviceCommandParameters::programPreviewSourceOptions(),
                             &DeviceCommandParameters::auxSourceOptions()}) {
        for (const TaggedPicker::Option &option : *list) {
            if (option.tag == stored)
                return option.text;
        }
    }
    return QString::number(stored);
}

} // namespace

// Text counts from 1 and tags from 0: count 4 with "ME " gives "ME 1" to "ME 4" with tags 0 to 3.
QList<TaggedPicker::Option> DeviceCommandParameters::numberedOptions(int count, const QString &prefix)
{
    QList<TaggedPicker::Option> options;
    for (int n = 0; n < count; ++n)
        options.append({prefix + QString::number(n + 1), n});
    return options;
}

const QList<TaggedPicker::Option> &DeviceCommandParameters::mixEffectOptions()
{
    // Each of these static lists is built on its first call and then reused.
    static const QList<TaggedPicker::Option> options = numberedOptions(4, QStringLiteral("ME "));
    return options;
}

const QList<TaggedPicker::Option> &DeviceCommandParameters::auxOutputOptions()
{
    static const QList<TaggedPicker::Option> options = numberedOptions(6, QStringLiteral("AUX "));
    return options;
}

const QList<TaggedPicker::Option> &DeviceCommandParameters::programPreviewSourceOptions()
{
    // The 21 black and camera options plus these 5 give 26 options.
    static const QList<TaggedPicker::Option> options =
        blackAndCameras() + QList<TaggedPicker::Option>{sourceOption(QStringLiteral("Color Bars"), 1000),
                                                        sourceOption(QStringLiteral("Color 1"), 2001),
                                                        sourceOption(QStringLiteral("Color 2"), 2002),
                                                        sourceOption(QStringLiteral("Media Player 1"), 3010),
                                                        sourceOption(QStringLiteral("Media Player 2"), 3020)};
    return options;
}

const QList<TaggedPicker::Option> &DeviceCommandParameters::auxSourceOptions()
{
    // The 21 black and camera options plus these 4 give 25 options.
    static const QList<TaggedPicker::Option> options =
        blackAndCameras() + QList<TaggedPicker::Option>{sourceOption(QStringLiteral("Program"), 10010),
                                                        sourceOption(QStringLiteral("Preview"), 10011),
                                                        sourceOption(QStringLiteral("Media Player 1"), 3010),
                                                        sourceOption(QStringLiteral("Media Player 2"), 3020)};
    return options;
}

void DeviceCommandParameters::testDeviceCommand(const DeviceCommandBinding &command, CasparCGClient *hub)
{
    // Nothing is sent without a hub or when the command has gone; otherwise the stored command is
    // sent as last written.
    if (!hub)
        return;
    if (const std::optional<DeviceCommand> stored = command.command())
        hub->executeDeviceCommand(*stored);
}

DeviceCommandParameters::DeviceCommandParameters(DeviceCommandAction action,
                                                 const DeviceCommandBinding &command, CasparCGClient *hub,
                                                 QWidget *parent)
    : QWidget(parent), m_action(action), m_command(command), m_hub(hub)
{
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(8);

    // Only the controls for the chosen action are built; the rest stay null, and refresh checks
    // each one.
    switch (action) {
    case DeviceCommandAction::setProgramInput:
    case DeviceCommandAction::setPreviewInput:
        m_line->addWidget(fieldLabel(QStringLiteral("ME"), 24));
        m_outputPicker = addPicker(mixEffectOptions(), 80, true);
        m_line->addWidget(fieldLabel(QStringLiteral("→ Input"), 0));
        m_inputPicker = addPicker(programPreviewSourceOptions(), 0, false);
        break;
    case DeviceCommandAction::setAuxSource:
        m_line->addWidget(fieldLabel(QStringLiteral("AUX"), 30));
        m_outputPicker = addPicker(auxOutputOptions(), 100, true);
        m_line->addWidget(fieldLabel(QStringLiteral("→ Input"), 0));
        m_inputPicker = addPicker(auxSourceOptions(), 0, false);
        break;
    // Cut and auto transition pick only the bus; their input index is neither shown nor written.
    case DeviceCommandAction::cut:
    case DeviceCommandAction::autoTransition:
        m_line->addWidget(fieldLabel(QStringLiteral("ME"), 24));
        m_outputPicker = addPicker(mixEffectOptions(), 80, true);
        m_line->addWidget(plainLabel(QStringLiteral("Wordt uitgevoerd bij cue start"),
                                     appFont(EditorStyle::captionSize), EditorStyle::white(0.3)));
        break;
    // This action takes free numbers in fields rather than picks from a list.
    case DeviceCommandAction::kFrameSetXPT:
        m_line->addWidget(fieldLabel(QStringLiteral("Dest"), 30));
        m_outputField = addNumberField(true);
        m_line->addWidget(fieldLabel(QStringLiteral("→ Source"), 0));
        m_inputField = addNumberField(false);
        break;
    // Recall stores its text in rawCommand through the same command field as the raw action.
    case DeviceCommandAction::kFrameRecall:
        m_line->addWidget(fieldLabel(QStringLiteral("Preset"), 40));
        addCommandField(QStringLiteral("Preset command..."));
        break;
    case DeviceCommandAction::rawCommand:
        addCommandField(QStringLiteral("Voer commando in..."));
        break;
    }
    // The command field has stretch 1 of its own; every other layout gets a stretch, so Test sits
    // at the right end.
    if (!m_commandField)
        m_line->addStretch(1);

    const QColor green = namedColor(NamedColor::green);
    m_testButton =
        EditorButtons::styledButton(QStringLiteral("Test"), QStringLiteral("play.fill"), green,
                                    namedColor(NamedColor::green, 0.15), 3, 8, 4, appFont(10, QFont::Medium));
    m_testButton->setIconSize(QSize(8, 8));
    m_line->addWidget(m_testButton);
    // The command is looked up when pressed, so Test runs it with every edit made since the line was built.
    connect(m_testButton, &QPushButton::clicked, this, [this] { testDeviceCommand(m_command, m_hub); });
}

TaggedPicker *DeviceCommandParameters::addPicker(const QList<TaggedPicker::Option> &options, int width,
                                                 bool output)
{
    auto *picker = new TaggedPicker;
    if (width > 0)
        picker->setFixedWidth(width);
    (output ? m_outputOptions : m_inputOptions) = options;
    // The setters' results are ignored: picking the value already stored writes nothing.
    connect(picker, &TaggedPicker::picked, this, [this, output](qint64 tag) {
        if (output)
            m_command.setOutputIndex(tag);
        else
            m_command.setInputIndex(tag);
    });
    m_line->addWidget(picker);
    return picker;
}

IntegerField *DeviceCommandParameters::addNumberField(bool output)
{
    auto *field = new IntegerField(QStringLiteral("0"));
    // Smaller than the form's number rows: 50 wide inside 4 points of padding, no outline.
    field->setFixedWidth(50 + 2 * 4);
    EditorStyle::styleInputBox(field, 3, 4, 0.05, 0.0);
    connect(field, &IntegerField::valueEdited, this, [this, output](qint64 value) {
        if (output)
            m_command.setOutputIndex(value);
        else
            m_command.setInputIndex(value);
    });
    m_line->addWidget(field);
    return field;
}

void DeviceCommandParameters::addCommandField(const QString &placeholder)
{
    m_commandField = new QLineEdit;
    m_commandField->setPlaceholderText(placeholder);
    m_commandField->setFont(appFont(EditorStyle::captionSize, QFont::Normal, FontDesign::monospaced));
    m_commandField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    EditorStyle::styleInputBox(m_commandField, 3, 6, 0.04, 0.10);
    // Every keystroke is stored, so Test and GO send what is typed, as the field shows it; Return adds
    // nothing.
    connect(m_commandField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A pasted line break comes back from the store as a space in the same place: the cursor stays.
        const int cursor = m_commandField->cursorPosition();
        // Replacement is one character for one, so the saved cursor still falls between the same
        // characters.
        m_command.setRawCommand(text);
        m_commandField->setCursorPosition(cursor);
    });
    m_line->addWidget(m_commandField, 1);
}

void DeviceCommandParameters::refresh(const DeviceCommand &command)
{
    if (m_outputPicker) {
        // The prefix matches the one used to build that picker's options, so unmatched text reads
        // like the listed buses.
        const QString prefix =
            m_action == DeviceCommandAction::setAuxSource ? QStringLiteral("AUX ") : QStringLiteral("ME ");
        m_outputPicker->refresh(m_outputOptions, command.outputIndex,
                                unmatchedBus(prefix, command.outputIndex));
    }
    if (m_inputPicker)
        m_inputPicker->refresh(m_inputOptions, command.inputIndex, unmatchedSource(command.inputIndex));
    if (m_outputField)
        m_outputField->refresh(command.outputIndex);
    if (m_inputField)
        m_inputField->refresh(command.inputIndex);
    // Setting the text only when it differs leaves a field that already shows the stored text
    // alone.
    if (m_commandField)
        setTextIfDifferent(m_commandField, command.rawCommand);
}
