// The device commands section: adding for the right device, the action list each device allows, what a
// change of device does to the action, deleting, and rows that keep their identity.
#include "DeviceCommandsFixture.h"
#include "support/WheelTurn.h"

namespace {

// Adds only a helper that builds test devices. The hub, the form and the readers of the stored
// commands all come from DeviceCommandsFixture.
class DeviceCommandsSectionTest : public DeviceCommandsFixture {
protected:
    // Every device in these tests is a loopback device built with the same last argument, 0. Only
    // the name and the type differ between them.
    Device device(const QString &name, DeviceType type) { return loopbackDevice(name, type, 0); }
};

// These are the action picker's texts for an ATEM, in the order the section offers them. Tests
// compare whole lists with EXPECT_EQ, so both the order and the count matter.
const QStringList atemActions{"Set Program Input", "Set Preview Input", "Set AUX Source", "Cut",
                              "Auto Transition",   "Raw Command"};
// Raw Command is the last item in both per-type lists and the only item for the other non-local
// types.
const QStringList kFrameActions{"Set Crosspoint (XPT)", "Recall Preset", "Raw Command"};
// Every action in enum order. This list is offered when a row has no target device, or a target
// that is not in the hub's list, as the tests below check.
const QStringList allActions{"Set Program Input", "Set Preview Input",    "Set AUX Source", "Cut",
                             "Auto Transition",   "Set Crosspoint (XPT)", "Recall Preset",  "Raw Command"};

} // namespace

// Pins the per-type action lists as texts. Local output is offered an empty list. The last check
// ties allActions to allCases, so the constant cannot drift from the enum.
TEST_F(DeviceCommandsSectionTest, AllowedActionsPerDeviceType)
{
    const struct {
        DeviceType type;
        QStringList actions;
    } table[] = {
        {DeviceType::casparCG, {"Raw Command"}},   {DeviceType::atem, atemActions},
        {DeviceType::cerebrum, {"Raw Command"}},   {DeviceType::kFrame, kFrameActions},
        {DeviceType::autoscript, {"Raw Command"}}, {DeviceType::localOutput, {}},
    };
    // SCOPED_TRACE puts the device type into any failure from this pass of the loop.
    for (const auto &row : table) {
        SCOPED_TRACE(toString(row.type).toStdString());
        EXPECT_EQ(actionTexts(DeviceCommandsSection::allowedCommandActions(row.type)), row.actions);
    }
    EXPECT_EQ(actionTexts(allCases<DeviceCommandAction>()), allActions);
}

// The default target is the first device that is not CasparCG. If every device is CasparCG, it
// falls back to the first one. With no devices there is no target, and every action is offered.
TEST_F(DeviceCommandsSectionTest, ToevoegenAppendsACommandForTheFirstDeviceThatIsNotAPlayoutServer)
{
    const Device caspar = device(QStringLiteral("Caspar A"), DeviceType::casparCG);
    const Device caspar2 = device(QStringLiteral("Caspar B"), DeviceType::casparCG);
    const Device atem = device(QStringLiteral("ATEM"), DeviceType::atem);
    const Device kFrame = device(QStringLiteral("K-Frame"), DeviceType::kFrame);
    const struct {
        const char *name;
        QList<Device> devices;
        std::optional<QUuid> target;
        QStringList offered;
    } table[] = {
        {"CasparCG then ATEM", {caspar, atem}, atem.id, atemActions},
        // The new command keeps "Set Program Input", which a playout server does not offer.
        {"only CasparCG", {caspar, caspar2}, caspar.id, {"Raw Command"}},
        {"K-Frame before ATEM", {caspar, kFrame, atem}, kFrame.id, kFrameActions},
        {"no devices", {}, std::nullopt, allActions},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // The device list is replaced before each form is opened, so the add button sees this
        // row's devices.
        hub().setDevices(row.devices);
        // The existing command has no target, nonzero indexes and a raw text. The new command must
        // show zeros and an empty text, which proves it takes defaults rather than copying its
        // neighbour.
        const DeviceCommand first = commandFor(std::nullopt, DeviceCommandAction::cut, 3, 1, "x");
        DeviceCommandsSection &commandsSection = openCommands({first});
        commandsSection.addButton()->click();

        // The command is appended, not inserted. The existing command keeps its id at index 0.
        ASSERT_EQ(commands().size(), 2);
        EXPECT_EQ(command(0).id, first.id);
        const DeviceCommand added = command(1);
        EXPECT_NE(added.id, first.id);
        EXPECT_EQ(added.targetDeviceID, row.target);
        // Set Program Input is chosen whatever the target's type, even when that type does not
        // offer it, as in the "only CasparCG" row.
        EXPECT_EQ(added.action, DeviceCommandAction::setProgramInput);
        EXPECT_EQ(added.inputIndex, 0);
        EXPECT_EQ(added.outputIndex, 0);
        EXPECT_EQ(added.rawCommand, QString());

        DeviceCommandRow *addedRow = rowAt(1);
        ASSERT_NE(addedRow, nullptr);
        EXPECT_EQ(items(addedRow->actionPicker()), row.offered);
        // With no target, the picker shows its "– Device –" item, the first entry in its list.
        const QString expectedDevice =
            row.target ? hub().device(row.target)->name : QStringLiteral("– Device –");
        EXPECT_EQ(shown(addedRow->devicePicker()), expectedDevice);
        // An action the picker does not offer is shown dimmed and stays stored.
        EXPECT_EQ(shown(addedRow->actionPicker()), row.offered.contains(QStringLiteral("Set Program Input"))
                                                       ? QStringLiteral("Set Program Input")
                                                       : QStringLiteral("(Set Program Input)"));
        // The line under it is laid out for the stored action.
        EXPECT_NE(addedRow->parameters()->outputPicker(), nullptr);
        // Dropping the form lets the next row open a fresh form on a new cue made by openCommands.
        form.reset();
    }
}

// The hint is visible only while no rows exist. Deleting a row keeps the other rows' widgets and
// their order. A delete for an unknown id writes nothing.
TEST_F(DeviceCommandsSectionTest, TheFirstCommandReplacesTheHintAndTheLastDeletedBringsItBack)
{
    hub().setDevices({device(QStringLiteral("ATEM"), DeviceType::atem)});
    DeviceCommandsSection &commandsSection = openCommands();
    EXPECT_FALSE(commandsSection.emptyHint()->isHidden());
    EXPECT_TRUE(commandsSection.rowIDs().isEmpty());
    for (int i = 0; i < 3; ++i)
        commandsSection.addButton()->click();
    EXPECT_TRUE(commandsSection.emptyHint()->isHidden());
    const QList<DeviceCommand> three = commands();
    ASSERT_EQ(three.size(), 3);
    DeviceCommandRow *firstRow = rowAt(0);
    DeviceCommandRow *lastRow = rowAt(2);

    // Deleting the middle one: the others keep their order and their rows.
    model->setHasUnsavedChanges(false);
    rowAt(1)->deleteButton()->click();
    // Runs the posted deferred deletes, so the removed row's widget is really gone before the
    // checks.
    settle();
    ASSERT_EQ(commands().size(), 2);
    EXPECT_EQ(command(0).id, three.at(0).id);
    EXPECT_EQ(command(1).id, three.at(2).id);
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_EQ(commandsSection.rowIDs(), (QList<QUuid>{three.at(0).id, three.at(2).id}));
    // Comparing pointers shows the surviving rows were not rebuilt after the delete.
    EXPECT_EQ(rowAt(0), firstRow);
    EXPECT_EQ(rowAt(1), lastRow);
    EXPECT_TRUE(commandsSection.emptyHint()->isHidden());

    // A delete for a command that has gone changes nothing.
    model->setHasUnsavedChanges(false);
    // three.at(1) was already deleted. The call must leave both the list and the unsaved flag
    // alone.
    commandsSection.deleteDeviceCommand(three.at(1).id);
    EXPECT_EQ(commands().size(), 2);
    EXPECT_FALSE(model->hasUnsavedChanges());

    // rowAt resolves through command(0).id. After the first click, the former second command is at
    // index 0, so two clicks on rowAt(0) delete both commands.
    rowAt(0)->deleteButton()->click();
    rowAt(0)->deleteButton()->click();
    settle();
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_FALSE(commandsSection.emptyHint()->isHidden());
    EXPECT_TRUE(commandsSection.rowIDs().isEmpty());
}

// When the device changes, the action is kept if the new type allows it, and otherwise becomes the
// first allowed action. For example, preview on an ATEM becomes kFrameSetXPT on a K-Frame. Local
// output and "no device" keep the action even though local output offers none.
TEST_F(DeviceCommandsSectionTest, ChangingTheDeviceKeepsAnAllowedActionOrFallsBackToTheFirstAllowed)
{
    const Device atem = device(QStringLiteral("ATEM 1"), DeviceType::atem);
    const Device atem2 = device(QStringLiteral("ATEM 2"), DeviceType::atem);
    const Device cerebrum = device(QStringLiteral("Cerebrum"), DeviceType::cerebrum);
    const Device kFrame = device(QStringLiteral("K-Frame"), DeviceType::kFrame);
    const Device caspar = device(QStringLiteral("Caspar"), DeviceType::casparCG);
    const Device prompter = device(QStringLiteral("Prompter"), DeviceType::autoscript);
    const Device screen = device(QStringLiteral("Screen"), DeviceType::localOutput);
    hub().setDevices({atem, atem2, cerebrum, kFrame, caspar, prompter, screen});
    using A = DeviceCommandAction;
    const struct {
        const char *name;
        std::optional<QUuid> from;
        A action;
        QString pick;
        std::optional<QUuid> to;
        A expected;
        QStringList offered;
    } table[] = {
        {"ATEM Cut to a router", atem.id, A::cut, "Cerebrum", cerebrum.id, A::rawCommand, {"Raw Command"}},
        {"router back to an ATEM keeps Raw Command", cerebrum.id, A::rawCommand, "ATEM 1", atem.id,
         A::rawCommand, atemActions},
        {"ATEM to ATEM keeps the AUX source", atem.id, A::setAuxSource, "ATEM 2", atem2.id, A::setAuxSource,
         atemActions},
        {"preview to a K-Frame", atem.id, A::setPreviewInput, "K-Frame", kFrame.id, A::kFrameSetXPT,
         kFrameActions},
        {"crosspoint to an ATEM", kFrame.id, A::kFrameSetXPT, "ATEM 1", atem.id, A::setProgramInput,
         atemActions},
        {"Cut to a playout server", atem.id, A::cut, "Caspar", caspar.id, A::rawCommand, {"Raw Command"}},
        {"Cut to the prompter", atem.id, A::cut, "Prompter", prompter.id, A::rawCommand, {"Raw Command"}},
        {"local output keeps the action",
         atem.id,
         A::setPreviewInput,
         "Screen",
         screen.id,
         A::setPreviewInput,
         {}},
        {"no device keeps the action", kFrame.id, A::kFrameRecall, "– Device –", std::nullopt,
         A::kFrameRecall, allActions},
        {"from no device", std::nullopt, A::cut, "Cerebrum", cerebrum.id, A::rawCommand, {"Raw Command"}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        // Input 7, output 3 and the raw text "kept" are values the checks below require to survive
        // the device change.
        openCommands({commandFor(row.from, row.action, 7, 3, QStringLiteral("kept"))});
        model->setHasUnsavedChanges(false);
        // choose emits activated, the signal an operator's click sends, rather than only setting
        // the index.
        choose(rowAt(0)->devicePicker(), row.pick);
        const DeviceCommand changed = command(0);
        EXPECT_EQ(changed.targetDeviceID, row.to);
        EXPECT_EQ(changed.action, row.expected);
        EXPECT_EQ(changed.inputIndex, 7);
        EXPECT_EQ(changed.outputIndex, 3);
        EXPECT_EQ(changed.rawCommand, QStringLiteral("kept"));
        EXPECT_TRUE(model->hasUnsavedChanges());
        EXPECT_EQ(items(rowAt(0)->actionPicker()), row.offered);
        // The parameter line below the row is laid out again for the resulting action, not the old
        // one.
        EXPECT_EQ(rowAt(0)->parameters()->action(), row.expected);
        form.reset();
    }
}

// Stored values change only on the operator's activation. Redraws from a new device list or an
// added row write nothing back.
TEST_F(DeviceCommandsSectionTest, OnlyTheOperatorsPicksChangeWhatIsStored)
{
    const Device atem = device(QStringLiteral("ATEM"), DeviceType::atem);
    const Device kFrame = device(QStringLiteral("K-Frame"), DeviceType::kFrame);
    const Device screen = device(QStringLiteral("Screen"), DeviceType::localOutput);
    // This id belongs to no device in the hub, so the row's target is stored but not listed.
    const QUuid removed = QUuid::createUuid();
    hub().setDevices({atem, kFrame, screen});
    // K-Frame with setProgramInput, and local output with Cut, are both pairs their type does not
    // offer. The checks below require both to stay stored.
    openCommands({commandFor(removed, DeviceCommandAction::cut, 1, 2),
                  commandFor(kFrame.id, DeviceCommandAction::setProgramInput),
                  commandFor(screen.id, DeviceCommandAction::cut)});
    model->setHasUnsavedChanges(false);

    // A device that is no longer listed: no item chosen, every action offered, the id kept.
    EXPECT_EQ(rowAt(0)->devicePicker()->currentIndex(), -1);
    // An unlisted target is treated like having no device, so the full action list is offered.
    EXPECT_EQ(items(rowAt(0)->actionPicker()), allActions);
    EXPECT_EQ(shown(rowAt(0)->actionPicker()), QStringLiteral("Cut"));
    // An action the device does not offer is shown dimmed, not replaced.
    EXPECT_EQ(shown(rowAt(1)->actionPicker()), QStringLiteral("(Set Program Input)"));
    // Local output offers an empty list, so the stored Cut appears only as the dimmed placeholder.
    EXPECT_EQ(items(rowAt(2)->actionPicker()), QStringList());
    EXPECT_EQ(shown(rowAt(2)->actionPicker()), QStringLiteral("(Cut)"));

    // Redraws for other reasons write nothing back.
    hub().setDevices({atem, kFrame, screen, device(QStringLiteral("More"), DeviceType::cerebrum)});
    // Adding a row is a second redraw. The checks after the next pick confirm rows 1 and 2 still
    // hold their unoffered actions.
    form->section<DeviceCommandsSection>()->addButton()->click();
    model->setHasUnsavedChanges(false);
    // Picking an action on the unlisted-device row stores the action and keeps the unknown id.
    choose(rowAt(0)->actionPicker(), QStringLiteral("Auto Transition"));
    EXPECT_EQ(command(0).targetDeviceID, removed);
    EXPECT_EQ(command(0).action, DeviceCommandAction::autoTransition);
    EXPECT_EQ(command(1).action, DeviceCommandAction::setProgramInput);
    EXPECT_EQ(command(2).action, DeviceCommandAction::cut);

    // Picking the device already stored is no change: no write, and the device rule does not run.
    model->setHasUnsavedChanges(false);
    // K-Frame is already the stored device. If the device rule had run, it would have switched
    // setProgramInput to kFrameSetXPT.
    choose(rowAt(1)->devicePicker(), QStringLiteral("K-Frame"));
    EXPECT_EQ(command(1).action, DeviceCommandAction::setProgramInput);
    EXPECT_FALSE(model->hasUnsavedChanges());

    // The operator's pick of an action replaces the dimmed one and the line under it.
    choose(rowAt(1)->actionPicker(), QStringLiteral("Recall Preset"));
    EXPECT_EQ(command(1).action, DeviceCommandAction::kFrameRecall);
    EXPECT_EQ(shown(rowAt(1)->actionPicker()), QStringLiteral("Recall Preset"));
    // This is an ASSERT because the next line dereferences the field that Recall Preset's line
    // must have.
    ASSERT_NE(lineAt(1)->commandField(), nullptr);
    EXPECT_EQ(lineAt(1)->commandField()->placeholderText(), QStringLiteral("Preset command..."));
}

// Row widgets survive both edits and device list changes. A row whose device leaves the list keeps
// the stored id.
TEST_F(DeviceCommandsSectionTest, RowsKeepTheirWidgetsAcrossEditsAndFollowTheDeviceList)
{
    const Device atem = device(QStringLiteral("ATEM"), DeviceType::atem);
    hub().setDevices({atem});
    openCommands({commandFor(atem.id, DeviceCommandAction::rawCommand)});
    DeviceCommandRow *row = rowAt(0);
    DeviceCommandParameters *line = row->parameters();
    QLineEdit *field = line->commandField();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Each keystroke is written without Return. The check right after typing finds the full text
    // stored.
    QTest::keyClicks(field, QStringLiteral("PGM 1"));
    EXPECT_EQ(command(0).rawCommand, QStringLiteral("PGM 1"));
    EXPECT_EQ(rowAt(0), row);
    EXPECT_EQ(row->parameters(), line);
    // A cursor at 5, the length of "PGM 1", shows the field was not rebuilt or reset during the
    // five writes.
    EXPECT_EQ(field->cursorPosition(), 5);

    Device renamed = atem;
    renamed.name = QStringLiteral("Switcher");
    // This is a rename plus a new device. The picker's items follow the list, with the "– Device
    // –" entry first.
    hub().setDevices({renamed, device(QStringLiteral("Router"), DeviceType::cerebrum)});
    EXPECT_EQ(items(row->devicePicker()), (QStringList{"– Device –", "Switcher", "Router"}));
    EXPECT_EQ(shown(row->devicePicker()), QStringLiteral("Switcher"));
    EXPECT_EQ(rowAt(0), row);
    EXPECT_EQ(row->parameters(), line);

    // Removed from the list: the id stays, no item is chosen, every action is offered.
    hub().setDevices({});
    // With an empty list, nothing is chosen, but the stored target stays the old ATEM id.
    EXPECT_EQ(row->devicePicker()->currentIndex(), -1);
    EXPECT_EQ(items(row->actionPicker()), allActions);
    EXPECT_EQ(command(0).targetDeviceID, atem.id);
}

// Turning the wheel over any of the four pickers, in both directions, must leave its index and the
// stored command unchanged.
TEST_F(DeviceCommandsSectionTest, AWheelOverAPickerIsLeftToTheFormAndChangesNothing)
{
    const Device atem = device(QStringLiteral("ATEM"), DeviceType::atem);
    hub().setDevices({atem, device(QStringLiteral("Router"), DeviceType::cerebrum)});
    openCommands({commandFor(atem.id, DeviceCommandAction::setProgramInput, 5, 1)});
    form->show();
    // The form must be exposed on screen so the wheel events reach real, visible widgets.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    model->setHasUnsavedChanges(false);
    for (QComboBox *picker : QList<QComboBox *>{rowAt(0)->devicePicker(), rowAt(0)->actionPicker(),
                                                lineAt(0)->outputPicker(), lineAt(0)->inputPicker()}) {
        SCOPED_TRACE(picker->currentText().toStdString());
        const int index = picker->currentIndex();
        // -120 and 120 are one wheel notch in each direction.
        for (const int delta : {-120, 120}) {
            // The form is scrolled to the picker before each turn, since a turn passed on to the
            // form may scroll it away.
            form->ensureWidgetVisible(picker);
            turnWheel(picker, delta);
            EXPECT_EQ(picker->currentIndex(), index);
        }
    }
    const DeviceCommand kept = command(0);
    EXPECT_EQ(kept.targetDeviceID, atem.id);
    EXPECT_EQ(kept.action, DeviceCommandAction::setProgramInput);
    EXPECT_EQ(kept.inputIndex, 5);
    EXPECT_EQ(kept.outputIndex, 1);
    // The unsaved flag stays clear, so no turn wrote anything, even a value equal to the stored
    // one.
    EXPECT_FALSE(model->hasUnsavedChanges());
}
