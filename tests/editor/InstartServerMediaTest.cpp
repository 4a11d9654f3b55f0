// The media lines of a video cue: the name's check on the server, the pick from the server's list, and the
// source file linked for media sync (copied to a real Samba share).
#include "views/editor/InstartServerMedia.h"
#include "../sync/SmbTestShare.h"
#include "InstartFixture.h"
#include "views/editor/EditorFileChooser.h"
#include "views/style/ElidedLabel.h"
#include "views/style/SymbolLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QScopeGuard>
#include <functional>

namespace {

using Validation = CueDetailView::MediaValidation;

// Fixture for the server media lines: the scripted chooser answers the form's file dialogs from a
// queue, and the helpers read the validation state, its icon and the CINF lines that the loopback
// server received.
class InstartServerMediaTest : public InstartFixture {
protected:
    // The server's answers arrive on connections of their own: their limits (a CINF's 4 s) are kept at 1 s
    // so a loaded machine still makes them.
    TimerScaleGuard slower{0.25};
    // Every file dialog the form opens lands here. Its title and patterns go into asked, and the
    // oldest queued answer is returned; once the queue is empty, a default Answer is returned,
    // which the form treats as a cancel.
    EditorFileChooser::ScriptedAnswers chooser{[this](const QString &title, const QStringList &patterns) {
        asked.append({title, patterns});
        return answers.isEmpty() ? EditorFileChooser::Answer() : answers.dequeue();
    }};
    // Consumed in order, one per dialog; a queued std::nullopt is a cancel just like an empty
    // queue.
    QQueue<EditorFileChooser::Answer> answers;
    // One (title, patterns) pair per dialog shown, so its size proves whether a click opened a
    // dialog at all.
    QList<QPair<QString, QStringList>> asked;

    // Reads the form's state afresh on each call, so it sees what the asynchronous server answers
    // have written since.
    Validation validation() const { return form->state().mediaValidation; }
    bool waitForValidation(Validation wanted)
    {
        // Spins the event loop for up to 10 s, so replies on the check's own connections can
        // arrive; it returns false on timeout, and callers wrap it in ASSERT.
        return QTest::qWaitFor([&] { return validation() == wanted; }, 10000);
    }
    QString icon() const
    {
        // The icon is what the operator sees; the tests below pair questionmark.circle with
        // unknown, checkmark.circle.fill with valid and xmark.circle.fill with invalid.
        return form->findChild<SymbolLabel *>(QStringLiteral("mediaValidationIcon"))->symbolName();
    }
    // Each received line containing CINF, in the order it arrived; its count is the number of
    // duration queries sent.
    QStringList cinfLines() const { return peer.lines().filter(QStringLiteral("CINF")); }
};

// One check sends a single CLS and finds amb.mov as AMB, ignoring case and extension. A CINF on a
// new connection then replaces the cue's duration 3 with 11, which is 275 frames at 1/25 s.
TEST_F(InstartServerMediaTest, CheckFindsTheClipAndFetchesItsDurationOnAConnectionOfItsOwn)
{
    const Cue cue = videoCue(QStringLiteral("amb.mov"), server.id, 3);
    openSection(cue);
    EXPECT_EQ(icon(), QStringLiteral("questionmark.circle"));
    // Taken before the click, so that the one extra connection the CINF opens can be counted.
    const int connectionsBefore = peer.connectionCount();

    child<QPushButton>("checkMediaButton")->click();
    // No event loop has run yet, so the state and spinner change synchronously on the click.
    EXPECT_EQ(validation(), Validation::checking);
    EXPECT_TRUE(shown("mediaCheckSpinner"));
    ASSERT_TRUE(waitForValidation(Validation::valid));
    EXPECT_EQ(icon(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(listRequests, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 11; }, 10000));
    // The CINF carries the typed name without its extension and in its own case: amb.mov is sent
    // as "amb".
    EXPECT_EQ(cinfLines(), QStringList{"CINF \"amb\""});
    EXPECT_EQ(peer.connectionCount(), connectionsBefore + 1);
    // The duration read has to end first, so the second check starts with nothing still in flight.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().isLoadingDuration; }, 10000));

    // The list is known now: a second check answers from it and asks the server nothing.
    form->updateState([](CueDetailView::State &state) { state.mediaValidation = Validation::unknown; });
    // The state is reset by hand to unknown; listRequests staying at 1 proves this click used the
    // cached list.
    child<QPushButton>("checkMediaButton")->click();
    ASSERT_TRUE(waitForValidation(Validation::valid));
    EXPECT_EQ(listRequests, 1);

    // The server list line shows the names now; typing one character forgets the check.
    EXPECT_TRUE(shown("serverMediaPicker"));
    // Writes a file only when the screenshot folder variable is set; otherwise it does nothing.
    screenshot(QStringLiteral("instart-media-checked"));
    // keyClicks appends to the end, so amb.mov becomes amb.movx. The same edit renames the cue and
    // drops the check to unknown.
    QTest::keyClicks(child<QLineEdit>("mediaNameField"), QStringLiteral("x"));
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("amb.movx"));
    EXPECT_EQ(validation(), Validation::unknown);
    EXPECT_EQ(icon(), QStringLiteral("questionmark.circle"));
    // A longer name that merely begins with a listed one is not on the server.
    child<QLineEdit>("mediaNameField")->selectAll();
    // Typing over the selection replaces the whole name with AMBX.
    QTest::keyClicks(child<QLineEdit>("mediaNameField"), QStringLiteral("AMBX"));
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMBX"));
    EXPECT_EQ(validation(), Validation::unknown);
    EXPECT_EQ(icon(), QStringLiteral("questionmark.circle"));
    child<QPushButton>("checkMediaButton")->click();
    // Invalid rather than unknown: the name was checked against the list and is not in it.
    ASSERT_TRUE(waitForValidation(Validation::invalid));
    EXPECT_EQ(icon(), QStringLiteral("xmark.circle.fill"));
}

// The offline device has no link, so the check fails at once. Without a device the click changes
// nothing, and without a name the button is disabled.
TEST_F(InstartServerMediaTest, CheckWithoutALinkIsInvalidAndWithoutADeviceDoesNothing)
{
    const Cue cue = videoCue(QStringLiteral("AMB"), offline.id);
    openSection(cue);
    child<QPushButton>("checkMediaButton")->click();
    ASSERT_TRUE(waitForValidation(Validation::invalid));
    // Zero: the responder counts every CLS, and nothing reached it.
    EXPECT_EQ(listRequests, 0);

    // Browse and load need a device, so clearing it disables them. Check stays enabled as long as
    // there is a name.
    form->cue().update([](Cue &edited) { edited.targetDeviceID.reset(); });
    EXPECT_FALSE(child<QPushButton>("browseMediaButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("loadMediaButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("checkMediaButton")->isEnabled());
    child<QPushButton>("checkMediaButton")->click();
    // The earlier invalid stays as it was, and no spinner starts, because there is no device to
    // ask.
    EXPECT_EQ(validation(), Validation::invalid);
    EXPECT_FALSE(shown("mediaCheckSpinner"));

    form->cue().update([](Cue &edited) { edited.mediaName.clear(); });
    // An empty name is the only thing here that disables check.
    EXPECT_FALSE(child<QPushButton>("checkMediaButton")->isEnabled());
}

TEST_F(InstartServerMediaTest, ASilentServerStopsTheSpinnerAtTheTimeLimitAndKeepsTheDuration)
{
    // With the reply emptied, the responder sends nothing to CINF, so the duration read can only
    // end at its time limit.
    cinfReply.clear();
    const Cue cue = videoCue(QStringLiteral("AMB"), server.id, 42);
    openSection(cue);
    child<QPushButton>("checkMediaButton")->click();
    ASSERT_TRUE(waitForValidation(Validation::valid));
    // Valid comes from the CLS list alone; the duration fetch is still pending.
    EXPECT_TRUE(form->state().isLoadingDuration);
    EXPECT_TRUE(shown("serverDurationSpinner"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().isLoadingDuration; }, 10000));
    EXPECT_FALSE(shown("serverDurationSpinner"));
    // One CINF only: the query that timed out is not sent again.
    EXPECT_EQ(cinfLines().size(), 1);
    // The cue keeps the 42 it had before the silent CINF.
    EXPECT_EQ(showCue(cue.id).duration, 42);
}

// Once a name has been checked, any rename drops the check to unknown, and an answer that arrives
// late for the old name is ignored.
TEST_F(InstartServerMediaTest, ACheckHoldsOnlyForTheNameItWasMadeFor)
{
    const Cue cue = videoCue(QStringLiteral("AMB"), server.id, 3);
    openSection(cue);
    // Each way the name changes without typing, after "AMB" was found; the server has none of the new names.
    const struct {
        const char *name;
        std::function<void()> rename;
    } table[] = {
        {"a dropped file",
         [&] {
             // Hands a local file URL to the model, as a drop on the editor window would; the file
             // only has to exist.
             model->assignDroppedMedia({QUrl::fromLocalFile(makeFile(QStringLiteral("INTRO.mov"), "x"))},
                                       cue.id);
         }},
        {"another writer of the cue",
         [&] { form->cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("OUTRO"); }); }},
    };
    // Every row restarts from AMB, checked valid, so the rename is the only change being tested.
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        form->cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("AMB"); });
        child<QPushButton>("checkMediaButton")->click();
        ASSERT_TRUE(waitForValidation(Validation::valid));
        row.rename();
        // Guards that the row really renamed the cue; without that, unknown would prove nothing.
        EXPECT_NE(showCue(cue.id).mediaName, QStringLiteral("AMB"));
        EXPECT_EQ(validation(), Validation::unknown);
        EXPECT_EQ(icon(), QStringLiteral("questionmark.circle"));
    }

    // A name changed while its check runs: the answer for the old name is not taken for the new one.
    form->cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("AMB"); });
    child<QPushButton>("checkMediaButton")->click();
    // Still checking, because no event loop has run between the click and the rename below.
    ASSERT_EQ(validation(), Validation::checking);
    form->cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("INTRO"); });
    EXPECT_EQ(validation(), Validation::unknown);
    // Gives the answer for AMB time to arrive; it must not turn INTRO valid.
    QTest::qWait(200);
    EXPECT_EQ(validation(), Validation::unknown);
    EXPECT_EQ(icon(), QStringLiteral("questionmark.circle"));
    child<QPushButton>("checkMediaButton")->click();
    // INTRO is not in the list, so a fresh check says invalid.
    ASSERT_TRUE(waitForValidation(Validation::invalid));
}

// Load fills the picker from CLS and TLS. OK writes the pick into the cue and counts it as
// checked, and the placeholder entry clears the pick.
TEST_F(InstartServerMediaTest, LoadMediaFillsThePickerAndOkAppliesThePickAsChecked)
{
    const Cue cue = videoCue(QString(), server.id);
    openSection(cue);
    // Both stay hidden until a list has been loaded.
    EXPECT_FALSE(shown("serverMediaPicker"));
    EXPECT_FALSE(shown("applyServerMediaButton"));
    child<QPushButton>("loadMediaButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("serverMediaPicker"); }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !hub().isLoadingMedia() && !hub().isLoadingTemplates(); }, 10000));
    // Loading also asks for templates. Both hub loading flags are awaited, so neither request is
    // still open.
    EXPECT_TRUE(peer.lines().contains(QStringLiteral("TLS")));

    auto *picker = child<QComboBox>("serverMediaPicker");
    // Four entries: the placeholder at index 0 and then the three clips of clsReply in order, so
    // index 1 is AMB.
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("-- Select from server --"));
    EXPECT_FALSE(shown("applyServerMediaButton"));
    picker->setCurrentIndex(1);
    // setCurrentIndex alone is not a pick; the form reacts to activated.
    emit picker->activated(1);
    EXPECT_EQ(form->state().selectedMedia, QStringLiteral("AMB"));
    ASSERT_TRUE(shown("applyServerMediaButton"));

    child<QPushButton>("applyServerMediaButton")->click();
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMB"));
    // Applied by "OK", the name counts as checked, also after the redraw the new name causes.
    EXPECT_EQ(validation(), Validation::valid);
    EXPECT_EQ(icon(), QStringLiteral("checkmark.circle.fill"));
    // The name applied by OK also starts a CINF, which fills in 11 s; validation must survive that
    // state update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showCue(cue.id).duration == 11; }, 10000));
    EXPECT_EQ(validation(), Validation::valid);

    picker->setCurrentIndex(0);
    // Index 0 is the placeholder, so it clears the selection and hides OK.
    emit picker->activated(0);
    EXPECT_TRUE(form->state().selectedMedia.isEmpty());
    EXPECT_FALSE(shown("applyServerMediaButton"));

    // A pick in the browser counts as checked as well.
    form->onMediaBrowserSelect(QStringLiteral("STILL"));
    EXPECT_EQ(child<QLineEdit>("mediaNameField")->text(), QStringLiteral("STILL"));
    EXPECT_EQ(validation(), Validation::valid);
}

// Linking a source file names an unnamed cue from the file and copies it once to the device's real
// share. Later choices keep the name, and clearing the link keeps name and duration.
TEST_F(InstartServerMediaTest, SourceFileNamesAnUnnamedClipAndIsCopiedOnceToTheShare)
{
    // The keychain, the login to the share and the duration reader keep their real limits.
    TimerScaleGuard realTime{1.0};
    SmbTestShare smb;
    // Fails here when no test share can be reached.
    ASSERT_TRUE(smb.available());
    // The loopback server becomes CCG1, with its media share on the test Samba server.
    const Device share = smb.mediaDevice(QStringLiteral("CCG1"), QStringLiteral("clips"));
    Device caspar = server;
    caspar.name = share.name;
    caspar.smbSharePath = share.smbSharePath;
    caspar.smbUsername = share.smbUsername;
    caspar.smbMediaSubfolder = share.smbMediaSubfolder;
    // The password is stored under "smb-" plus the device id, in capitals and without braces,
    // which is the account the copy logs in with.
    const QString account = QStringLiteral("smb-") + caspar.id.toString(QUuid::WithoutBraces).toUpper();
    ASSERT_TRUE(KeychainHelper::save(smb.password, QStringLiteral("nl.brevant.lumastage.smb"), account));
    // Deletes the stored password at scope end, also when an ASSERT returns early.
    const auto forget =
        qScopeGuard([&] { KeychainHelper::deleteItem(QStringLiteral("nl.brevant.lumastage.smb"), account); });
    hub().setDevices({caspar, localOutput, offline});
    const QString source = smb.localFile(QStringLiteral("intro.final.mov"), 256 * 1024);

    // Handing a sync manager to the form is what enables copies; the last test shows a form with
    // this manager but no share copying nothing.
    MediaSyncManager sync;
    const Cue cue = videoCue(QString(), caspar.id, 4);
    QList<Cue> cues = model->cues();
    cues.append(cue);
    model->setCues(cues);
    form = std::make_unique<CueDetailView>(CueBinding(model.get(), cue.id), &hub(), droppedFiles(), nullptr,
                                           &sync);
    form->show();
    // Forced to invalid, so the unknown seen after linking shows that linking resets the check.
    form->updateState([](CueDetailView::State &state) { state.mediaValidation = Validation::invalid; });
    EXPECT_TRUE(shown("syncSourceNotLinked"));

    answers.enqueue(std::nullopt);
    child<QPushButton>("chooseSyncSourceButton")->click();
    EXPECT_TRUE(showCue(cue.id).localMediaPath.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    // The source dialog offers video patterns in both cases but no audio.
    EXPECT_EQ(asked.first().first, QStringLiteral("Selecteer bronbestand voor sync"));
    EXPECT_TRUE(asked.first().second.contains(QStringLiteral("*.MXF")));
    EXPECT_FALSE(asked.first().second.contains(QStringLiteral("*.wav")));

    answers.enqueue(source);
    child<QPushButton>("chooseSyncSourceButton")->click();
    Cue linked = showCue(cue.id);
    EXPECT_EQ(linked.localMediaPath, source);
    // An unnamed cue takes the file name without its last extension, in capitals: intro.final.mov
    // becomes INTRO.FINAL.
    EXPECT_EQ(linked.mediaName, QStringLiteral("INTRO.FINAL"));
    EXPECT_EQ(validation(), Validation::unknown);
    EXPECT_TRUE(shown("syncSourceName"));
    EXPECT_EQ(child<ElidedLabel>("syncSourceName")->fullText(), QStringLiteral("intro.final.mov"));
    const QString copied = QStringLiteral("Auto-copied intro.final.mov → CCG1");
    // The copy's one line, or its failure (shown whole, with what else was logged).
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !logsStartingWith(QStringLiteral("Auto-cop")).isEmpty(); }, 90000))
        << capture.text().toStdString();
    // The "Auto-cop" prefix matches both success and failure lines; exactly one line, and that the
    // success, is allowed.
    ASSERT_EQ(logsStartingWith(QStringLiteral("Auto-cop")), QStringList{copied})
        << capture.text().toStdString();
    // Byte-for-byte equality of the copy on the share and the local source.
    EXPECT_EQ(SmbTestShare::checksum(smb.onShare(QStringLiteral("clips/intro.final.mov"))),
              SmbTestShare::checksum(source));
    // Random bytes have no duration: the old one stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().isLoadingDuration; }, 60000));
    EXPECT_EQ(showCue(cue.id).duration, 4);

    // A second choice keeps the name, copies nothing and says nothing more.
    form->cue().update([](Cue &edited) { edited.mediaName = QStringLiteral("AMB"); });
    // Marks AMB as checked, so the next choice can be seen to keep both the name and the check.
    form->setMediaValidation(Validation::valid, QStringLiteral("AMB"));
    answers.enqueue(source);
    child<QPushButton>("chooseSyncSourceButton")->click();
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMB"));
    EXPECT_EQ(validation(), Validation::valid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().isLoadingDuration; }, 60000));
    bool drained = false;
    // One more copy of the same file, with a callback; the log is counted only after that callback
    // has run.
    sync.autoCopy(source, caspar, [&] { drained = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained; }, 60000));
    // Still a single success line: neither the second choice nor this direct copy logged again.
    EXPECT_EQ(logsStartingWith(QStringLiteral("Auto-copied")), QStringList{copied});
    EXPECT_EQ(logsStartingWith(QStringLiteral("Auto-copy failed")), QStringList());

    // Clearing the link keeps the name and the duration.
    child<QPushButton>("clearSyncSourceButton")->click();
    // Only the link is cleared; the cue's name and duration stay.
    EXPECT_TRUE(showCue(cue.id).localMediaPath.isEmpty());
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("AMB"));
    EXPECT_TRUE(shown("syncSourceNotLinked"));
}

// The plain loopback server has no share path, so choosing a source names the cue but never logs a
// copy attempt.
TEST_F(InstartServerMediaTest, NoCopyWithoutAShareOrASyncManager)
{
    const Cue cue = videoCue(QString(), server.id);
    MediaSyncManager sync;
    QList<Cue> cues = model->cues();
    cues.append(cue);
    model->setCues(cues);
    form = std::make_unique<CueDetailView>(CueBinding(model.get(), cue.id), &hub(), droppedFiles(), nullptr,
                                           &sync);
    // Not real media, so its duration read fails; the wait below only lets that read end before
    // the log is checked.
    const QString source = makeFile(QStringLiteral("clip.mov"), "not a clip");
    answers.enqueue(source);
    child<QPushButton>("chooseSyncSourceButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->state().isLoadingDuration; }, 60000));
    // clip.mov gives CLIP: the extension is dropped and the rest put in capitals.
    EXPECT_EQ(showCue(cue.id).mediaName, QStringLiteral("CLIP"));
    EXPECT_TRUE(logsStartingWith(QStringLiteral("Auto-cop")).isEmpty());
}

} // namespace
