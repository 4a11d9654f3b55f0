// The preload section: the flag, the rows it shows, and the try of the cue's own LOADBG.
#include "views/editor/PreloadSection.h"
#include "EditorFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

class PreloadSectionTest : public EditorFixture {};

TEST_F(PreloadSectionTest, RowsFollowTheFlagTheMediaNameAndTheDevice)
{
    Cue cue = makeCue(QStringLiteral("Talk"), CueType::talk);
    CueDetailView &view = openForm(cue);
    auto *preload = view.section<PreloadSection>();
    ASSERT_FALSE(preload->isHidden());
    // Every combination the rows depend on, with the visibility each one expects.
    const struct {
        bool preloadNext;
        bool device;
        const char *mediaName;
        bool infoShown;
        bool testShown;
    } table[] = {
        {false, false, "", false, false},   {true, false, "", true, false},
        {true, false, "NEXT", true, false}, {false, true, "", false, false},
        {false, true, "NEXT", false, true}, {true, true, "NEXT", true, true},
    };
    for (const auto &row : table) {
        view.cue().update([&](Cue &edited) {
            edited.preloadNext = row.preloadNext;
            // A device here means the fixture's server id. No device means the cue's target is
            // cleared.
            edited.targetDeviceID = row.device ? std::optional<QUuid>(server.id) : std::nullopt;
            edited.mediaName = QString::fromLatin1(row.mediaName);
        });
        // Each row sets all three inputs before the checks: the info row follows only the flag,
        // and the test row needs both a device and a non-empty media name, whatever the flag.
        EXPECT_EQ(preload->toggle()->isChecked(), row.preloadNext);
        EXPECT_EQ(!preload->infoRow()->isHidden(), row.infoShown)
            << row.preloadNext << row.device << row.mediaName;
        EXPECT_EQ(!preload->testRow()->isHidden(), row.testShown)
            << row.preloadNext << row.device << row.mediaName;
    }

    // The toggle writes the flag of any cue type; clearing the name keeps it.
    model->setHasUnsavedChanges(false);
    // The last table row left the flag true, so this first click clears it.
    preload->toggle()->click();
    EXPECT_FALSE(showCue(cue.id).preloadNext);
    EXPECT_TRUE(model->hasUnsavedChanges());
    preload->toggle()->click();
    EXPECT_TRUE(showCue(cue.id).preloadNext);
    // An empty name hides the test row but leaves the stored flag untouched.
    view.cue().update([](Cue &edited) { edited.mediaName.clear(); });
    EXPECT_TRUE(preload->testRow()->isHidden());
    EXPECT_TRUE(showCue(cue.id).preloadNext);
}

TEST_F(PreloadSectionTest, TestSendsTheShownLoadBackgroundLineOnEveryPress)
{
    // The third argument is the media name that the shown LOADBG line quotes.
    Cue cue = makeCue(QStringLiteral("Clip"), CueType::instart, QStringLiteral("NEXT"));
    cue.targetDeviceID = server.id;
    cue.channel = 2;
    cue.layer = 20;
    CueDetailView &view = openForm(cue);
    auto *preload = view.section<PreloadSection>();
    // The line reads channel-layer, followed by the media name in quotes.
    EXPECT_EQ(preload->lineText()->text(), QStringLiteral("LOADBG 2-20 \"NEXT\""));

    preload->testButton()->click();
    preload->testButton()->click();
    // Two presses send two identical lines; repeats are not dropped.
    EXPECT_EQ(sentLines(), QStringList({"LOADBG 2-20 \"NEXT\"", "LOADBG 2-20 \"NEXT\""}));
    EXPECT_EQ(logsStartingWith(QStringLiteral("[PRELOAD TEST] ")),
              QStringList({"[PRELOAD TEST] Manual LOADBG: 'NEXT' on 2-20",
                           "[PRELOAD TEST] Manual LOADBG: 'NEXT' on 2-20"}));
    // The hub's own log line comes later, so the test waits up to 10 s for both copies.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logsStartingWith(QStringLiteral("Preloaded (BG) NEXT on 2-20")).size() == 2; }, 10000));
    // The try line goes out before the hub's own.
    const QStringList lines = capture.lines();
    // indexOf finds the first copy of each line, which is enough to check their order.
    EXPECT_LT(lines.indexOf(QStringLiteral("[PRELOAD TEST] Manual LOADBG: 'NEXT' on 2-20")),
              lines.indexOf(QStringLiteral("Preloaded (BG) NEXT on 2-20")));

    // A name the operator typed with a quote and a line break is shown as the hub sends it.
    view.cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("A \"B\"\nC"); });
    // A quote becomes \" and a line break becomes \n, in both the shown and the sent text.
    EXPECT_EQ(preload->lineText()->text(), QStringLiteral("LOADBG 2-20 \"A \\\"B\\\"\\nC\""));
    preload->testButton()->click();
    EXPECT_EQ(sentLines(), QStringList({"LOADBG 2-20 \"A \\\"B\\\"\\nC\""}));

    // Without a device the press only logs.
    view.cue().update([](Cue &edited) { edited.targetDeviceID.reset(); });
    preload->testLoadBackground();
    EXPECT_TRUE(sentLines().isEmpty());
    // Four log lines: the two first presses, the escaped press and this device-less call.
    EXPECT_EQ(logsStartingWith(QStringLiteral("[PRELOAD TEST] ")).size(), 4);
}

} // namespace
