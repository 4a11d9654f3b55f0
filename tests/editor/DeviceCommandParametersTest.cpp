// The second line of a device command row: the fields per action, what each pick and keystroke stores, how
// stored values outside the lists are shown, and Test on real links to a switcher and two routers.
#include "DeviceCommandsFixture.h"
#include "support/LoopbackAtemSwitcher.h"
#include "support/TypeInto.h"

#include <QLocale>

namespace {

class DeviceCommandParametersTest : public DeviceCommandsFixture {
protected:
    // A device on the hub with an open link.
    void connectDevice(const Device &added)
    {
        // The device is appended to the hub's current list, so devices added earlier stay
        // connected. The test then waits up to 10 s for the link to report as up.
        QList<Device> devices = hub().devices();
        devices.append(added);
        hub().setDevices(devices);
        hub().connect(added);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub().connectionStates().value(added.id); }, 10000));
    }
};

using A = DeviceCommandAction;

QStringList optionTexts(const QList<TaggedPicker::Option> &options)
{
    QStringList texts;
    for (const TaggedPicker::Option &option : options)
        texts.append(option.text);
    return texts;
}

// "Camera 1" to "Camera 20", the block shared by the program and AUX source lists.
QStringList cameras()
{
    QStringList texts;
    for (int n = 1; n <= 20; ++n)
        texts.append(QStringLiteral("Camera %1").arg(n));
    return texts;
}

} // namespace

TEST_F(DeviceCommandParametersTest, TheFixedListsAndTheNumbersTheyStandFor)
{
    EXPECT_EQ(optionTexts(DeviceCommandParameters::mixEffectOptions()),
              (QStringList{"ME 1", "ME 2", "ME 3", "ME 4"}));
    EXPECT_EQ(optionTexts(DeviceCommandParameters::auxOutputOptions()),
              (QStringList{"AUX 1", "AUX 2", "AUX 3", "AUX 4", "AUX 5", "AUX 6"}));
    // Both source lists start with Black and the cameras. Program and preview end with the colour
    // and media player sources, while AUX swaps the bars and colours for Program and Preview.
    const QStringList programSources =
        QStringList{"Black"} + cameras() +
        QStringList{"Color Bars", "Color 1", "Color 2", "Media Player 1", "Media Player 2"};
    const QStringList auxSources = QStringList{"Black"} + cameras() +
                                   QStringList{"Program", "Preview", "Media Player 1", "Media Player 2"};
    EXPECT_EQ(optionTexts(DeviceCommandParameters::programPreviewSourceOptions()), programSources);
    EXPECT_EQ(optionTexts(DeviceCommandParameters::auxSourceOptions()), auxSources);

    // Picks through the widgets of a program-input line, then of an AUX line.
    openCommands({commandFor(std::nullopt, A::setProgramInput)});
    DeviceCommandParameters *line = lineAt(0);
    EXPECT_EQ(shown(line->outputPicker()), QStringLiteral("ME 1"));
    EXPECT_EQ(shown(line->inputPicker()), QStringLiteral("Black"));
    const struct {
        QString pick;
        qint64 input;
    } sources[] = {{"Camera 5", 5},   {"Camera 20", 20},        {"Color Bars", 1000},
                   {"Color 2", 2002}, {"Media Player 2", 3020}, {"Black", 0}};
    for (const auto &source : sources) {
        choose(lineAt(0)->inputPicker(), source.pick);
        EXPECT_EQ(command(0).inputIndex, source.input) << source.pick.toStdString();
    }
    choose(lineAt(0)->outputPicker(), QStringLiteral("ME 3"));
    // ME picks store a zero-based index, so ME 3 stores 2.
    EXPECT_EQ(command(0).outputIndex, 2);

    // Switching to AUX keeps the same two pickers but fills them with the AUX lists.
    choose(rowAt(0)->actionPicker(), QStringLiteral("Set AUX Source"));
    const struct {
        QString pick;
        bool output;
        qint64 stored;
    } aux[] = {{"AUX 6", true, 5}, {"AUX 1", true, 0}, {"Program", false, 10010}, {"Preview", false, 10011}};
    for (const auto &pick : aux) {
        choose(pick.output ? lineAt(0)->outputPicker() : lineAt(0)->inputPicker(), pick.pick);
        EXPECT_EQ(pick.output ? command(0).outputIndex : command(0).inputIndex, pick.stored)
            << pick.pick.toStdString();
    }
}

TEST_F(DeviceCommandParametersTest, EachActionHasItsOwnFields)
{
    const struct {
        A action;
        QStringList labels;
        bool outputPicker;
        bool inputPicker;
        bool numberFields;
        QString commandPlaceholder;
    } table[] = {
        {A::setProgramInput, {"ME", "→ Input"}, true, true, false, {}},
        {A::setPreviewInput, {"ME", "→ Input"}, true, true, false, {}},
        {A::setAuxSource, {"AUX", "→ Input"}, true, true, false, {}},
        {A::cut, {"ME", "Wordt uitgevoerd bij cue start"}, true, false, false, {}},
        {A::autoTransition, {"ME", "Wordt uitgevoerd bij cue start"}, true, false, false, {}},
        {A::kFrameSetXPT, {"Dest", "→ Source"}, false, false, true, {}},
        {A::kFrameRecall, {"Preset"}, false, false, false, "Preset command..."},
        {A::rawCommand, {}, false, false, false, "Voer commando in..."},
    };
    for (const auto &row : table) {
        // Any failure in this row is reported with the action's name.
        SCOPED_TRACE(toString(row.action).toStdString());
        openCommands({commandFor(std::nullopt, row.action)});
        const DeviceCommandParameters *line = lineAt(0);
        EXPECT_EQ(line->action(), row.action);
        EXPECT_EQ(labels(line), row.labels);
        EXPECT_EQ(line->outputPicker() != nullptr, row.outputPicker);
        EXPECT_EQ(line->inputPicker() != nullptr, row.inputPicker);
        // The two number fields come and go together, and only the crosspoint action has them.
        EXPECT_EQ(line->outputField() != nullptr, row.numberFields);
        EXPECT_EQ(line->inputField() != nullptr, row.numberFields);
        EXPECT_EQ(line->commandField() ? line->commandField()->placeholderText() : QString(),
                  row.commandPlaceholder);
        // Test is there for every action, always enabled.
        ASSERT_NE(line->testButton(), nullptr);
        EXPECT_TRUE(line->testButton()->isEnabled());
        EXPECT_EQ(line->testButton()->text(), QStringLiteral("Test"));
        if (row.outputPicker) {
            // The AUX picker lists six outputs and the ME picker four.
            EXPECT_EQ(line->outputPicker()->count(), row.action == A::setAuxSource ? 6 : 4);
        }
        // The form is closed between rows, so lineAt(0) always refers to the command opened in
        // that row.
        form.reset();
    }
}

TEST_F(DeviceCommandParametersTest, StoredValuesSurviveAChangeOfActionAndShowDimmedWhereNoOptionMatches)
{
    // Output 1 is shown as ME 2 because the pickers are zero-based, and input 1000 is kept for
    // later actions.
    openCommands({commandFor(std::nullopt, A::setProgramInput, 1000, 1)});
    EXPECT_EQ(shown(lineAt(0)->outputPicker()), QStringLiteral("ME 2"));

    // Cut keeps the output picker, still on ME 2, and the input stays stored even though it is not
    // shown.
    choose(rowAt(0)->actionPicker(), QStringLiteral("Cut"));
    EXPECT_EQ(shown(lineAt(0)->outputPicker()), QStringLiteral("ME 2"));

    choose(rowAt(0)->actionPicker(), QStringLiteral("Set Crosspoint (XPT)"));
    // The crosspoint fields show the stored numbers as they are: output 1 and input 1000.
    EXPECT_EQ(lineAt(0)->outputField()->text(), QStringLiteral("1"));
    // In the locale's integer format.
    EXPECT_EQ(lineAt(0)->inputField()->text(), QLocale().toString(1000));

    // Typing: a whole number is stored at once; letters leave the number as it was.
    IntegerField *dest = lineAt(0)->outputField();
    dest->selectAll();
    QTest::keyClicks(dest, QStringLiteral("37"));
    // Each keystroke that forms a whole number is stored at once.
    EXPECT_EQ(command(0).outputIndex, 37);
    dest->selectAll();
    QTest::keyClicks(dest, QStringLiteral("ab"));
    // "ab" does not parse, so the stored 37 stays while the field keeps showing the letters.
    EXPECT_EQ(command(0).outputIndex, 37);
    EXPECT_EQ(dest->text(), QStringLiteral("ab"));

    // Values outside a picker's list show dimmed and stay stored through redraws and other edits.
    model->setHasUnsavedChanges(false);
    choose(rowAt(0)->actionPicker(), QStringLiteral("Cut"));
    // 37 lies beyond the four ME entries, so nothing is selected (index −1), and the picker shows
    // the one-based number in parentheses: 37 + 1 = 38.
    EXPECT_EQ(lineAt(0)->outputPicker()->currentIndex(), -1);
    EXPECT_EQ(shown(lineAt(0)->outputPicker()), QStringLiteral("(ME 38)"));
    choose(rowAt(0)->actionPicker(), QStringLiteral("Set AUX Source"));
    EXPECT_EQ(shown(lineAt(0)->outputPicker()), QStringLiteral("(AUX 38)"));
    // An input of 1000 is not in the AUX list, yet it is still shown dimmed under its source name.
    EXPECT_EQ(shown(lineAt(0)->inputPicker()), QStringLiteral("(Color Bars)"));
    // A full refresh redraws the line, and the stored action and numbers come back unchanged.
    form->refresh();
    const DeviceCommand kept = command(0);
    EXPECT_EQ(kept.action, A::setAuxSource);
    EXPECT_EQ(kept.outputIndex, 37);
    EXPECT_EQ(kept.inputIndex, 1000);

    // The operator's pick replaces it.
    choose(lineAt(0)->outputPicker(), QStringLiteral("AUX 2"));
    // Picking AUX 2 stores 1 and leaves the input at 1000.
    EXPECT_EQ(command(0).outputIndex, 1);
    EXPECT_EQ(command(0).inputIndex, 1000);
}

TEST_F(DeviceCommandParametersTest, PresetAndRawCommandShareOneTextWrittenOnEveryKeystroke)
{
    openCommands({commandFor(std::nullopt, A::kFrameRecall)});
    QLineEdit *preset = lineAt(0)->commandField();
    preset->setFocus();
    QTest::keyClicks(preset, QStringLiteral("SALVO"));
    EXPECT_EQ(command(0).rawCommand, QStringLiteral("SALVO"));
    // Return changes nothing, because each keystroke has already stored the text.
    QTest::keyClick(preset, Qt::Key_Return);
    EXPECT_EQ(command(0).rawCommand, QStringLiteral("SALVO"));

    // Raw Command and Recall Preset edit the same rawCommand text, so it carries over through both
    // switches.
    choose(rowAt(0)->actionPicker(), QStringLiteral("Raw Command"));
    EXPECT_EQ(lineAt(0)->commandField()->text(), QStringLiteral("SALVO"));
    QTest::keyClicks(lineAt(0)->commandField(), QStringLiteral(" \"3\""));
    EXPECT_EQ(command(0).rawCommand, QStringLiteral("SALVO \"3\""));
    choose(rowAt(0)->actionPicker(), QStringLiteral("Recall Preset"));
    EXPECT_EQ(lineAt(0)->commandField()->text(), QStringLiteral("SALVO \"3\""));
}

TEST_F(DeviceCommandParametersTest, APastedRawCommandIsStoredAndSentAsTheOneLineTheFieldShows)
{
    openCommands({commandFor(server.id, A::rawCommand)});
    // The form is shown and activated, and the test waits until its window is active before any
    // paste.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const struct {
        QString pasted;
        QString line;
    } table[] = {
        {QStringLiteral("PLAY 1-10 AMB\nCLEAR 1"), QStringLiteral("PLAY 1-10 AMB CLEAR 1")},
        {QStringLiteral("PLAY 1-10 AMB\r\nCLEAR 1\n"), QStringLiteral("PLAY 1-10 AMB  CLEAR 1 ")},
        {QStringLiteral("PLAY 1-10\rAMB\u2028LOOP\u2029"), QStringLiteral("PLAY 1-10 AMB LOOP ")},
        {QStringLiteral("CG 1-20 ADD 1 LT\t1"), QStringLiteral("CG 1-20 ADD 1 LT\t1")},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.line.toStdString());
        QLineEdit *field = lineAt(0)->commandField();
        pasteOver(field, row.pasted);
        EXPECT_EQ(command(0).rawCommand, row.line);
        EXPECT_EQ(field->text(), row.line);
        // After the paste the cursor sits at the end of the single line.
        EXPECT_EQ(field->cursorPosition(), row.line.size());
        lineAt(0)->testButton()->click();
        // One command arrives, as shown.
        EXPECT_EQ(sentLines(), QStringList{row.line.trimmed()});
    }
}

TEST_F(DeviceCommandParametersTest, TestRunsTheStoredCommandOnASwitcher)
{
    // Real switcher timing, so the link stays up however slowly the test runs.
    setTimerScaleForTesting(1.0);
    LoopbackAtemSwitcher switcher;
    // A 200 ms heartbeat keeps the switcher link alive while the test runs.
    switcher.setHeartbeatMs(200);
    const Device atem = loopbackDevice(QStringLiteral("Switcher"), DeviceType::atem, switcher.port());
    connectDevice(atem);
    openCommands();
    // Picking the switcher on the added row gives it Set Program Input as its action, which the
    // ASSERT below relies on.
    section().addButton()->click();
    choose(rowAt(0)->devicePicker(), QStringLiteral("Switcher"));
    ASSERT_EQ(command(0).targetDeviceID, atem.id);
    ASSERT_EQ(command(0).action, A::setProgramInput);

    // "Set Program Input" on ME 2 with Camera 5: bus 1, source 5.
    choose(lineAt(0)->outputPicker(), QStringLiteral("ME 2"));
    choose(lineAt(0)->inputPicker(), QStringLiteral("Camera 5"));
    lineAt(0)->testButton()->click();
    ASSERT_TRUE(
        switcher.waitForReceived([&](const auto &) { return switcher.receivedCommands().size() == 1; }));
    // Only the bytes from offset 12 onward are compared, so the leading 12 bytes of each received
    // packet are left out of the check.
    EXPECT_EQ(switcher.receivedCommands().last().mid(12), QByteArray::fromHex("000c000043506749"
                                                                              "01000005"));

    // Cut keeps the ME 2 chosen above.
    choose(rowAt(0)->actionPicker(), QStringLiteral("Cut"));
    lineAt(0)->testButton()->click();
    ASSERT_TRUE(
        switcher.waitForReceived([&](const auto &) { return switcher.receivedCommands().size() == 2; }));
    EXPECT_EQ(switcher.receivedCommands().last().mid(12), QByteArray::fromHex("000c000044437574"
                                                                              "01000000"));

    choose(rowAt(0)->actionPicker(), QStringLiteral("Set AUX Source"));
    choose(lineAt(0)->outputPicker(), QStringLiteral("AUX 3"));
    // AUX 3 and Program store 2 and 10010, following the rules in the list test.
    choose(lineAt(0)->inputPicker(), QStringLiteral("Program"));
    lineAt(0)->testButton()->click();
    ASSERT_TRUE(
        switcher.waitForReceived([&](const auto &) { return switcher.receivedCommands().size() == 3; }));
    EXPECT_EQ(switcher.receivedCommands().last().mid(12), QByteArray::fromHex("000c000043417553"
                                                                              "0102271a"));
}

TEST_F(DeviceCommandParametersTest, TestRunsTheStoredCommandOnRouters)
{
    LoopbackTcpPeer cerebrumPeer;
    LoopbackTcpPeer kFramePeer;
    const Device cerebrum =
        loopbackDevice(QStringLiteral("Router"), DeviceType::cerebrum, cerebrumPeer.port());
    const Device kFrame = loopbackDevice(QStringLiteral("K-Frame"), DeviceType::kFrame, kFramePeer.port());
    connectDevice(cerebrum);
    connectDevice(kFrame);
    openCommands({commandFor(std::nullopt, A::cut)});

    // A raw command typed, then Test at once: the text as typed, with its line break.
    section().addButton()->click();
    choose(rowAt(1)->devicePicker(), QStringLiteral("Router"));
    // Picking the router on the added row sets its action to Raw Command.
    ASSERT_EQ(command(1).action, A::rawCommand);
    QTest::keyClicks(lineAt(1)->commandField(), QStringLiteral("XPT 1 2"));
    lineAt(1)->testButton()->click();
    ASSERT_TRUE(cerebrumPeer.waitForBytes(9));
    EXPECT_EQ(cerebrumPeer.received(), QByteArray("XPT 1 2\n\r\n"));
    // The log line is written after the send, so the test polls for it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return capture.contains(QStringLiteral("Sent device command: Raw Command")); }));

    // A crosspoint: destination 5, source 12, as one frame.
    // The K-Frame allows Raw Command too, so the action stays until the operator picks another.
    choose(rowAt(1)->devicePicker(), QStringLiteral("K-Frame"));
    // Switching devices keeps Raw Command, because the K-Frame allows it too.
    EXPECT_EQ(command(1).action, A::rawCommand);
    choose(rowAt(1)->actionPicker(), QStringLiteral("Set Crosspoint (XPT)"));
    // The keys go into empty fields: destination 5 and source 12.
    QTest::keyClicks(lineAt(1)->outputField(), QStringLiteral("5"));
    QTest::keyClicks(lineAt(1)->inputField(), QStringLiteral("12"));
    lineAt(1)->testButton()->click();
    ASSERT_TRUE(kFramePeer.waitForBytes(10));
    EXPECT_EQ(kFramePeer.received(), QByteArray::fromHex("1002040005000c091003"));

    // The first command has no device: nothing is sent and the hub says why.
    lineAt(0)->testButton()->click();
    // The first command has no device, so Test sends nothing and the hub logs why.
    EXPECT_TRUE(capture.contains(QStringLiteral("DeviceCommand: No device ID set")));

    // A command that has left the cue is not run.
    const DeviceCommandBinding gone(form->cue(), command(0).id);
    rowAt(0)->deleteButton()->click();
    // The line count is noted first. An unchanged count afterwards shows that testDeviceCommand
    // neither sent nor logged anything.
    const qsizetype logged = capture.lines().size();
    DeviceCommandParameters::testDeviceCommand(gone, &hub());
    EXPECT_EQ(capture.lines().size(), logged);
}
