// Local outputs in a program without widgets (this executable runs a QCoreApplication): no screen can take a
// window, and nothing may try to build one.
#include "devices/CasparCGClient.h"
#include "devices/LocalMediaOutputManager.h"
#include "model/JsonWriter.h"
#include "support/StdoutCapture.h"
#include "support/TempSettings.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// Each test gets a local-output device and captured standard output, whose text reaches standard
// error only when the test fails.
class LocalMediaOutputManagerHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        output.name = QStringLiteral("Zaal");
        output.deviceType = DeviceType::localOutput;
    }
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << capture.text().toStdString();
    }

    StdoutCapture capture;
    Device output;
};

} // namespace

TEST_F(LocalMediaOutputManagerHeadlessTest, NoScreenIsAvailableAndPlayingSaysSo)
{
    // A temporary file has a name on disk only once it is opened, so the clip path handed to play
    // exists.
    QTemporaryFile clip;
    ASSERT_TRUE(clip.open());
    LocalMediaOutputManager manager;
    EXPECT_TRUE(manager.externalScreens().isEmpty());

    manager.play(output.id, clip.fileName(), false, ScalingMode::aspectFit, output);
    // Playing with no screen at all logs exactly two lines, the missing first screen with its zero
    // external count and the device without a window, and registers nothing for it.
    EXPECT_EQ(
        capture.lines(),
        (QStringList{QStringLiteral("Lokale Output: Scherm 1 niet beschikbaar (0 extern(e) scherm(en))"),
                     QStringLiteral("Lokale Output: Geen actief venster voor device ") +
                         JsonWriter::uuidText(output.id) +
                         QStringLiteral(" \u2014 controleer of het device geconfigureerd is")}));
    EXPECT_TRUE(manager.outputIDs().isEmpty());
    EXPECT_TRUE(manager.playbackStates().isEmpty());
    EXPECT_TRUE(manager.currentMedia().isEmpty());

    // Stop and freeze of a device without a window still settle its published state.
    manager.freeze(output.id);
    // Freezing publishes false as the device's playback state even though no window took the
    // freeze.
    EXPECT_EQ(manager.playbackStates(), (QHash<QUuid, bool>{{output.id, false}}));
    manager.stop(output.id);
    EXPECT_TRUE(manager.currentMedia().isEmpty());
}

TEST_F(LocalMediaOutputManagerHeadlessTest, HubMarksAnOutputUpEvenWithoutItsScreen)
{
    TempSettings store;
    CasparCGClient hub(store.settings());
    ASSERT_NE(hub.localOutputManager(), nullptr);
    hub.setDevices({output});

    hub.connectAll();
    // Connecting marks the local output up at once, while the missing screen is only logged.
    EXPECT_EQ(hub.connectionStates().value(output.id), true);
    EXPECT_TRUE(capture.contains(
        QStringLiteral("Lokale Output: Scherm 1 niet beschikbaar (0 extern(e) scherm(en))")));

    hub.disconnectAll();
    // The default of true means a removed entry would fail this check: the state must stay present
    // and read false.
    EXPECT_EQ(hub.connectionStates().value(output.id, true), false);
    hub.connect(output);
    EXPECT_EQ(hub.connectionStates().value(output.id), true);
    hub.disconnect(output);
    EXPECT_EQ(hub.connectionStates().value(output.id, true), false);
}
