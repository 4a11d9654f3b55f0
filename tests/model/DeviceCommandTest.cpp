/*
 * Tests reading and writing a DeviceCommand as JSON, and the two encodings built from a command:
 * routingCommandText for the routing and raw actions, and swp08Data for the kFrame actions. Each
 * encoder returns no value for the actions it does not serve. Missing members and null read as
 * defaults, and the target is written only when set.
 */
#include "model/DeviceCommand.h"

#include "JsonTestSupport.h"

TEST(DeviceCommandTest, ReadsByTheJsonRules)
{
    expectReadCases<DeviceCommand>({
        {"{}", nullptr,
         [](const DeviceCommand &c) {
             EXPECT_FALSE(c.id.isNull());
             EXPECT_FALSE(c.targetDeviceID.has_value());
             EXPECT_EQ(c.action, DeviceCommandAction::setProgramInput);
             EXPECT_EQ(c.inputIndex, 0);
             EXPECT_EQ(c.outputIndex, 0);
             EXPECT_EQ(c.rawCommand, "");
         }},
        {R"j({"action": "Auto Transition", "inputIndex": 3, "outputIndex": null, "rawCommand": null})j",
         nullptr,
         [](const DeviceCommand &c) {
             // Auto Transition must match as a whole: auto, Set AUX source in that letter case and
             // the number 2 are refused below.
             EXPECT_EQ(c.action, DeviceCommandAction::autoTransition);
             EXPECT_EQ(c.inputIndex, 3);
             // A null index falls back to 0 and a null raw text to empty.
             EXPECT_EQ(c.outputIndex, 0);
         }},
        {R"j({"action": "auto"})j", "action"},
        {R"j({"action": "Set AUX source"})j", "action"},
        {R"j({"action": 2})j", "action"},
        {R"j({"inputIndex": "3"})j", "inputIndex"},
        {R"j({"outputIndex": true})j", "outputIndex"},
        {R"j({"rawCommand": ["x"]})j", "rawCommand"},
        {R"j({"targetDeviceID": ""})j", "targetDeviceID"},
    });
}

TEST(DeviceCommandTest, WritesTargetOnlyWhenSetAndReadsBack)
{
    DeviceCommand command;
    EXPECT_FALSE(command.toJson().contains("targetDeviceID"));
    // Five keys when no target is set.
    EXPECT_EQ(command.toJson().size(), 5);
    expectRoundTrip(command);

    command.targetDeviceID = QUuid::createUuid();
    command.action = DeviceCommandAction::kFrameRecall;
    command.inputIndex = -4;
    command.outputIndex = 1024;
    command.rawCommand = QStringLiteral("PRESET 7");
    // Actions are written as their display text, here Recall Preset for kFrameRecall.
    EXPECT_EQ(command.toJson().value("action"), QJsonValue("Recall Preset"));
    EXPECT_EQ(QStringList(command.toJson().keys()), sortedCopy(DeviceCommand::jsonMemberOrder()));
    expectRoundTrip(command);
}

TEST(DeviceCommandTest, RoutingText)
{
    // Program always routes to 0 and preview to 1 whatever outputIndex holds. Aux uses outputIndex
    // and passes negatives through, as in -3 -1. Raw text gets a newline added, and empty raw text
    // gives no value.
    const struct {
        DeviceCommandAction action;
        qint64 input;
        qint64 output;
        const char *raw;
        std::optional<QString> expected;
    } cases[] = {
        {DeviceCommandAction::setProgramInput, 5, 0, "", "VIDEO OUTPUT ROUTING:\n0 5\n"},
        {DeviceCommandAction::setPreviewInput, 12, 9, "", "VIDEO OUTPUT ROUTING:\n1 12\n"},
        {DeviceCommandAction::setAuxSource, 7, 2, "", "VIDEO OUTPUT ROUTING:\n2 7\n"},
        {DeviceCommandAction::setAuxSource, -1, -3, "", "VIDEO OUTPUT ROUTING:\n-3 -1\n"},
        {DeviceCommandAction::rawCommand, 0, 0, "ROUTE 1 2", "ROUTE 1 2\n"},
        {DeviceCommandAction::rawCommand, 0, 0, "", std::nullopt},
        {DeviceCommandAction::cut, 1, 1, "x", std::nullopt},
        {DeviceCommandAction::autoTransition, 1, 1, "x", std::nullopt},
        {DeviceCommandAction::kFrameSetXPT, 1, 1, "x", std::nullopt},
        {DeviceCommandAction::kFrameRecall, 1, 1, "x", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.action).toStdString() + " " + c.raw);
        // Built in member order: id, target, action, input, output, raw text.
        const DeviceCommand command{QUuid::createUuid(),     std::nullopt, c.action, c.input, c.output,
                                    QString::fromUtf8(c.raw)};
        EXPECT_EQ(command.routingCommandText(), c.expected);
    }
    // 26 is 21 for the header, a newline, three for a single-digit line such as 0 5, and a closing
    // newline.
    EXPECT_EQ(
        recordWith<DeviceCommand>([](DeviceCommand &c) { c.inputIndex = 5; }).routingCommandText()->size(),
        26);
}

TEST(DeviceCommandTest, KFrameBytes)
{
    // Rows list output before input, while the command is built with input before output.
    // kFrameRecall sends its raw text as UTF-8 bytes and gives no value when that text is empty.
    // The row with 4096 + 5 and 1024 + 12 expects the same bytes as the row with 5 and 12.
    const struct {
        DeviceCommandAction action;
        qint64 output;
        qint64 input;
        const char *raw;
        std::optional<QByteArray> expected;
    } cases[] = {
        {DeviceCommandAction::kFrameSetXPT, 5, 12, "", QByteArray::fromHex("1002040005000C091003")},
        {DeviceCommandAction::kFrameSetXPT, 300, 513, "", QByteArray::fromHex("100204112C02013E1003")},
        {DeviceCommandAction::kFrameSetXPT, 16, 1, "", QByteArray::fromHex("10020400100001111003")},
        {DeviceCommandAction::kFrameSetXPT, 0, 0, "", QByteArray::fromHex("10020400000000001003")},
        {DeviceCommandAction::kFrameSetXPT, 1023, 1023, "", QByteArray::fromHex("10020433FF03FF301003")},
        {DeviceCommandAction::kFrameSetXPT, 4095, 0, "", QByteArray::fromHex("100204F3FF00000C1003")},
        // Only the listed bits travel: larger and negative indexes are cut, not refused.
        {DeviceCommandAction::kFrameSetXPT, 4096 + 5, 1024 + 12, "",
         QByteArray::fromHex("1002040005000C091003")},
        {DeviceCommandAction::kFrameSetXPT, -1, -1, "", QByteArray::fromHex("100204F3FF03FFF01003")},
        {DeviceCommandAction::kFrameRecall, 0, 0, "5", QByteArray("5")},
        {DeviceCommandAction::kFrameRecall, 0, 0, "Scène 1", QString::fromUtf8("Scène 1").toUtf8()},
        {DeviceCommandAction::kFrameRecall, 0, 0, "", std::nullopt},
        {DeviceCommandAction::setProgramInput, 1, 1, "x", std::nullopt},
        {DeviceCommandAction::cut, 1, 1, "x", std::nullopt},
        {DeviceCommandAction::autoTransition, 1, 1, "x", std::nullopt},
        {DeviceCommandAction::rawCommand, 1, 1, "x", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(toString(c.action).toStdString() + " out " + std::to_string(c.output) + " in " +
                     std::to_string(c.input));
        const DeviceCommand command{QUuid::createUuid(),     std::nullopt, c.action, c.input, c.output,
                                    QString::fromUtf8(c.raw)};
        const std::optional<QByteArray> bytes = command.swp08Data();
        ASSERT_EQ(bytes.has_value(), c.expected.has_value());
        if (bytes) {
            // Compared as spaced upper-case hex, so a failure shows which byte differs.
            EXPECT_EQ(bytes->toHex(' ').toUpper(), c.expected->toHex(' ').toUpper());
        }
    }
}
