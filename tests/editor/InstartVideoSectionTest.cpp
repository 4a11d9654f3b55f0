// The video cue's section: its two layouts by device, the local file with its measured duration, and files
// dropped on it.
#include "InstartFixture.h"
#include "views/editor/EditorFileChooser.h"
#include "views/style/ElidedLabel.h"
#include "views/style/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QQueue>

namespace {

// Fixture for the video section's layout, local file, duration reads and drops; drops are sent as
// synthetic drag events straight to a widget.
class InstartVideoSectionTest : public InstartFixture {
protected:
    // The media framework reads a file's duration at its own pace: the readers' time limits run unscaled.
    TimerScaleGuard realTime{1.0};
    // Answers the file dialogs with the queued paths (none: cancelled) and records what they asked.
    EditorFileChooser::ScriptedAnswers chooser{[this](const QString &title, const QStringList &patterns) {
        // Same scripted chooser: each dialog's title and patterns are recorded, and queued paths
        // are answered in order.
        asked.append({title, patterns});
        return answers.isEmpty() ? EditorFileChooser::Answer() : answers.dequeue();
    }};
    QQueue<EditorFileChooser::Answer> answers;
    QList<QPair<QString, QStringList>> asked;

    // Drops the URLs on the section as the desktop does; whether the drop was taken.
    bool dropOn(QWidget *target, const QList<QUrl> &urls)
    {
        // Both events point at this stack object only while sendEvent runs, so it outlives them.
        QMimeData data;
        data.setUrls(urls);
        // The widget's centre, so the drop falls inside it whatever its size.
        const QPoint at(target->width() / 2, target->height() / 2);
        // The drag-enter goes first, as on a desktop, before the drop event.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // The drop event's accepted flag is the widget's verdict on the drop.
        return drop.isAccepted();
    }

    // True from the start of any local duration read until every read has ended.
    bool loadingDuration() const { return form->state().isLoadingDuration; }
};

// Switching the device between playout server and local output swaps the layout but clears
// nothing: channel, layer, path, loop and end action all survive.
TEST_F(InstartVideoSectionTest, TheDeviceChoosesTheLayoutAndASwitchClearsNothing)
{
    Cue cue = videoCue(QStringLiteral("AMB"), server.id);
    // A path ending in a slash, so the file name row has to show the folder's name.
    cue.localMediaPath = QStringLiteral("/media/clips/");
    cue.localMediaLoop = true;
    cue.videoEndAction = VideoEndAction::stop;
    cue.channel = 2;
    cue.layer = 30;
    InstartVideoSection &section = openSection(cue);
    EXPECT_FALSE(section.showsLocalOutputLayout());
    EXPECT_TRUE(shown("instartDeviceBox"));
    EXPECT_EQ(child<QLineEdit>("channelField")->text(), QStringLiteral("2"));

    // Picked in the pop-up as the operator would: the local output's layout at once.
    auto *picker = child<QComboBox>("casparDevicePicker");
    // The none entry at index 0, then the three devices set in SetUp in order, so index 2 is the
    // local output.
    EXPECT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("– Geen –"));
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    EXPECT_EQ(showCue(cue.id).targetDeviceID, localOutput.id);
    EXPECT_TRUE(section.showsLocalOutputLayout());
    EXPECT_FALSE(shown("instartDeviceBox"));
    EXPECT_FALSE(shown("testPlayback"));
    EXPECT_EQ(child<QLineEdit>("localPathField")->text(), QStringLiteral("/media/clips/"));
    // The trailing slash is ignored: /media/clips/ shows as clips.
    EXPECT_EQ(child<ElidedLabel>("localFileName")->fullText(), QStringLiteral("clips"));
    EXPECT_TRUE(child<ToggleSwitch>("localLoopSwitch")->isChecked());
    EXPECT_TRUE(child<QPushButton>("endStopSegment")->isChecked());

    child<QPushButton>("endFreezeSegment")->click();
    child<ToggleSwitch>("localLoopSwitch")->click();
    EXPECT_EQ(showCue(cue.id).videoEndAction, VideoEndAction::freeze);
    // The loop and end-action controls write straight into the cue.
    EXPECT_FALSE(showCue(cue.id).localMediaLoop);

    // A device id the hub no longer knows, or none, is the playout server's layout; nothing was lost.
    form->cue().update([](Cue &edited) { edited.targetDeviceID = QUuid::createUuid(); });
    EXPECT_FALSE(section.showsLocalOutputLayout());
    // No entry matches the unknown id, so nothing is selected.
    EXPECT_EQ(picker->currentIndex(), -1);
    auto *localPicker = child<QComboBox>("localDevicePicker");
    form->cue().update([&](Cue &edited) { edited.targetDeviceID = localOutput.id; });
    localPicker->setCurrentIndex(0);
    // In the local layout's own picker, index 0 is none: the device is cleared and the server
    // layout returns.
    emit localPicker->activated(0);
    EXPECT_FALSE(section.showsLocalOutputLayout());
    const Cue kept = showCue(cue.id);
    EXPECT_FALSE(kept.targetDeviceID.has_value());
    EXPECT_EQ(kept.mediaName, QStringLiteral("AMB"));
    // Server fields set before either switch are unchanged.
    EXPECT_EQ(kept.channel, 2);
    EXPECT_EQ(kept.layer, 30);
    EXPECT_EQ(kept.localMediaPath, QStringLiteral("/media/clips/"));
    EXPECT_EQ(child<QLineEdit>("mediaNameField")->text(), QStringLiteral("AMB"));
}

TEST_F(InstartVideoSectionTest, FileNameRowShowsTheLastComponentOfWhatIsTyped)
{
    // lastPathComponent ignores a trailing slash, keeps every dot of the file name, and returns a
    // lone "/" as it is.
    const struct {
        const char *path;
        const char *name;
    } table[] = {{"/media/clips/intro.final.mov", "intro.final.mov"},
                 {"clip.mov", "clip.mov"},
                 {"/media/clips/", "clips"},
                 {"/", "/"}};
    for (const auto &row : table)
        EXPECT_EQ(InstartVideoSection::lastPathComponent(QString::fromUtf8(row.path)),
                  QString::fromUtf8(row.name));

    // A duration of 7 with no path, to show that typing a path leaves it alone.
    const Cue cue = videoCue(QString(), localOutput.id, 7);
    openSection(cue);
    EXPECT_FALSE(shown("localFileName"));
    QTest::keyClicks(child<QLineEdit>("localPathField"), QStringLiteral("/tmp/x.mov"));
    EXPECT_EQ(showCue(cue.id).localMediaPath, QStringLiteral("/tmp/x.mov"));
    // The name row appears only once a path is set.
    EXPECT_TRUE(shown("localFileName"));
    // Typing reads no duration.
    EXPECT_FALSE(loadingDuration());
    EXPECT_EQ(showCue(cue.id).duration, 7);
}

TEST_F(InstartVideoSectionTest, ChosenLocalFileGetsItsExactDurationAndAFailureKeepsTheOldOne)
{
    // 90.5 s of silence at 8 kHz is a whole number of samples, so the read can report exactly
    // 90.5.
    const QString wav = makeWav(QStringLiteral("tone.wav"), 90.5);
    // 4096 bytes of 'x' carry no media header, so the read fails.
    const QString garbage = makeFile(QStringLiteral("broken.mov"), QByteArray(4096, 'x'));
    const Cue cue = videoCue(QStringLiteral("AMB"), localOutput.id, 5);
    openSection(cue);

    answers.enqueue(std::nullopt);
    child<QPushButton>("chooseLocalFileButton")->click();
    EXPECT_TRUE(showCue(cue.id).localMediaPath.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first, QStringLiteral("Selecteer video- of audiobestand"));
    // The local chooser offers video and audio extensions in both cases.
    for (const char *pattern :
         {"*.mov", "*.MOV", "*.mp4", "*.MP4", "*.mxf", "*.ts", "*.M2TS", "*.wav", "*.WAV"})
        EXPECT_TRUE(asked.first().second.contains(QString::fromLatin1(pattern))) << pattern;

    answers.enqueue(wav);
    child<QPushButton>("chooseLocalFileButton")->click();
    EXPECT_EQ(showCue(cue.id).localMediaPath, wav);
    // Loading starts at the choice itself, before the event loop runs.
    EXPECT_TRUE(loadingDuration());
    EXPECT_TRUE(shown("localDurationSpinner"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingDuration(); }, 60000));
    EXPECT_EQ(showCue(cue.id).duration, 90.5);
    EXPECT_FALSE(shown("localDurationSpinner"));
    // The chooser names nothing: the clip's name stays.
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMB"));

    answers.enqueue(garbage);
    child<QPushButton>("chooseLocalFileButton")->click();
    EXPECT_EQ(showCue(cue.id).localMediaPath, garbage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingDuration(); }, 60000));
    // The failed read leaves the earlier 90.5 in place.
    EXPECT_EQ(showCue(cue.id).duration, 90.5);
    const QStringList failures =
        logsStartingWith(QStringLiteral("[LOCAL MEDIA] Failed to detect duration: "));
    ASSERT_EQ(failures.size(), 1);
    // The log line has a reason after its fixed prefix.
    EXPECT_GT(failures.first().size(), QStringLiteral("[LOCAL MEDIA] Failed to detect duration: ").size());
}

TEST_F(InstartVideoSectionTest, OnlyTheLatestChoiceSetsTheDurationAndTheSpinnerWaitsForEveryRead)
{
    const QString longClip = makeClip(QStringLiteral("long.mov"), 6);
    const QString wav = makeWav(QStringLiteral("short.wav"), 2.5);
    const Cue cue = videoCue(QString(), localOutput.id);
    InstartVideoSection &section = openSection(cue);

    // Four reads started in a row; only the last, for the 2.5 s WAV, may set the duration, even
    // though the 6 s clip can finish after it.
    section.detectLocalDuration(longClip);
    section.detectLocalDuration(wav);
    // A missing path fails with "not a regular file", the only failure expected below.
    section.detectLocalDuration(files.filePath(QStringLiteral("gone.mov")));
    section.detectLocalDuration(wav);
    // The flag clears only when every read has ended, not just the latest one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadingDuration(); }, 60000));
    EXPECT_EQ(showCue(cue.id).duration, 2.5);
    EXPECT_EQ(logsStartingWith(QStringLiteral("[LOCAL MEDIA] Failed to detect duration: ")),
              QStringList{"[LOCAL MEDIA] Failed to detect duration: not a regular file"});

    // A read that ends after the editor has closed still stores its duration.
    section.detectLocalDuration(longClip);
    form.reset();
    // The form is gone, yet the read still writes 6 into the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 6; }, 60000));
}

// Drops hand only local video files on, in their dropped order, and are refused when none is left;
// a drop on the name field goes to the section too.
TEST_F(InstartVideoSectionTest, DropsHandOnLocalVideoFilesOnlyAndTheShowFillsInNameAndDuration)
{
    const QString clip = makeClip(QStringLiteral("CLIP.MOV"), 3);
    const QString other = makeClip(QStringLiteral("clip.Mp4"), 2);
    const QString notes = makeFile(QStringLiteral("notes.txt"), "running order");
    // Audio under an .mp3 name, which the section refuses.
    const QString audio = makeWav(QStringLiteral("clip.mp3"), 1);
    // Not a local file, so it is never handed on.
    const QUrl link(QStringLiteral("https://example.com/clip.mp4"));
    const Cue cue = videoCue(QString(), server.id);
    InstartVideoSection &section = openSection(cue);

    const struct {
        QList<QUrl> urls;
        bool accepted;
        QList<QUrl> handedOn;
    } table[] = {
        {{QUrl::fromLocalFile(notes), QUrl::fromLocalFile(clip)}, true, {QUrl::fromLocalFile(clip)}},
        {{QUrl::fromLocalFile(audio)}, false, {}},
        {{link}, false, {}},
        {{QUrl::fromLocalFile(clip), link, QUrl::fromLocalFile(other)},
         true,
         {QUrl::fromLocalFile(clip), QUrl::fromLocalFile(other)}},
    };
    for (const auto &row : table) {
        dropped.clear();
        EXPECT_EQ(dropOn(&section, row.urls), row.accepted) << row.urls.first().toString().toStdString();
        // Each accepted drop is one call with its filtered list; a refused drop makes no call at
        // all.
        EXPECT_EQ(dropped, row.handedOn.isEmpty() ? QList<QList<QUrl>>() : QList<QList<QUrl>>{row.handedOn});
    }
    // A drop on the name field is the section's too, not text typed into the field.
    dropped.clear();
    // The name field passes the drop to the section instead of inserting text.
    EXPECT_TRUE(dropOn(child<QLineEdit>("mediaNameField"), {QUrl::fromLocalFile(clip)}));
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_TRUE(child<QLineEdit>("mediaNameField")->text().isEmpty());

    // The editor window's drop action: the show takes the name and the duration of the first file.
    form = std::make_unique<CueDetailView>(
        CueBinding(model.get(), cue.id), &hub(),
        [this, id = cue.id](const QList<QUrl> &urls) { model->assignDroppedMedia(urls, id); }, nullptr,
        nullptr);
    // With the model's drop action wired in, the section's drop renames the cue and then reads the
    // clip's duration.
    EXPECT_TRUE(dropOn(form->section<InstartVideoSection>(), {QUrl::fromLocalFile(clip)}));
    // CLIP.MOV becomes CLIP: the extension is dropped and the rest stays in capitals.
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("CLIP"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 3; }, 60000));
}

TEST_F(InstartVideoSectionTest, FilterListsOfferEveryExtensionInBothCases)
{
    const QStringList video = EditorFileChooser::patterns(EditorFileChooser::videoExtensions());
    const QStringList both = EditorFileChooser::patterns(EditorFileChooser::videoAndAudioExtensions());
    // Each extension the form accepts appears as given and in capitals.
    for (const QString &extension : CueDetailView::videoExtensions()) {
        EXPECT_TRUE(video.contains(QStringLiteral("*.") + extension)) << extension.toStdString();
        EXPECT_TRUE(video.contains(QStringLiteral("*.") + extension.toUpper())) << extension.toStdString();
    }
    EXPECT_FALSE(video.contains(QStringLiteral("*.wav")));
    EXPECT_TRUE(both.contains(QStringLiteral("*.WAV")));
    EXPECT_TRUE(both.contains(QStringLiteral("*.mov")));
    QStringList unique = both;
    // removeDuplicates returns the number it removed; 0 means no pattern repeats across the
    // combined video and audio list.
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

} // namespace
