/*
 * Tests for ShowDocuments, which moves the show held by a CueListViewModel into and out of files:
 * export and import through a stubbed file panel, quick save over the current project, opening
 * show files and rundown documents, the autosave timer with its background writer, and closing
 * while reads are queued. Each test works on the fixture's model, test clock, scratch folder,
 * panel stub and settings, and a ResultCatcher collects the DocumentResult that a save or import
 * hands to its completion. Some tests rebuild `documents` with a fresh ShowDocuments over the same
 * model, so that no panel answer, autosave hold or queued read carries over from an earlier step.
 * The helpers fill a show with every field, check key order with an outside parser, and watch a
 * folder through inotify to see which files were opened.
 */
#include "DocumentsFixture.h"

#include "documents/ConvertedRundown.h"
#include "model/ShowFile.h"
#include "model/TimerScale.h"
#include "support/TimerScaleGuard.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <sys/inotify.h>
#include <utility>

namespace {

// A show that sets every field a document carries, optional dates included.
void fillShow(CueListViewModel &model, const TestClock &clock)
{
    // The opening cue gets a scheduled start an hour ahead of the test clock, so the exported file
    // carries a cue-level date; the export test checks that this date is written in UTC form.
    Cue opening = makeDocCue(QStringLiteral("Opening"), CueType::instart, 95, QStringLiteral("OPENING"));
    opening.scheduledStartTime = clock.wallNow().addSecs(3600);
    MediaItem lowerThird;
    lowerThird.name = QStringLiteral("Anna");
    lowerThird.mediaName = QStringLiteral("LT_DUBBEL");
    lowerThird.isTemplate = true;
    // Two template fields make the lower third a nested object, so the round trip covers media
    // items inside cues as well as plain cue fields.
    lowerThird.templateData = {{QStringLiteral("text"), QStringLiteral("Anna")},
                               {QStringLiteral("subtitle"), QStringLiteral("CEO")}};
    Cue talk = makeDocCue(QStringLiteral("Welkom"));
    talk.mediaItems = {lowerThird};
    model.setShowName(QStringLiteral("Rehearsal"));
    model.setCues({opening, talk});
    model.setCallsheetVersion(4);
    // The planned start lies half an hour ahead and the actual start a minute back, so both dates
    // are set and both appear in the export; the show end stays unset, and the export test checks
    // that its key is absent.
    model.setPlannedShowStartTime(clock.wallNow().addSecs(1800));
    model.setShowStartTime(clock.wallNow().addSecs(-60));
    LoopItem loop;
    loop.name = QStringLiteral("Logo");
    loop.mediaName = QStringLiteral("LOGO_LOOP");
    // The loop is set playing so the tests can tell the model's playing state apart from what the
    // file stores for it.
    loop.isPlaying = true;
    model.setLoopItems({loop});
    Device server;
    server.name = QStringLiteral("Main");
    // Devices live on the Caspar client rather than on the model itself; the round trip test
    // clears them before importing to prove the file restores them.
    model.casparClient()->setDevices({server});
}

// Every object of the file lists its keys in sorted order, at every level; read by an independent parser
// that keeps the order of the file.
void expectSortedKeys(const QString &file)
{
    // The object_pairs_hook receives each object's keys in the order the file lists them, for
    // nested objects before their parents, so one unsorted object anywhere makes the script print
    // its keys and exit with 1.
    const char *script = R"py(
import json, sys
def check(pairs):
    keys = [k for k, _ in pairs]
    if keys != sorted(keys):
        print("unsorted:", keys)
        sys.exit(1)
    return dict(pairs)
json.load(open(sys.argv[1], encoding="utf-8"), object_pairs_hook=check)
)py";
    QProcess python;
    // With -c the script runs from the argument and the file path after it becomes sys.argv[1];
    // the interpreter is taken from a fixed path.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // An ASSERT in a void helper ends only this helper, not the calling test; the 30 s bound keeps
    // a stuck interpreter from hanging the run.
    ASSERT_TRUE(python.waitForFinished(30000));
    // The printed key list arrives on standard output and a Python traceback on standard error, so
    // both are attached to a failure.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                    << python.readAllStandardError().toStdString();
}

// The names of the files in one folder that anything opened since this began to watch it.
class OpenedFiles {
public:
    // IN_NONBLOCK makes read return at once when no events are queued, so names() drains what is
    // there instead of waiting for the next open.
    explicit OpenedFiles(const QString &folder) : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_watch, 0);
        // An IN_OPEN watch on a folder reports each open of a file inside it, with that file's
        // name in the event.
        EXPECT_GE(::inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    }
    ~OpenedFiles() { ::close(m_watch); }
    OpenedFiles(const OpenedFiles &) = delete;
    OpenedFiles &operator=(const OpenedFiles &) = delete;

    // The kernel notes an open as it happens: what has been opened by now is all here.
    QStringList names()
    {
        // The buffer is aligned for inotify_event so that casting an offset into it at the start
        // of a record gives a properly aligned header.
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t length = 0;
        // Reads repeat until the nonblocking descriptor has nothing left, at which point read
        // returns -1 and the loop ends.
        while ((length = ::read(m_watch, buffer, sizeof buffer)) > 0) {
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                // Events with no name concern the watched folder itself; only files inside it are
                // recorded.
                if (event->len > 0)
                    m_names.append(QString::fromLocal8Bit(event->name));
                // Each record is a fixed header followed by len bytes of padded name, so the next
                // record starts right after those bytes.
                offset += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        // Names accumulate over calls, and a file opened twice appears twice.
        return m_names;
    }

private:
    int m_watch = -1;
    QStringList m_names;
};

class ShowDocumentsTest : public DocumentsFixture {
protected:
    // A show file of its own name with one cue, written at name in the scratch folder.
    QString writeShowFile(const QString &name, const QString &showName)
    {
        ShowFile show;
        show.showName = showName;
        // Both stamps come from the test clock, so a written file does not depend on the real
        // time.
        show.createdAt = show.modifiedAt = clock.wallNow();
        show.cues = {makeDocCue(QStringLiteral("From the file"))};
        const QString file = path(name);
        writeFile(file, show.toJson());
        return file;
    }
};

TEST_F(ShowDocumentsTest, ExportThenImportGivesTheSameShow)
{
    fillShow(*model, clock);
    const QString file = path(QStringLiteral("Rehearsal.brevantor"));
    // The panel stub answers its next save or open request with this path at once.
    panel.answer = file;
    ResultCatcher exported;
    // The result is checked right after the call, so with an immediate panel answer the export has
    // finished and told its completion before it returns.
    documents->exportShowFile(exported.completion());

    ASSERT_TRUE(exported.result && exported.result->succeeded()) << exported.result->errorText.toStdString();
    // The panel is offered the show name plus the show file extension as the proposed file name.
    EXPECT_EQ(panel.proposedNames, QStringList{QStringLiteral("Rehearsal.brevantor")});
    EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(file));
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(recentPaths(), QStringList{file});
    // The model's own loop item keeps playing; the file says it does not.
    EXPECT_TRUE(model->loopItems().first().isPlaying);

    // Everything to compare is copied out before newShow clears the model.
    const QList<Cue> cues = model->cues();
    const QList<Device> devices = model->casparClient()->devices();
    const std::optional<QDateTime> planned = model->plannedShowStartTime();
    const std::optional<QDateTime> started = model->showStartTime();
    documents->newShow();
    model->casparClient()->setDevices({});
    ASSERT_TRUE(model->cues().isEmpty());

    panel.answer = file;
    ResultCatcher imported;
    documents->importShowFile(imported.completion());
    // Unlike the export, the import reads the file off the GUI thread, so the result arrives only
    // after the event loop turns.
    imported.wait();
    ASSERT_TRUE(imported.result && imported.result->succeeded()) << imported.result->errorText.toStdString();
    // Exactly one open panel was shown for the import.
    EXPECT_EQ(panel.openPanels, 1);
    EXPECT_EQ(model->showName(), "Rehearsal");
    ASSERT_EQ(model->cues().size(), cues.size());
    for (qsizetype i = 0; i < cues.size(); ++i)
        EXPECT_EQ(model->cues().at(i).toJson(), cues.at(i).toJson());
    EXPECT_EQ(model->casparClient()->devices(), devices);
    EXPECT_EQ(model->plannedShowStartTime(), planned);
    EXPECT_EQ(model->showStartTime(), started);
    EXPECT_EQ(model->callsheetVersion(), 4);
    ASSERT_EQ(model->loopItems().size(), 1);
    EXPECT_EQ(model->loopItems().first().name, "Logo");
    // The file stored the loop as stopped, so the imported loop is not playing even though it was
    // playing when exported.
    EXPECT_FALSE(model->loopItems().first().isPlaying);
    EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(file));
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(ShowDocumentsTest, TheExportedFileIsSortedWithUtcDatesAndNoUnsetKeys)
{
    fillShow(*model, clock);
    const QString file = path(QStringLiteral("show.brevantor"));
    panel.answer = file;
    // Called without a completion; the file is read back right after, which relies on the write
    // having finished when the call returns.
    documents->exportShowFile();
    const QByteArray text = readFile(file);
    const QJsonObject show = jsonObjectOf(text);

    expectSortedKeys(file);
    // The document records its format version, which is 1 here.
    EXPECT_EQ(show.value("version").toInt(), 1);
    // Only the set optionals: no legacy servers, no show end, no armed show start.
    for (const char *absent : {"serverASettings", "serverBSettings", "showEndTime", "scheduledStartTime"})
        EXPECT_FALSE(show.contains(QLatin1String(absent))) << absent;
    // A full date and time to the second followed by Z: no fraction and no numeric offset.
    const QRegularExpression isoUtc(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
    // Created and modified stamps are both the test clock's wall time at export, written in UTC.
    const QString now = clock.wallNow().toUTC().toString(Qt::ISODate);
    EXPECT_EQ(show.value("createdAt").toString(), now);
    EXPECT_EQ(show.value("modifiedAt").toString(), now);
    for (const char *key : {"showStartTime", "plannedShowStartTime"})
        EXPECT_TRUE(isoUtc.match(show.value(QLatin1String(key)).toString()).hasMatch()) << key;
    const QJsonObject firstCue = show.value("cues").toArray().at(0).toObject();
    EXPECT_TRUE(isoUtc.match(firstCue.value("scheduledStartTime").toString()).hasMatch());
    // The opening cue has no group, and unset cue fields are left out rather than written empty.
    EXPECT_FALSE(firstCue.contains("groupID"));
    // The default of true means a missing key also fails: the key must be present and false.
    EXPECT_FALSE(show.value("loopItems").toArray().at(0).toObject().value("isPlaying").toBool(true));
}

TEST_F(ShowDocumentsTest, TheFileHoldsTheShowAsItIsWhenTheFileIsChosen)
{
    model->setShowName(QStringLiteral("Before"));
    // With answerLater the panel keeps its callback in panel.pending instead of answering, leaving
    // the export waiting on the operator.
    panel.answerLater = true;
    ResultCatcher exported;
    documents->exportShowFile(exported.completion());
    EXPECT_EQ(panel.proposedNames, QStringList{"Before.brevantor"});
    // Nothing is reported while the panel is still open.
    EXPECT_FALSE(exported.result);

    model->setShowName(QStringLiteral("Edited while the panel was open"));
    model->addCue();
    const QString file = path(QStringLiteral("late.brevantor"));
    // Answering now writes the show as it stands after the edits above, not as it stood when the
    // export was asked for.
    panel.pending(file);

    ASSERT_TRUE(exported.result && exported.result->succeeded());
    const QJsonObject show = jsonObjectOf(readFile(file));
    EXPECT_EQ(show.value("showName").toString(), "Edited while the panel was open");
    // The fixture's model starts without cues, so the one added cue is all the file holds.
    EXPECT_EQ(show.value("cues").toArray().size(), 1);
    EXPECT_FALSE(model->hasUnsavedChanges());
    // The recent-projects entry takes the show name at the moment of writing.
    EXPECT_EQ(loadRecentProjects(settings.settings()).first().name, "Edited while the panel was open");
}

TEST_F(ShowDocumentsTest, ACancelledPanelChangesNothing)
{
    model->setShowName(QStringLiteral("A/B"));
    // An empty answer stands for the operator cancelling the panel.
    panel.answer.reset();
    ResultCatcher exported;
    documents->exportShowFile(exported.completion());
    ASSERT_TRUE(exported.result);
    EXPECT_EQ(exported.result->outcome, DocumentResult::Outcome::cancelled);
    // A slash in the show name cannot lead the proposal into another folder.
    EXPECT_EQ(panel.proposedNames, QStringList{"A-B.brevantor"});
    // Cancelling keeps the unsaved mark, sets no project and adds no recent entry.
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->currentProjectPath());
    EXPECT_TRUE(recentPaths().isEmpty());

    ResultCatcher imported;
    // The panel answer is still empty, so the import is cancelled too and the show name stays as
    // it was.
    documents->importShowFile(imported.completion());
    imported.wait();
    ASSERT_TRUE(imported.result);
    EXPECT_EQ(imported.result->outcome, DocumentResult::Outcome::cancelled);
    EXPECT_EQ(model->showName(), "A/B");
}

TEST_F(ShowDocumentsTest, QuickSaveAsksForAFileOnlyWithoutAProject)
{
    model->setShowName(QStringLiteral("First"));
    const QString file = path(QStringLiteral("project.brevantor"));
    panel.answer = file;
    // No project is set yet, so the quick save asks the panel for a file and the answer becomes
    // the project.
    documents->quickSave();
    EXPECT_EQ(panel.proposedNames.size(), 1);
    EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(file));

    // Another file reaches the top of the recent list; a quick save does not bring the project back up.
    const QString other = path(QStringLiteral("other.brevantor"));
    // The other path is given real content so that it names an existing file in the recent list.
    writeFile(other, "x");
    addRecentProject(settings.settings(), QStringLiteral("Other"), other);
    model->setShowName(QStringLiteral("Second"));
    ResultCatcher saved;
    // The project is now set, so this save writes it directly; the count of proposed names staying
    // at one shows the panel was not asked again.
    documents->quickSave(saved.completion());

    ASSERT_TRUE(saved.result && saved.result->succeeded());
    EXPECT_EQ(panel.proposedNames.size(), 1);
    EXPECT_EQ(jsonObjectOf(readFile(file)).value("showName").toString(), "Second");
    EXPECT_FALSE(model->hasUnsavedChanges());
    // The quick save leaves the order alone: the other file stays above the project.
    EXPECT_EQ(recentPaths(), (QStringList{other, file}));
}

TEST_F(ShowDocumentsTest, AFailedWriteIsReportedAndLeavesTheShowUnsaved)
{
    const QString folder = path(QStringLiteral("locked"));
    const QString file = folder + QStringLiteral("/show.brevantor");
    // The old content is the reference for proving a failed write leaves the existing file
    // untouched.
    writeFile(file, "the old show");
    model->setShowName(QStringLiteral("Unsaved"));
    ASSERT_TRUE(model->hasUnsavedChanges());

    {
        // The folder is read-only only inside this scope and writable again once the guard goes
        // away.
        ReadOnlyFolder locked(folder);
        panel.answer = file;
        ResultCatcher exported;
        documents->exportShowFile(exported.completion());
        ASSERT_TRUE(exported.result);
        EXPECT_EQ(exported.result->outcome, DocumentResult::Outcome::failed);
        EXPECT_FALSE(exported.result->errorText.isEmpty());
    }
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->currentProjectPath());
    EXPECT_TRUE(recentPaths().isEmpty());
    EXPECT_EQ(readFile(file), "the old show");
    // Hidden entries are listed as well, so no temporary or dot file may remain next to the show
    // beside the original.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"show.brevantor"});

    // The same for a quick save over a project in that folder.
    model->setCurrentProjectPath(QUrl::fromLocalFile(file));
    {
        ReadOnlyFolder locked(folder);
        ResultCatcher saved;
        documents->quickSave(saved.completion());
        ASSERT_TRUE(saved.result);
        EXPECT_EQ(saved.result->outcome, DocumentResult::Outcome::failed);
        // The failure result names the file that could not be written.
        EXPECT_EQ(saved.result->path, file);
    }
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_EQ(readFile(file), "the old show");
    // The failure is also logged through the fixture's captured output, with the path attached.
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Show file: could not write ") + file));
}

// A show the program saved opens again, however long it is: the save indents, so a show imported just within
// a bound on files comes out above it. Each way of taking a file in reads it under the same bound.
TEST_F(ShowDocumentsTest, AShowSavedAboveSixtyFourMegabytesOpensAgain)
{
    // 70 cues of 1,000,000 notes characters each give 70,000,000 characters, which on their own
    // exceed 64 MiB (67,108,864 bytes), so the saved file ends up above that size.
    constexpr int cueCount = 70;
    constexpr qsizetype notesChars = 1'000'000;
    QList<Cue> cues;
    for (int i = 0; i < cueCount; ++i) {
        Cue cue = makeDocCue(QStringLiteral("Cue %1").arg(i));
        cue.notes = QString(notesChars, QLatin1Char('n'));
        cues.append(cue);
    }
    model->setShowName(QStringLiteral("Long show"));
    model->setCues(cues);
    // The copy is dropped to free its memory; the model holds the cues from here on.
    cues.clear();
    const QString file = path(QStringLiteral("long.brevantor"));
    panel.answer = file;
    ResultCatcher saved;
    documents->exportShowFile(saved.completion());
    ASSERT_TRUE(saved.result && saved.result->succeeded()) << saved.result->errorText.toStdString();
    ASSERT_GT(QFileInfo(file).size(), 64LL * 1024 * 1024);

    using Opening = std::function<QString()>;
    // The three ways take the same file: a direct synchronous open, an open that reports through a
    // callback, and an import whose panel answer is still the file set above.
    const QList<std::pair<const char *, Opening>> ways{
        {"open",
         [&] {
             QString errorText;
             return documents->openShow(file, &errorText) ? QString() : errorText;
         }},
        {"open from the start screen",
         [&] {
             std::optional<QString> told;
             documents->openShowInBackground(
                 file, [&](bool opened, const QString &errorText) { told = opened ? QString() : errorText; });
             // A five-minute bound, since reading a file of this size can take a while.
             EXPECT_TRUE(QTest::qWaitFor([&] { return told.has_value(); }, 300000));
             return told.value_or(QStringLiteral("(nothing told)"));
         }},
        {"import",
         [&] {
             ResultCatcher imported;
             documents->importShowFile(imported.completion());
             EXPECT_TRUE(QTest::qWaitFor([&] { return imported.result.has_value(); }, 300000));
             return imported.result ? imported.result->errorText : QStringLiteral("(nothing told)");
         }},
    };
    // newShow before each way clears the model, so the name and cues checked afterwards can only
    // come from the file.
    for (const auto &[what, opening] : ways) {
        SCOPED_TRACE(what);
        documents->newShow();
        EXPECT_EQ(opening(), QString());
        EXPECT_EQ(model->showName(), QStringLiteral("Long show"));
        ASSERT_EQ(model->cues().size(), cueCount);
        // The last cue's notes at full length show the whole file was read, not a truncated part
        // of it.
        EXPECT_EQ(model->cues().last().notes.size(), notesChars);
    }
}

// A show whose file would pass the bound on show files is not written anywhere, as the program could not open
// it again: the save says why, and the file already there, the unsaved mark, the project and the recent
// projects stay as they were. Just within the bound it saves, and opens again.
TEST_F(ShowDocumentsTest, AShowTooLargeForItsFileIsNotSavedAndSaysWhy)
{
    // The bound on show files becomes 1 MiB, 1,048,576 bytes, for this test.
    documents->setMaxFileBytes(1024 * 1024);
    const QString refusal = QStringLiteral("The show would make a file larger than 1 MB, which Lumastage "
                                           "could not open again; nothing was written.");
    const QString project = path(QStringLiteral("saves/project.brevantor"));
    writeFile(project, "the saved show");
    // An existing autosave file, so a refused autosave can be seen to leave it alone.
    writeFile(documents->autosavePath(), "older autosave");
    // Releasing the hold lets the explicit autosave further down write.
    documents->releaseAutosaveHold();
    const auto showWithNotes = [&](qsizetype chars) {
        Cue cue = makeDocCue(QStringLiteral("Grown"));
        cue.notes = QString(chars, QLatin1Char('n'));
        model->setCues({cue});
    };

    // 1,048,576 notes characters alone already put the encoded show above the 1 MiB bound.
    showWithNotes(1024 * 1024);
    model->setCurrentProjectPath(QUrl::fromLocalFile(project));
    ASSERT_TRUE(model->hasUnsavedChanges());
    // Each save names the file it would write and the bytes that file must still hold after the
    // refusal.
    struct Save {
        const char *what;
        std::function<std::optional<DocumentResult>()> run;
        QString file;
        QByteArray before;
    };
    const QString exported = path(QStringLiteral("saves/new.brevantor"));
    const QList<Save> saves{
        {"quick save",
         [&] {
             ResultCatcher saved;
             documents->quickSave(saved.completion());
             return saved.result;
         },
         project, "the saved show"},
        {"export",
         [&] {
             panel.answer = exported;
             ResultCatcher saved;
             documents->exportShowFile(saved.completion());
             return saved.result;
         },
         exported, QByteArray()},
    };
    for (const Save &save : saves) {
        SCOPED_TRACE(save.what);
        const std::optional<DocumentResult> result = save.run();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->outcome, DocumentResult::Outcome::failed);
        EXPECT_EQ(result->errorText, refusal);
        EXPECT_EQ(readFile(save.file), save.before);
        EXPECT_TRUE(model->hasUnsavedChanges());
        // A refused save leaves the project path as it was for both ways.
        EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(project));
        EXPECT_TRUE(recentPaths().isEmpty());
    }
    // Only the project file remains in the folder: no partial export and no temporary file.
    EXPECT_EQ(QDir(path(QStringLiteral("saves"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("project.brevantor")});

    // The spy records autosaveFailed emissions and their argument, which carries the refusal text.
    QSignalSpy autosaveFailures(documents.get(), &ShowDocuments::autosaveFailed);
    documents->autosave();
    // Blocks until the background write has ended, so the failure signal has been sent by the next
    // line.
    documents->waitForAutosave();
    ASSERT_EQ(autosaveFailures.count(), 1);
    EXPECT_EQ(autosaveFailures.first().first().toString(), refusal);
    EXPECT_EQ(readFile(documents->autosavePath()), "older autosave");

    // 1,000,000 notes characters stay below 1,048,576 bytes with room for the rest of the
    // document, so the same show now saves.
    showWithNotes(1000 * 1000);
    ResultCatcher saved;
    documents->quickSave(saved.completion());
    ASSERT_TRUE(saved.result && saved.result->succeeded()) << saved.result->errorText.toStdString();
    documents->newShow();
    QString errorText;
    // The reopen reads under the same 1 MiB bound, proving a show saved just within it opens
    // again.
    EXPECT_TRUE(documents->openShow(project, &errorText)) << errorText.toStdString();
    ASSERT_EQ(model->cues().size(), 1);
    EXPECT_EQ(model->cues().first().notes.size(), 1000 * 1000);
}

TEST_F(ShowDocumentsTest, ImportingSomethingElseThanAShowFileChangesNothing)
{
    model->setShowName(QStringLiteral("Kept"));
    model->addCue();
    const QString rundown = path(QStringLiteral("rundown.json"));
    // A rundown document, which openShow accepts in a later test, is not a show file, so an import
    // refuses it.
    writeFile(rundown, R"({"showName": "Rundown", "rows": [{"title": "A"}]})");
    const QString broken = path(QStringLiteral("broken.brevantor"));
    // A show file cut off inside its cue array, so it does not parse.
    writeFile(broken, R"({"showName": "Broken", "cues": [)");

    for (const QString &file : {rundown, broken, path(QStringLiteral("missing.brevantor"))}) {
        panel.answer = file;
        ResultCatcher imported;
        documents->importShowFile(imported.completion());
        imported.wait();
        ASSERT_TRUE(imported.result);
        // Each of the three files, the rundown, the broken file and a missing path, ends the
        // import as failed.
        EXPECT_EQ(imported.result->outcome, DocumentResult::Outcome::failed) << file.toStdString();
    }
    EXPECT_EQ(model->showName(), "Kept");
    EXPECT_EQ(model->cues().size(), 1);
    EXPECT_TRUE(recentPaths().isEmpty());
}

// The panel does not block and the file is read while the window goes on, so an edit can land before the
// imported show arrives: it replaces the edited show only once the operator has agreed to lose the edit. An
// edit from before the import was asked for is replaced without a question, as it always was.
TEST_F(ShowDocumentsTest, AnEditAfterTheImportIsAskedForIsAskedAboutBeforeTheImportReplacesIt)
{
    const QString file = writeShowFile(QStringLiteral("incoming.brevantor"), QStringLiteral("Imported"));
    const QString autosave = documents->autosavePath();
    const QUrl project = QUrl::fromLocalFile(path(QStringLiteral("current.brevantor")));
    using Edit = std::function<void(CueListViewModel &)>;
    // The three edit slots run at different moments: before the import is asked for, while the
    // panel is still open, and after the panel answered but before the read's outcome arrives.
    const Edit none = [](CueListViewModel &) {};
    const Edit rename = [](CueListViewModel &show) { show.setShowName(QStringLiteral("Renamed")); };
    const Edit addCue = [](CueListViewModel &show) { show.addCue(); };
    struct Case {
        const char *what;
        Edit before;
        Edit whilePanelOpen;
        Edit during;
        // The operator's answer; none when nobody can be asked.
        std::optional<bool> replace;
        bool asked;
        bool replaced;
    };
    // Reading a case: "a new cue, replaced" adds a cue during the read, so the operator is asked,
    // answers true and the import replaces the show; "a rename, nobody to ask" has no answer
    // available, so nobody is asked and the edited show stays.
    const QList<Case> cases{
        {"no edit", none, none, none, false, false, true},
        {"an edit before the import only", rename, none, none, false, false, true},
        {"a rename, kept", none, none, rename, false, true, false},
        {"a rename of an unsaved show, kept", addCue, none, rename, false, true, false},
        {"a new cue, replaced", none, none, addCue, true, true, true},
        {"a rename, nobody to ask", none, none, rename, std::nullopt, false, false},
        {"a rename while the panel is open, kept", none, rename, none, false, true, false},
        {"a new cue while the panel is open, replaced", addCue, addCue, none, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The panel stub's answer to the replace-edited question, and a counter of how often that
        // question was put.
        panel.replaceEdited = c.replace;
        panel.editQuestions = 0;
        // A fresh ShowDocuments per case so no panel request or queued read carries over; the
        // model itself is reused.
        documents =
            std::make_unique<ShowDocuments>(model.get(), settings.settings(), panel.hooks(), autosave);
        documents->newShow();
        // Each case starts from a saved show of one cue with a project set and no unsaved changes.
        model->addCue();
        model->setCurrentProjectPath(project);
        model->setHasUnsavedChanges(false);
        c.before(*model);
        const QStringList recentBefore = recentPaths();

        panel.answerLater = true;
        ResultCatcher imported;
        documents->importShowFile(imported.completion());
        c.whilePanelOpen(*model);
        ASSERT_TRUE(panel.pending);
        // exchange takes the stored callback and clears pending before calling it with the file,
        // so no later case finds a stale callback.
        std::exchange(panel.pending, nullptr)(file);
        // The outcome of the read comes from the event loop: whatever happens before it turns is during the
        // read.
        c.during(*model);
        // The show as it stands after every edit; a kept show must still match it when the
        // import's outcome has arrived.
        const QString nameDuring = model->showName();
        const qsizetype cuesDuring = model->cues().size();
        imported.wait();
        ASSERT_TRUE(imported.result);

        EXPECT_EQ(panel.editQuestions, c.asked ? 1 : 0);
        if (c.replaced) {
            EXPECT_EQ(imported.result->outcome, DocumentResult::Outcome::done);
            EXPECT_EQ(model->showName(), "Imported");
            ASSERT_EQ(model->cues().size(), 1);
            EXPECT_EQ(model->cues().first().title, "From the file");
            EXPECT_FALSE(model->hasUnsavedChanges());
            EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(file));
            // value(0) gives an empty string on an empty list, so a missing recent entry fails the
            // comparison instead of crashing.
            EXPECT_EQ(recentPaths().value(0), file);
        } else {
            EXPECT_EQ(imported.result->outcome, DocumentResult::Outcome::cancelled);
            EXPECT_EQ(model->showName(), nameDuring);
            EXPECT_EQ(model->cues().size(), cuesDuring);
            // The import gives way to the edit, so the show is still marked unsaved and keeps its
            // project.
            EXPECT_TRUE(model->hasUnsavedChanges()) << "the edit is still to be saved";
            EXPECT_EQ(model->currentProjectPath(), project);
            EXPECT_EQ(recentPaths(), recentBefore);
        }
    }
}

// Closing the documents (with the window, or at the program's end) during a read: reads still queued are
// dropped unread and only the one under way is waited for, and every open and import is told why it ended.
TEST_F(ShowDocumentsTest, ClosingDuringAReadDropsTheQueuedReadsAndTellsEveryCallerWhy)
{
    // The reason each open and import is given when the documents close before the read finishes.
    const QString closedText = QStringLiteral("The show was closed before the file could be opened.");
    const QString autosave = documents->autosavePath();
    QStringList files;
    // Six files are read, alternating between an import through the panel and a background open.
    for (int i = 0; i < 6; ++i)
        files.append(writeShowFile(QStringLiteral("queued/show%1.brevantor").arg(i), QStringLiteral("Read")));
    for (const bool readerBusy : {false, true}) {
        SCOPED_TRACE(readerBusy ? "reads queued behind other work" : "a read under way");
        documents =
            std::make_unique<ShowDocuments>(model.get(), settings.settings(), panel.hooks(), autosave);
        model->setShowName(QStringLiteral("Before"));
        OpenedFiles opened(path(QStringLiteral("queued")));
        // The reader runs this first and holds on until the documents have told a caller, so every read is
        // still queued when they close. Bounded only so that documents which wait for every queued read end
        // the test instead of hanging it.
        const auto gate = std::make_shared<QSemaphore>();
        if (readerBusy) {
            const auto started = std::make_shared<QSemaphore>();
            // The task runs on the reader, and started is released from it, so acquiring it here
            // means the reader is busy before any read is queued behind it.
            documents->reader().start([gate, started] {
                started->release();
                // The gate stays unreleased until a caller is told, so the busy task holds the
                // reader until then or ten seconds pass.
                gate->tryAcquire(1, 10000);
            });
            started->acquire();
        }

        QStringList told;
        const auto tell = [&](bool failed, const QString &reason) {
            told.append(failed ? reason : QStringLiteral("(opened)"));
            // Each report releases the gate, so the first report lets the blocked task finish.
            gate->release();
        };
        for (qsizetype i = 0; i < files.size(); ++i) {
            // Even positions go through the panel as imports; odd positions open in the background
            // with a callback.
            if (i % 2 == 0) {
                panel.answer = files.at(i);
                documents->importShowFile([&](const DocumentResult &result) {
                    tell(result.outcome == DocumentResult::Outcome::failed, result.errorText);
                });
            } else {
                documents->openShowInBackground(files.at(i), [&](bool wasOpened, const QString &errorText) {
                    tell(!wasOpened, errorText);
                });
            }
        }
        // No caller has been told anything before the documents close.
        ASSERT_TRUE(told.isEmpty());
        // Destroying the documents must tell all six callers the closed reason.
        documents.reset();
        EXPECT_EQ(told, QStringList(files.size(), closedText));
        if (readerBusy) {
            // With the reader busy, no read had started when the documents closed, so not one
            // queued file may have been opened.
            EXPECT_EQ(opened.names(), QStringList()) << "the queued reads were read as the documents closed";
        }

        // What the reader handed back before it was gone goes nowhere.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(told.size(), files.size()) << "each caller is told once";
        EXPECT_EQ(model->showName(), "Before");
    }
}

TEST_F(ShowDocumentsTest, OpenReadsShowFilesAndRundownDocuments)
{
    Device server;
    server.name = QStringLiteral("Kept device");
    // A device set before opening; the rundown does not carry devices, and the check below shows
    // the open keeps them.
    model->casparClient()->setDevices({server});
    LoopItem loop;
    loop.name = QStringLiteral("Logo");
    model->setLoopItems({loop});

    const QString rundown = path(QStringLiteral("draaiboek.json"));
    // The rundown gives the show name, date, start time and rows; a duration is given in minutes
    // in one row and in seconds in the other.
    writeFile(rundown, R"({"showName": "Gala", "showDate": "2026-06-02", "startTime": "20:00",
        "rows": [{"type": "Instart", "title": "Opening", "durationMin": "1"},
                 {"title": "", "speaker": "Anna", "subtitle": "CEO", "durationSec": 30}]})");
    EXPECT_TRUE(documents->openShow(rundown));
    EXPECT_EQ(model->showName(), "Gala");
    ASSERT_EQ(model->cues().size(), 2);
    // The second row has no title, so the cue takes the speaker as its title.
    EXPECT_EQ(model->cues().at(1).title, "Anna");
    EXPECT_EQ(model->casparClient()->devices(), QList<Device>{server});
    // Loop items are cleared by opening the rundown, unlike the devices.
    EXPECT_TRUE(model->loopItems().isEmpty());
    // The planned start joins the rundown's date and start time in local time.
    EXPECT_EQ(model->plannedShowStartTime(), QDateTime(QDate(2026, 6, 2), QTime(20, 0), Qt::LocalTime));
    EXPECT_FALSE(model->hasUnsavedChanges());
    // The rundown is a source, not the project: a save must not turn it into a show file.
    EXPECT_FALSE(model->currentProjectPath());
    // The rundown enters the recent list even though it does not become the project.
    EXPECT_EQ(recentPaths(), QStringList{rundown});

    const QString showFile = path(QStringLiteral("gala.brevantor"));
    panel.answer = showFile;
    // Exporting the opened rundown makes the new show file the project, which the reopen below
    // then confirms.
    documents->exportShowFile();
    documents->newShow();
    EXPECT_TRUE(documents->openShow(showFile));
    EXPECT_EQ(model->showName(), "Gala");
    EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(showFile));
    // Recent files are listed newest first.
    EXPECT_EQ(recentPaths(), (QStringList{showFile, rundown}));

    const QString text = path(QStringLiteral("notes.txt"));
    writeFile(text, "Just some notes\n");
    model->setShowName(QStringLiteral("Still open"));
    // A plain text file, a missing path and a folder each make openShow return false.
    for (const QString &file : {text, path(QStringLiteral("missing.brevantor")), scratch.path()})
        EXPECT_FALSE(documents->openShow(file)) << file.toStdString();
    EXPECT_EQ(model->showName(), "Still open");
    // A failed open leaves the current project and the recent list unchanged as well as the show.
    EXPECT_EQ(model->currentProjectPath(), QUrl::fromLocalFile(showFile));
    EXPECT_EQ(recentPaths(), (QStringList{showFile, rundown}));
}

TEST_F(ShowDocumentsTest, OpeningArmsOnlyAShowStartThatLiesAhead)
{
    struct Case {
        const char *what;
        qint64 offsetSeconds;
        bool armed;
    };
    // A scheduled start ten minutes past leaves the schedule unarmed; one ten minutes ahead arms
    // it.
    for (const Case &c : {Case{"past", -600, false}, Case{"ahead", 600, true}}) {
        SCOPED_TRACE(c.what);
        ShowFile show;
        show.showName = QStringLiteral("Scheduled");
        show.createdAt = show.modifiedAt = clock.wallNow();
        show.cues = {makeDocCue(QStringLiteral("A"))};
        show.scheduledStartTime = clock.wallNow().addSecs(c.offsetSeconds);
        // The same file is overwritten for each case, so each open reads only that case's
        // scheduled start.
        const QString file = path(QStringLiteral("scheduled.brevantor"));
        writeFile(file, show.toJson());
        ASSERT_TRUE(documents->openShow(file));
        EXPECT_EQ(model->isScheduleActive(), c.armed);
    }
}

TEST_F(ShowDocumentsTest, TheAutosaveWaitsForTheHoldThenWritesEveryTick)
{
    const QString autosave = documents->autosavePath();
    const QByteArray previousRun = "the previous run's show";
    writeFile(autosave, previousRun);
    {
        // A fresh timer at a scaled interval: 30 s become 30 ms.
        TimerScaleGuard scale(0.001);
        // This ShowDocuments is built while the scale is in force, so its autosave timer runs at
        // the scaled interval.
        ShowDocuments fast(model.get(), settings.settings(), panel.hooks(), autosave);
        model->setShowName(QStringLiteral("Autosaved"));
        // The unsaved mark is cleared on purpose: the autosave below still writes, so it does not
        // depend on that mark.
        model->setHasUnsavedChanges(false);
        // 150 ms span about five ticks at 30 ms, yet the held autosave leaves the previous run's
        // file untouched.
        QTest::qWait(150);
        EXPECT_EQ(readFile(autosave), previousRun);

        fast.releaseAutosaveHold();
        ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(autosave) != previousRun; }, 5000));
    }
    // The scoped ShowDocuments is gone by now, so the file holds what its autosave wrote.
    const std::optional<ShowFile> show = ShowFile::fromJson(readFile(autosave));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->showName, "Autosaved");
    // Written in field order, unlike an export.
    const QByteArray text = readFile(autosave);
    EXPECT_LT(text.indexOf("\"version\""), text.indexOf("\"showName\""));
    EXPECT_LT(text.indexOf("\"showName\""), text.indexOf("\"createdAt\""));
    // An autosave leaves the unsaved mark and the project path as they were.
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->currentProjectPath());
    // With an autosave file present, the documents now report its date.
    EXPECT_TRUE(documents->autosaveDate());
}

TEST_F(ShowDocumentsTest, AnAutosaveThatCannotWriteSaysSoAndKeepsTheOldFile)
{
    const QString folder = path(QStringLiteral("locked"));
    ShowDocuments locked(model.get(), settings.settings(), panel.hooks(),
                         folder + QStringLiteral("/autosave.brevantor"));
    // The old autosave is written while the folder is still writable and then locked below.
    writeFile(locked.autosavePath(), "older autosave");
    locked.releaseAutosaveHold();
    QSignalSpy failures(&locked, &ShowDocuments::autosaveFailed);
    {
        ReadOnlyFolder readOnly(folder);
        // waitForAutosave blocks until the background write has ended, so the failure has been
        // reported when the scope closes.
        locked.autosave();
        locked.waitForAutosave();
    }
    // The refused write is reported exactly once.
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(readFile(locked.autosavePath()), "older autosave");
}

// A show large enough that encoding it takes a while: every cue with a script, notes and a lower third.
QList<Cue> largeShow(int count)
{
    QList<Cue> cues;
    cues.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Every third cue, starting with the first, is an instart and the rest are talks, each 60
        // s long with its own clip name.
        Cue cue = makeDocCue(QStringLiteral("Blok %1").arg(i), i % 3 ? CueType::talk : CueType::instart, 60,
                             QStringLiteral("CLIP_%1").arg(i));
        cue.prompterScript = QStringLiteral("Goedenavond en welkom bij blok %1 van de avond.").arg(i);
        // Camera numbers cycle through 1 to 4.
        cue.notes = QStringLiteral("Camera %1").arg(i % 4 + 1);
        cue.mediaItems = {
            makeLowerThirdItem(QStringLiteral("Spreker %1").arg(i), QStringLiteral("Functie"), {})};
        cues.append(cue);
    }
    return cues;
}

TEST_F(ShowDocumentsTest, TheAutosaveWritesOffTheGuiThreadTheShowAsItWasWhenItStarted)
{
    const int cueCount = 5000;
    model->setShowName(QStringLiteral("Big show"));
    model->setCues(largeShow(cueCount));
    documents->releaseAutosaveHold();
    QSignalSpy saved(documents.get(), &ShowDocuments::autosaved);
    documents->autosave();
    // autosave returns before the write is done: the saved signal has not been emitted yet.
    EXPECT_TRUE(saved.isEmpty()) << "the autosave returned only once the file was written";

    // The operator goes on editing during the write.
    model->setShowName(QStringLiteral("Edited during the write"));
    // These edits come after the autosave started, so the file must still hold the 5000-cue show
    // named before them.
    model->setCues({});

    // The GUI thread sleeps without turning its event loop: only another thread can write the file now. Every
    // look at the file finds either no file or a whole show, never part of one.
    const QString autosave = documents->autosavePath();
    std::optional<ShowFile> written;
    QElapsedTimer waited;
    waited.start();
    while (!written && waited.elapsed() < 30000) {
        // msleep does not turn the event loop, so any progress on the file comes from another
        // thread.
        QThread::msleep(2);
        if (!QFile::exists(autosave))
            continue;
        written = ShowFile::fromJson(readFile(autosave));
        // Every time the file exists it must parse as a whole show; a partial file fails here at
        // once.
        ASSERT_TRUE(written) << "a half-written autosave file";
    }
    ASSERT_TRUE(written) << "nothing wrote the autosave while the GUI thread slept";
    EXPECT_EQ(written->showName, "Big show");
    EXPECT_EQ(written->cues.size(), cueCount);
    // The autosaved signal goes through the GUI thread's event loop, so it cannot have arrived
    // while that thread slept.
    EXPECT_TRUE(saved.isEmpty()) << "reported on the GUI thread's event loop only";
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 30000));
    EXPECT_EQ(model->showName(), "Edited during the write");
    EXPECT_TRUE(model->cues().isEmpty());
    // Only the autosave file is left in its folder, counting hidden files too.
    EXPECT_EQ(QDir(QFileInfo(autosave).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(autosave).fileName()})
        << "no temporary file left behind";
}

TEST_F(ShowDocumentsTest, TicksDuringAWriteWriteTheNewestShowOnceAfterIt)
{
    model->setShowName(QStringLiteral("First"));
    model->setCues(largeShow(5000));
    documents->releaseAutosaveHold();
    QSignalSpy saved(documents.get(), &ShowDocuments::autosaved);
    QSignalSpy failed(documents.get(), &ShowDocuments::autosaveFailed);
    documents->autosave();
    // A small show written beside the large one would land first and then be overwritten by the older one.
    model->setShowName(QStringLiteral("Second"));
    model->setCues(largeShow(1));
    // Two more ticks while the large write is still under way.
    documents->autosave();
    documents->autosave();
    documents->waitForAutosave();
    // Two writes in all: the first, then one more for both ticks together.
    EXPECT_EQ(saved.count(), 2) << "the ticks during the write make one more write";
    EXPECT_TRUE(failed.isEmpty());
    const std::optional<ShowFile> written = ShowFile::fromJson(readFile(documents->autosavePath()));
    ASSERT_TRUE(written);
    // The last write holds the newest show, the one-cue show named after the first tick.
    EXPECT_EQ(written->showName, "Second");
    EXPECT_EQ(written->cues.size(), 1);
}

TEST_F(ShowDocumentsTest, ARestoredShowHasNoProjectFileSoSavingAsksForOne)
{
    // No autosave file exists yet, so there is no date to report.
    EXPECT_FALSE(documents->autosaveDate());
    model->setShowName(QStringLiteral("Current"));
    // With no autosave to restore, restoreAutosave returns false and the current show stays.
    EXPECT_FALSE(documents->restoreAutosave());
    EXPECT_EQ(model->showName(), "Current");

    model->setShowName(QStringLiteral("Crashed show"));
    model->addCue();
    documents->releaseAutosaveHold();
    documents->autosave();
    // Waiting here makes sure the autosave file is written before the show is cleared.
    documents->waitForAutosave();
    documents->newShow();
    // A project set just before restoring, so the restore can be seen to clear it.
    model->setCurrentProjectPath(QUrl::fromLocalFile(path(QStringLiteral("earlier.brevantor"))));

    ASSERT_TRUE(documents->restoreAutosave());
    EXPECT_EQ(model->showName(), "Crashed show");
    EXPECT_EQ(model->cues().size(), 1);
    // A restored show starts unmarked, without a project and without a recent entry.
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->currentProjectPath());
    EXPECT_TRUE(recentPaths().isEmpty());

    // The panel cancels; only the proposed name matters here, and it comes from the restored
    // show's name.
    panel.answer.reset();
    documents->quickSave();
    EXPECT_EQ(panel.proposedNames, QStringList{"Crashed show.brevantor"});
}

} // namespace

namespace {

// A cue start that passed while its show was closed must not fire when the show is opened again, even
// though the model saw that start ahead while the show was open before.
TEST_F(ShowDocumentsTest, ACueStartThatPassedWhileTheShowWasClosedDoesNotFire)
{
    // At a scale of 0.01 the 0.5 s cue-schedule check turns every 5 ms.
    TimerScaleGuard scale(0.01);
    // A separate model built under the scale, so its schedule timer runs at the scaled interval.
    CueListViewModel fastModel(settings.settings(), &clock);
    ShowDocuments fast(&fastModel, settings.settings(), panel.hooks(), documents->autosavePath());

    ShowFile show;
    show.showName = QStringLiteral("Evening");
    show.createdAt = show.modifiedAt = clock.wallNow();
    Cue timed = makeDocCue(QStringLiteral("Timed"));
    // The timed cue is due 60 s after the test clock's current time.
    timed.scheduledStartTime = clock.wallNow().addSecs(60);
    show.cues = {makeDocCue(QStringLiteral("First")), timed};
    const QString file = path(QStringLiteral("evening.brevantor"));
    writeFile(file, show.toJson());

    // The first open sees the timed start as still ahead.
    ASSERT_TRUE(fast.openShow(file));
    fast.newShow();
    // The show is closed and the test clock moves on 120 s, so the timed start now lies 60 s
    // behind.
    clock.advanceSeconds(120);
    ASSERT_TRUE(fast.openShow(file));
    // Several turns of the 0.5 s cue-schedule check.
    QTest::qWait(100);
    // No cue was made current, so the passed start did not fire.
    EXPECT_FALSE(fastModel.currentCueIndex());
    // The cue keeps its scheduled time from the file; opening does not clear the passed start.
    EXPECT_EQ(fastModel.cues().at(1).scheduledStartTime, timed.scheduledStartTime);
}

} // namespace
