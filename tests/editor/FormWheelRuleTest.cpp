// The wheel over the cue editor's form scrolls the form and never changes a value, whichever control is under
// the pointer and whether it has the focus or not.
#include "views/style/FormWheelRule.h"
#include "EditorFixture.h"
#include "support/WheelTurn.h"

#include <QAbstractItemView>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

namespace {

class FormWheelRuleTest : public EditorFixture {
protected:
    // A cue of the type with everything its sections show filled in: a device, a start time, media items or
    // clips, and switcher commands that show their input and output pickers.
    Cue fullCue(CueType type) const
    {
        Cue cue = makeCue(QStringLiteral("Wheel"), type, QStringLiteral("AMB"));
        cue.targetDeviceID = server.id;
        cue.duration = 90;
        cue.scheduledStartTime = clock.wallNow().addSecs(3600);
        cue.mediaItems = {makeItem(QStringLiteral("Logo"), QStringLiteral("LOGO"), 0, true),
                          makeItem(QStringLiteral("Clip"), QStringLiteral("CLIP"), 10)};
        for (DeviceCommandAction action :
             {DeviceCommandAction::setProgramInput, DeviceCommandAction::setAuxSource}) {
            DeviceCommand command;
            command.targetDeviceID = switcher.id;
            command.action = action;
            cue.deviceCommands.append(command);
        }
        return cue;
    }

    QString show() const
    {
        QJsonArray cues;
        for (const Cue &cue : model->cues())
            cues.append(cue.toJson());
        return QString::fromUtf8(QJsonDocument(cues).toJson(QJsonDocument::Compact));
    }

    Device switcher = loopbackDevice(QStringLiteral("Mixer"), DeviceType::atem, 9910, ConnectionType::udp);
};

TEST_F(FormWheelRuleTest, TheWheelScrollsTheFormAndChangesNoValue)
{
    hub().setDevices({server, localOutput, switcher});
    for (const CueType type : {CueType::instart, CueType::talk, CueType::countdown, CueType::playlist}) {
        SCOPED_TRACE(toString(type).toStdString());
        model->setCues({});
        CueDetailView &view = openForm(fullCue(type));
        // Low enough that every control lies in a form that scrolls.
        view.resize(680, 360);
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        QCoreApplication::processEvents();
        const QString before = show();
        const QList<QWidget *> controls = shownValueControls(&view);
        // The controls that changed the show in use are among them.
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [](QWidget *c) {
            return qobject_cast<QDateTimeEdit *>(c);
        })) << "the scheduled start field";
        if (type == CueType::countdown)
            EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [](QWidget *c) {
                return qobject_cast<QSlider *>(c);
            })) << "the overlay slider";
        ASSERT_GE(controls.size(), 4);

        ASSERT_NO_FATAL_FAILURE(turnWheelOverEach(
            &view, controls, [&] { EXPECT_EQ(show(), before) << "the wheel changed the cue"; }));
    }
}

TEST(FormWheelRuleListTest, AnOpenPickerListStillScrollsWithTheWheel)
{
    FormWheelRule::install();
    QScrollArea form;
    auto *content = new QWidget;
    content->setFixedSize(300, 2000);
    auto *picker = new QComboBox(content);
    for (int i = 1; i <= 60; ++i)
        picker->addItem(QStringLiteral("Bron %1").arg(i));
    form.setWidget(content);
    form.resize(320, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    picker->showPopup();
    auto *list = qobject_cast<QAbstractItemView *>(picker->view());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    const int listAt = list->verticalScrollBar()->value();
    const int formAt = form.verticalScrollBar()->value();
    turnWheel(list->viewport());
    EXPECT_GT(list->verticalScrollBar()->value(), listAt) << "the open list scrolled";
    EXPECT_EQ(form.verticalScrollBar()->value(), formAt);
    EXPECT_EQ(picker->currentIndex(), 0);
    picker->hidePopup();
}

} // namespace
