// The device commands, prompter and notes sections as the program draws them (its style, palette and fonts):
// every fixed text fits its label. With LUMASTAGE_SCREENSHOT_DIR set the picture is written there as a PNG
// file for a person to look at.
#include "DeviceCommandsFixture.h"
#include "support/ScreenshotSupport.h"
#include "views/editor/NotesSection.h"
#include "views/editor/PrompterScriptSection.h"
#include "views/editor/TextEditorBox.h"
#include "views/style/ApplicationLook.h"

#include <QDir>
#include <QPlainTextEdit>

class DeviceCommandsScreenshotTest : public DeviceCommandsFixture {};

TEST_F(DeviceCommandsScreenshotTest, SectionsWithStoredValuesInAndOutOfTheLists)
{
    applyApplicationLook();
    const Device atem = loopbackDevice(QStringLiteral("ATEM Studio"), DeviceType::atem, 0);
    const Device kFrame = loopbackDevice(QStringLiteral("K-Frame"), DeviceType::kFrame, 0);
    const Device router = loopbackDevice(QStringLiteral("Router Cerebrum"), DeviceType::cerebrum, 0);
    hub().setDevices({server, atem, kFrame, router, localOutput});
    using A = DeviceCommandAction;
    openCommands({commandFor(atem.id, A::setProgramInput, 5, 1),
                  commandFor(atem.id, A::setAuxSource, 1000, 2), commandFor(kFrame.id, A::setProgramInput),
                  commandFor(kFrame.id, A::kFrameSetXPT, 5, 12), commandFor(localOutput.id, A::cut, 0, 37),
                  commandFor(router.id, A::rawCommand, 0, 0, QStringLiteral("XPT 1 2")),
                  commandFor(QUuid::createUuid(), A::kFrameRecall, 0, 0, QStringLiteral("PRESET 4"))});
    CueBinding(model.get(), cueID).update([](Cue &cue) {
        cue.prompterScript = QStringLiteral("Goedenavond en welkom bij\nde uitzending van vanavond.");
    });
    form->resize(680, 1600);
    form->show();
    QWidget *content = form->widget();
    QApplication::processEvents();

    for (QLabel *label : content->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    // The rows' pickers show what is stored, dimmed where no option stands for it.
    EXPECT_EQ(shown(rowAt(2)->actionPicker()), QStringLiteral("(Set Program Input)"));
    EXPECT_EQ(shown(lineAt(1)->inputPicker()), QStringLiteral("(Color Bars)"));
    EXPECT_EQ(shown(lineAt(4)->outputPicker()), QStringLiteral("(ME 38)"));
    EXPECT_EQ(rowAt(6)->devicePicker()->currentIndex(), -1);

    saveScreenshot(content, QStringLiteral("device-commands"));
}
