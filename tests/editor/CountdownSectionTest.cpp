// A Countdown cue's block: its fields and what GO sends from them, the message fades, the presets and the
// export of the countdown template.
#include "GraphicsSectionsKit.h"
#include "support/ReadOnlyFolder.h"
#include "views/editor/CountdownTemplateExport.h"
#include "views/editor/ListRefreshButton.h"
#include "views/style/NamedColor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CountdownSectionTest : public EditorFixture {
protected:
    void TearDown() override
    {
        CountdownTemplateExport::setSavePanel({});
        CountdownTemplateExport::setFailureNotice({});
        EditorFixture::TearDown();
    }

    CountdownSection &openCountdown(const std::optional<QUuid> &device = std::nullopt)
    {
        Cue cue = makeCue(QStringLiteral("Pauze"), CueType::countdown);
        cue.targetDeviceID = device;
        cueID = cue.id;
        openForm(cue);
        CountdownSection *section = form->section<CountdownSection>();
        EXPECT_TRUE(section && !section->isHidden());
        return *section;
    }

    Cue cue() const { return showCue(cueID); }

    QUuid cueID;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CountdownSectionTest, ANewCountdownCueShowsItsDefaults)
{
    CountdownSection &section = openCountdown();
    EXPECT_EQ(section.channelField()->text(), QStringLiteral("1"));
    EXPECT_EQ(section.layerField()->text(), QStringLiteral("10"));
    EXPECT_TRUE(section.templateField()->text().isEmpty());
    EXPECT_EQ(section.templateField()->placeholderText(), QStringLiteral("COUNTDOWN_TIMER"));
    EXPECT_TRUE(section.backgroundField()->text().isEmpty());
    EXPECT_EQ(section.accentField()->text(), QStringLiteral("#E91E63"));
    EXPECT_EQ(section.swatchColour(), QColor(0xE9, 0x1E, 0x63));
    EXPECT_EQ(section.overlaySlider()->value(), 9);
    EXPECT_EQ(section.overlayLabel()->text(), QStringLiteral("45%"));
    EXPECT_TRUE(section.messageField()->text().isEmpty());
    EXPECT_TRUE(section.layerInfo()->isHidden());
    EXPECT_TRUE(section.amcpPreview()->isHidden());
    EXPECT_TRUE(section.messageBadge()->isHidden());
    // Without a device nothing can be sent or loaded.
    EXPECT_FALSE(section.fadeInButton()->isEnabled());
    EXPECT_FALSE(section.fadeOutButton()->isEnabled());
    EXPECT_FALSE(section.reloadTemplatesButton()->isEnabled());
    EXPECT_FALSE(section.reloadMediaButton()->isEnabled());
    EXPECT_TRUE(section.templatePicker()->isHidden());
    EXPECT_TRUE(section.backgroundPicker()->isHidden());
    EXPECT_EQ(section.devicePicker()->currentText(), QStringLiteral("\u2013 Geen \u2013"));
}

// With a background clip set, GO sends two lines, the clip first and then the template, so the
// video is playing beneath the layer before the timer is added over it.
TEST_F(CountdownSectionTest, GoSendsTheBackgroundClipThenTheTemplateWithItsData)
{
    CountdownSection &section = openCountdown();
    chooseDevice(section.devicePicker(), server.id);
    typeInto(section.backgroundField(), QStringLiteral("LOOP_BG"));
    // Index 3 is the fourth preset, "30 min", and it stores the duration in seconds: 30 × 60 =
    // 1800.
    section.presetButtons().at(3)->click();
    EXPECT_EQ(section.presetButtons().at(3)->text(), QStringLiteral("30 min"));
    EXPECT_EQ(cue().duration, 1800);
    // The layer line appears once a clip is set and puts the video one layer below the timer, so a
    // timer on layer 10 plays the clip on 9.
    EXPECT_FALSE(section.layerInfo()->isHidden());
    EXPECT_EQ(section.layerInfoLabel()->text(),
              QStringLiteral("Video speelt op layer 9, transparante timer op layer 10"));

    model->go();
    const QStringList sent = sentLines();
    // Exactly two lines are expected, and a mismatch prints everything that was sent, one line
    // each.
    ASSERT_EQ(sent.size(), 2) << sent.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sent[0], QStringLiteral("PLAY 1-9 \"LOOP_BG\" LOOP"));
    // Channel 1 and the cue's layer 10, then the template name. The template field was left empty,
    // so the placeholder COUNTDOWN_TIMER is sent, followed by the JSON data as the quoted last
    // argument.
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("CG 1-10 ADD 1 \"COUNTDOWN_TIMER\" 1 \"")))
        << sent[1].toStdString();
    const QJsonObject data = lastArgumentJson(sent[1]);
    // QJsonObject returns its keys sorted, so this list is alphabetical. It holds exactly these
    // five keys and no message key.
    EXPECT_EQ(data.keys(), (QStringList{QStringLiteral("accentColor"), QStringLiteral("autoStart"),
                                        QStringLiteral("minutes"), QStringLiteral("overlayOpacity"),
                                        QStringLiteral("seconds")}));
    // Every value goes out as a string. The 1800 seconds split into minutes "30" and seconds "0",
    // and the overlay of 0.45 is written as "0.45".
    EXPECT_EQ(data.value(QStringLiteral("minutes")).toString(), QStringLiteral("30"));
    EXPECT_EQ(data.value(QStringLiteral("seconds")).toString(), QStringLiteral("0"));
    EXPECT_EQ(data.value(QStringLiteral("accentColor")).toString(), QStringLiteral("#E91E63"));
    EXPECT_EQ(data.value(QStringLiteral("overlayOpacity")).toString(), QStringLiteral("0.45"));
    EXPECT_EQ(data.value(QStringLiteral("autoStart")).toString(), QStringLiteral("true"));
}

TEST_F(CountdownSectionTest, FieldsWriteTheCueAsTypedAndThePreviewShowsWhatGoSends)
{
    CountdownSection &section = openCountdown(server.id);
    typeInto(section.templateField(), QStringLiteral("COUNTDOWN_TIMER"));
    // The preview appears as soon as a template name is typed, while the background line stays
    // hidden until a clip is named.
    EXPECT_FALSE(section.amcpPreview()->isHidden());
    EXPECT_TRUE(section.backgroundLine()->isHidden());
    // The preview writes "<data>" in place of the JSON argument that GO would fill in.
    EXPECT_EQ(section.templateLine()->text(),
              QStringLiteral("CG 1-10 ADD 1 \"COUNTDOWN_TIMER\" 1 \"<data>\""));
    typeInto(section.backgroundField(), QStringLiteral("AMB"));
    // Layer 0 is accepted. The background line then targets layer 0 − 1 = −1, which prints as
    // "2--1" because the minus sign follows the channel separator.
    typeInto(section.channelField(), QStringLiteral("2"));
    typeInto(section.layerField(), QStringLiteral("0"));
    EXPECT_FALSE(section.backgroundLine()->isHidden());
    EXPECT_EQ(section.backgroundLine()->text(), QStringLiteral("PLAY 2--1 \"AMB\" LOOP"));
    EXPECT_EQ(section.templateLine()->text(),
              QStringLiteral("CG 2-0 ADD 1 \"COUNTDOWN_TIMER\" 1 \"<data>\""));
    EXPECT_EQ(section.layerInfoLabel()->text(),
              QStringLiteral("Video speelt op layer -1, transparante timer op layer 0"));

    // The accent is stored exactly as typed, surrounding spaces included; only the swatch's parse
    // ignores them.
    typeInto(section.accentField(), QStringLiteral(" #ff8800 "));
    EXPECT_EQ(cue().countdownAccentColor, QStringLiteral(" #ff8800 "));
    EXPECT_EQ(section.swatchColour(), QColor(0xff, 0x88, 0x00));
    // Three-digit shorthand does not parse, so the swatch falls back to the named pink colour.
    typeInto(section.accentField(), QStringLiteral("#fff"));
    EXPECT_EQ(section.swatchColour(), namedColor(NamedColor::pink));

    // Focus comes first so the key press reaches the slider. One Right step moves 45% to 50%, and
    // the cue stores 0.5.
    section.overlaySlider()->setFocus();
    QTest::keyClick(section.overlaySlider(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(cue().countdownOverlay, 0.5);
    EXPECT_EQ(section.overlayLabel()->text(), QStringLiteral("50%"));
    // Fifteen more steps would reach 50 + 15 × 5 = 125%, but the slider stops at its maximum, so
    // the cue stores 1.0 and the label reads 100%.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(section.overlaySlider(), Qt::Key_Right);
    EXPECT_EQ(cue().countdownOverlay, 1.0);
    EXPECT_EQ(section.overlayLabel()->text(), QStringLiteral("100%"));

    // "-- Template --" and "— Geen —" store the empty name.
    hub().setDevices(hub().devices());
    // The template name is written through the form's binding, so the preview holds both lines
    // before index 0 clears them.
    form->cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("X"); });
    EXPECT_FALSE(section.amcpPreview()->isHidden());
    EXPECT_TRUE(CountdownSection::amcpLines(cue()).size() == 2);
    // Index 0 on each picker stores an empty name. With neither a template nor a clip left, both
    // the preview and the layer line hide.
    choose(section.backgroundPicker(), 0);
    choose(section.templatePicker(), 0);
    EXPECT_TRUE(cue().countdownBgVideo.isEmpty());
    EXPECT_TRUE(cue().mediaName.isEmpty());
    EXPECT_TRUE(section.amcpPreview()->isHidden());
    EXPECT_TRUE(section.layerInfo()->isHidden());
}

TEST_F(CountdownSectionTest, ColourLayerOverlayAndPresetRules)
{
    const struct {
        const char *text;
        std::optional<QColor> colour;
    } colours[] = {
        {"#E91E63", QColor(0xE9, 0x1E, 0x63)},
        {"#e91e63", QColor(0xE9, 0x1E, 0x63)},
        {"  #E91E63\n", QColor(0xE9, 0x1E, 0x63)},
        {"##E91E63", QColor(0xE9, 0x1E, 0x63)},
        {"E91#E63", QColor(0xE9, 0x1E, 0x63)},
        {"E91E63", QColor(0xE9, 0x1E, 0x63)},
        {"#fff", std::nullopt},
        {"#E91E63FF", std::nullopt},
        {"#E91E6G", std::nullopt},
        {"", std::nullopt},
        {"0x1E63", std::nullopt},
        {"+E91E6", std::nullopt},
    };
    // The rows show the parse rules: # is dropped wherever it stands, whitespace is trimmed and
    // case is ignored, and what remains must be exactly six hex digits. Three digits, eight
    // digits, a non-hex letter, empty text, a 0x prefix or a sign all give no colour.
    for (const auto &row : colours)
        EXPECT_EQ(CountdownSection::colorFromHex(QString::fromUtf8(row.text)), row.colour) << row.text;

    EXPECT_EQ(CountdownSection::layerInfoText(10),
              QStringLiteral("Video speelt op layer 9, transparante timer op layer 10"));
    EXPECT_EQ(CountdownSection::layerInfoText(1),
              QStringLiteral("Video speelt op layer 0, transparante timer op layer 1"));
    // The smallest layer has no layer below it: the line leaves the background layer out.
    const qint64 lowest = std::numeric_limits<qint64>::min();
    EXPECT_EQ(CountdownSection::layerInfoText(lowest),
              QStringLiteral("transparante timer op layer ") + QString::number(lowest));
    Cue lowestCue = makeCue(QStringLiteral("L"), CueType::countdown, QStringLiteral("T"));
    lowestCue.layer = lowest;
    lowestCue.countdownBgVideo = QStringLiteral("BG");
    // The same edge case applies to the sent lines: a clip at the lowest layer gives only the
    // template line, one line instead of two.
    EXPECT_EQ(CountdownSection::amcpLines(lowestCue).size(), 1);

    const struct {
        double overlay;
        const char *text;
    } overlays[] = {{0, "0%"}, {0.45, "45%"}, {0.05, "5%"}, {1, "100%"}, {0.333, "33%"}};
    for (const auto &row : overlays)
        EXPECT_EQ(CountdownSection::overlayPercentText(row.overlay), QString::fromUtf8(row.text));

    CountdownSection &section = openCountdown();
    // Each preset pairs its label with its duration in seconds, from 5 min = 300 up to 1 uur =
    // 3600.
    const QList<QPair<QString, double>> presets{{"5 min", 300},   {"10 min", 600},  {"15 min", 900},
                                                {"30 min", 1800}, {"45 min", 2700}, {"1 uur", 3600}};
    ASSERT_EQ(section.presetButtons().size(), presets.size());
    for (qsizetype i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(section.presetButtons().at(i)->text(), presets[i].first);
        section.presetButtons().at(i)->click();
        EXPECT_EQ(cue().duration, presets[i].second);
    }
    // A layer with no layer below it is refused by the field.
    pasteInto(section.layerField(), QString::number(lowest));
    EXPECT_EQ(cue().layer, 10);
}

TEST_F(CountdownSectionTest, TheBadgeFollowsAFadeOnlyWhenTheHubSentIt)
{
    CountdownSection &section = openCountdown(server.id);
    const QString message = QStringLiteral("Zeg \"hoi\"");
    // The message is stored as typed, including the quotes, and is later sent inside the JSON
    // argument.
    typeInto(section.messageField(), message);
    EXPECT_EQ(cue().countdownMessage, message);
    ASSERT_TRUE(section.fadeInButton()->isEnabled());
    section.fadeInButton()->click();
    // The badge appears only after the send has gone out, which happens asynchronously, so the
    // test polls for up to 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.messageBadge()->isHidden(); }, 5000));
    QStringList sent = sentLines();
    ASSERT_EQ(sent.size(), 1);
    // Fade In sends an UPDATE to the cue's channel and layer, 1-10, whose JSON holds nothing but
    // the message.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("CG 1-10 UPDATE 1 \""))) << sent[0].toStdString();
    EXPECT_EQ(lastArgumentJson(sent[0]), (QJsonObject{{QStringLiteral("message"), message}}));

    // Emptying the message disables Fade In and leaves the badge.
    typeInto(section.messageField(), QString());
    // With no message there is nothing to fade in, but the badge still reflects the last fade that
    // was sent.
    EXPECT_FALSE(section.fadeInButton()->isEnabled());
    EXPECT_FALSE(section.messageBadge()->isHidden());
    // Fade Out sends the message as an empty string, and the badge hides once that update has gone
    // out.
    section.fadeOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section.messageBadge()->isHidden(); }, 5000));
    sent = sentLines();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(lastArgumentJson(sent[0]), (QJsonObject{{QStringLiteral("message"), QString()}}));

    // On a device without a link nothing is sent and the badge stays as it was.
    typeInto(section.messageField(), message);
    // The local output has no network link. Fade In stays enabled because a message is typed
    // again.
    chooseDevice(section.devicePicker(), localOutput.id);
    ASSERT_TRUE(section.fadeInButton()->isEnabled());
    section.fadeInButton()->click();
    // A zero wait lets queued events run, so a badge set by a deferred result would already show
    // here.
    QTest::qWait(0);
    EXPECT_TRUE(section.messageBadge()->isHidden());
    // The form's state agrees with the hidden badge, so a later redraw would not bring the badge
    // back.
    EXPECT_FALSE(form->state().countdownMessageVisible);
    EXPECT_TRUE(sentLines().isEmpty());
    EXPECT_FALSE(logsStartingWith(QStringLiteral("Not sent (no connection for device Screen)")).isEmpty());

    // A server whose link is down refuses the update: no badge either.
    const Device down = loopbackDevice(QStringLiteral("Down"), DeviceType::casparCG, unusedLoopbackPort());
    hub().setDevices({server, localOutput, down});
    hub().connect(down);
    chooseDevice(section.devicePicker(), down.id);
    section.fadeInButton()->click();
    // The refusal is logged asynchronously, so the test waits for that log line before looking at
    // the badge.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !logsStartingWith(QStringLiteral("CG UPDATE message error: ")).isEmpty(); }, 5000));
    QTest::qWait(0);
    EXPECT_TRUE(section.messageBadge()->isHidden());
}

TEST_F(CountdownSectionTest, TLSAndTheMediaRefreshFillThePickers)
{
    // A list reply on a loaded machine can take longer than a scaled reply limit: real limits.
    TimerScaleGuard unscaled{1.0};
    CountdownSection &section = openCountdown(server.id);
    // The fake server answers TLS with two template names and CLS with one clip line. Every other
    // line gets the reply from amcpOk.
    peer.setResponder([](const QString &line) -> QList<QByteArray> {
        if (line == QStringLiteral("TLS"))
            return {"200 TLS OK\r\nCOUNTDOWN_TIMER\r\nNEWS/STRAP\r\n\r\n"};
        if (line == QStringLiteral("CLS"))
            return {"200 CLS OK\r\n\"AMB\"  MOVIE  71231 20261214045821 50 1/25\r\n\r\n"};
        return amcpOk(line);
    });
    section.reloadTemplatesButton()->click();
    // The templates button disables itself while its request is pending and is enabled again once
    // the list has arrived.
    EXPECT_FALSE(section.reloadTemplatesButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.templatePicker()->isHidden(); }, 5000));
    EXPECT_TRUE(section.reloadTemplatesButton()->isEnabled());
    // Picking from the list writes the template name into the cue's media name.
    choose(section.templatePicker(), section.templatePicker()->findText(QStringLiteral("COUNTDOWN_TIMER")));
    EXPECT_EQ(cue().mediaName, QStringLiteral("COUNTDOWN_TIMER"));

    section.reloadMediaButton()->click();
    // The media button shows a loading state while its request runs, rather than being disabled.
    EXPECT_TRUE(section.reloadMediaButton()->isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.backgroundPicker()->isHidden(); }, 5000));
    EXPECT_FALSE(section.reloadMediaButton()->isLoading());
    typeInto(section.backgroundField(), QStringLiteral("AMB"));
    // Typing a name that matches a listed clip selects that entry, since the CLS reply lists
    // "AMB".
    EXPECT_EQ(section.backgroundPicker()->currentText(), QStringLiteral("AMB"));
}

TEST_F(CountdownSectionTest, ExportReplacesAFileWholeAndReportsAFolderItCannotWrite)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Reachable by the unprivileged identity of ReadOnlyFolder.
    ::chmod(scratch.path().toLocal8Bit().constData(), 0755);
    const QString target = scratch.filePath(QStringLiteral("COUNTDOWN_TIMER.html"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older template");
    }
    // The bundled template must not be empty, or the later byte comparisons would prove nothing.
    const QByteArray resource = readAll(CountdownTemplateExport::resourcePath());
    ASSERT_FALSE(resource.isEmpty());

    std::optional<QString> answer;
    int panels = 0;
    // This hook replaces the real save panel. It counts each call and answers with whatever answer
    // holds at that moment, where nullopt stands for a cancelled panel.
    CountdownTemplateExport::setSavePanel(
        [&](QWidget *, std::function<void(const std::optional<QString> &)> chosen) {
            ++panels;
            chosen(answer);
        });
    QStringList notices;
    // Each failure is recorded as "path | reason", so the test can check both parts of one notice.
    CountdownTemplateExport::setFailureNotice([&](QWidget *, const QString &path, const QString &reason) {
        notices.append(path + QStringLiteral(" | ") + reason);
    });

    CountdownSection &section = openCountdown();
    // Cancelled: nothing on disk changes.
    section.exportButton()->click();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(readAll(target), QByteArray("an older template"));

    answer = target;
    section.exportButton()->click();
    // The file is replaced as a whole: it now holds exactly the resource bytes and nothing of the
    // older text.
    EXPECT_EQ(readAll(target), resource);
    EXPECT_EQ(logsStartingWith(QStringLiteral("Timer template exported to: ")),
              QStringList{QStringLiteral("Timer template exported to: ") + target});
    EXPECT_TRUE(notices.isEmpty());

    const QString lockedFolder = scratch.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(lockedFolder));
    const QString lockedTarget = lockedFolder + QStringLiteral("/COUNTDOWN_TIMER.html");
    {
        QFile old(lockedTarget);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("kept");
    }
    answer = lockedTarget;
    {
        // The folder is locked only for this block, because the guard's scope ends at the closing
        // brace.
        ReadOnlyFolder locked(lockedFolder);
        section.exportButton()->click();
    }
    // The existing file keeps its content, and no other file, hidden ones included, is left beside
    // it.
    EXPECT_EQ(readAll(lockedTarget), QByteArray("kept"));
    EXPECT_EQ(QDir(lockedFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("COUNTDOWN_TIMER.html")});
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(lockedTarget + QStringLiteral(" | ")));
    // The notice is longer than the path plus " | " (3 characters), so the reason is not empty.
    EXPECT_GT(notices[0].size(), lockedTarget.size() + 3);
    // A failed export writes exactly one error line to the log.
    EXPECT_EQ(logsStartingWith(QStringLiteral("Export error: ")).size(), 1);
}

TEST_F(CountdownSectionTest, TheProgramsOwnDialogProposesTheFileAndItsNoticeTellsAFailure)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    CountdownSection &section = openCountdown();
    // The lambda polls the top-level widgets for up to 5 s and keeps the last visible QFileDialog
    // it finds. It returns null if none appears.
    const auto openDialog = [] {
        QFileDialog *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *each : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QFileDialog *>(each); dialog && dialog->isVisible())
                        found = dialog;
                }
                return found != nullptr;
            },
            5000));
        return found;
    };

    section.exportButton()->click();
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exporteer Countdown Timer Template"));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The dialog proposes COUNTDOWN_TIMER.html as the file name.
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("COUNTDOWN_TIMER.html"));
    const QString target = scratch.filePath(QStringLiteral("COUNTDOWN_TIMER.html"));
    dialog->selectFile(target);
    // Invoking accept as a slot closes the dialog the way its Save button would.
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(readAll(target), readAll(CountdownTemplateExport::resourcePath()));

    // A folder that does not exist cannot take the file: the operator is told why.
    const QString nowhere = scratch.filePath(QStringLiteral("gone/COUNTDOWN_TIMER.html"));
    section.exportButton()->click();
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    // Emitting fileSelected hands the export a path inside a folder that does not exist, and
    // reject then closes the dialog without making another choice.
    emit dialog->fileSelected(nowhere);
    dialog->reject();
    QMessageBox *notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *each : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(each); box && box->isVisible())
                    notice = box;
            }
            return notice != nullptr;
        },
        5000));
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Exporteren mislukt"));
    // The notice names the failed path, and its informative text carries the reason.
    EXPECT_EQ(notice->text(), QStringLiteral("Exporteren mislukt: ") + nowhere);
    EXPECT_FALSE(notice->informativeText().isEmpty());
    notice->close();
    // The failed export leaves nothing at that path.
    EXPECT_FALSE(QFile::exists(nowhere));
}

} // namespace
