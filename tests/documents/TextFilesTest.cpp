// Files the operator names or saves, through every operation that reads or writes them: only regular files
// of a document's size are read, and a save that cannot be written says why and keeps the old file.
#include "DocumentsFixture.h"

#include "documents/CallsheetExport.h"
#include "documents/DraaiboekImport.h"
#include "documents/DraaiboekTemplate.h"
#include "model/TextFiles.h"
#include "support/SmallDisk.h"

#include <QSignalSpy>
#include <QTextDocument>
#include <cerrno>
#include <sys/stat.h>

namespace {

// A show whose file is a few kilobytes: more than the one page left free on the small disk, less than what
// a buffered write keeps in memory before it reaches the disk.
void fillSmallShow(CueListViewModel &model)
{
    QList<Cue> cues;
    // Six cues, each with 1000 characters of notes, give about 6 KB of notes alone.
    for (int i = 0; i < 6; ++i) {
        Cue cue = makeDocCue(QStringLiteral("Cue %1").arg(i));
        cue.notes = QString(1000, QLatin1Char('n'));
        cues.append(cue);
    }
    model.setShowName(QStringLiteral("Full disk"));
    model.setCues(cues);
}

} // namespace

class TextFilesTest : public DocumentsFixture {};

TEST_F(TextFilesTest, ASaveThatCannotBeWrittenSaysWhyAndKeepsTheOldFile)
{
    fillSmallShow(*model);
    const QByteArray oldFile = "the old file";
    // Each operation writes the show (or its page) to the path and returns the reason it reported, or an
    // empty text when it reported success.
    using Operation = std::function<QString(const QString &path)>;
    // A quick save writes to the current project path, so that path is pointed at the target
    // first.
    const Operation quickSave = [&](const QString &path) {
        model->setCurrentProjectPath(QUrl::fromLocalFile(path));
        ResultCatcher saved;
        documents->quickSave(saved.completion());
        // No result at all and a successful result both yield an empty text.
        return saved.result && !saved.result->succeeded() ? saved.result->errorText : QString();
    };
    const Operation exportShow = [&](const QString &path) {
        // The panel returns this path as the dialog's answer.
        panel.answer = path;
        ResultCatcher exported;
        documents->exportShowFile(exported.completion());
        return exported.result && !exported.result->succeeded() ? exported.result->errorText : QString();
    };
    const Operation autosave = [&](const QString &path) {
        // A separate documents object whose fourth argument is the autosave target path.
        ShowDocuments autosaving(model.get(), settings.settings(), panel.hooks(), path);
        autosaving.releaseAutosaveHold();
        QSignalSpy failed(&autosaving, &ShowDocuments::autosaveFailed);
        autosaving.autosave();
        // Waits for the autosave to finish, so the spy has caught any failure before it is read.
        // The reason is the first argument of the first autosaveFailed signal.
        autosaving.waitForAutosave();
        return failed.isEmpty() ? QString() : failed.first().first().toString();
    };
    const Operation rundownPage = [&](const QString &path) {
        QString reported;
        DraaiboekExportHooks hooks;
        // The save dialog answers at once with the target path, and the browser hook does nothing.
        hooks.chooseSavePath = [&](const QString &, DraaiboekExportHooks::PathChosen chosen) {
            chosen(path);
        };
        hooks.openInBrowser = [](const QString &) {};
        hooks.reportWriteFailure = [&](const QString &, const QString &errorText) { reported = errorText; };
        exportDraaiboekTemplate(model->showName(), model->cues(), hooks);
        return reported;
    };
    const Operation callsheet = [&](const QString &path) {
        const std::shared_ptr<QTextDocument> document =
            layOutCallsheet(QStringLiteral("<h1>Full disk</h1>") + QString(2000, QLatin1Char('x')), 500);
        QString reported;
        return writeCallsheetPDF(*document, path, &reported) ? QString() : reported;
    };

    enum class Trouble { fullDisk, readOnlyFolder };
    struct Case {
        const char *name;
        Operation operation;
        Trouble trouble;
        int errorNumber;
    };
    // Every writer is tried on a full disk and must report ENOSPC. Two of them are also tried in a
    // folder without write access and must report EACCES.
    const std::vector<Case> cases = {
        {"quick save", quickSave, Trouble::fullDisk, ENOSPC},
        {"export", exportShow, Trouble::fullDisk, ENOSPC},
        {"autosave", autosave, Trouble::fullDisk, ENOSPC},
        {"rundown page export", rundownPage, Trouble::fullDisk, ENOSPC},
        {"callsheet export", callsheet, Trouble::fullDisk, ENOSPC},
        {"quick save into a folder without write access", quickSave, Trouble::readOnlyFolder, EACCES},
        {"rundown page export into a folder without write access", rundownPage, Trouble::readOnlyFolder,
         EACCES},
    };
    // Holds the mount failure. Full-disk cases are skipped one by one, the other cases still run,
    // and the skip is reported only after the loop.
    QString noSmallDisk;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Marked unsaved so the check at the end of each round shows that a failed write leaves
        // the flag set.
        model->setHasUnsavedChanges(true);
        QString reported;
        QString file;
        QString folder;
        if (c.trouble == Trouble::fullDisk) {
            SmallDisk disk;
            if (!disk.isMounted()) {
                noSmallDisk = disk.failure();
                continue;
            }
            folder = disk.path();
            file = disk.filePath(QStringLiteral("saved.file"));
            writeFile(file, oldFile);
            // Leaves 4096 bytes free, less than the show needs, so the write fails partway.
            ASSERT_TRUE(disk.fillLeaving(4096));
            reported = c.operation(file);
            EXPECT_EQ(readFile(file), oldFile);
            // The folder must hold only the old file afterwards.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"saved.file"})
                << "no temporary file stays behind";
        } else {
            folder = path(QStringLiteral("locked"));
            file = folder + QStringLiteral("/saved.file");
            writeFile(file, oldFile);
            {
                ReadOnlyFolder locked(folder);
                reported = c.operation(file);
            }
            EXPECT_EQ(readFile(file), oldFile);
        }
        // The reported reason must be the system's text for the expected error number.
        EXPECT_EQ(reported, qt_error_string(c.errorNumber));
        EXPECT_TRUE(model->hasUnsavedChanges());
    }
    // No failed save may be added to the recent files.
    EXPECT_TRUE(recentPaths().isEmpty());
    if (!noSmallDisk.isEmpty())
        GTEST_SKIP() << "the full-disk cases need root with the right to mount: "
                     << noSmallDisk.toStdString();
}

TEST_F(TextFilesTest, OnlyRegularFilesOfADocumentsSizeAreRead)
{
    const QString fifo = path(QStringLiteral("fifo.brevantor"));
    // A named pipe, which a plain read would block on.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString device = path(QStringLiteral("zero.brevantor"));
    // A link to an endless device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString huge = path(QStringLiteral("huge.brevantor"));
    {
        // Sparse: as large as it says without taking the disk.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte past the show file limit.
        ASSERT_TRUE(file.resize(ShowFile::maxFileBytes + 1));
    }
    const QString folder = path(QStringLiteral("folder.brevantor"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A show file as an older build may have written it: without its creation date.
    QJsonObject undated = jsonObjectOf(ShowFile().toJson());
    undated.remove(QStringLiteral("createdAt"));
    const QString withoutDate = path(QStringLiteral("undated.brevantor"));
    writeFile(withoutDate, QJsonDocument(undated).toJson());

    struct Case {
        QString file;
        QString reason;
        // The rundown page import reads text: a show file that is not a show is simply no rundown page.
        bool rundownPageReadable = false;
        // Where a rundown page is refused for another reason than a show file.
        QString rundownPageReason = reason;
    };
    // For the oversized file the show readers report 512 MB and the rundown import reports 64 MB.
    // The undated file fails as a show but reads as text for the rundown import, which reports
    // nothing.
    const QList<Case> cases = {
        {fifo, QStringLiteral("Not a regular file.")},
        {device, QStringLiteral("Not a regular file.")},
        {huge, QStringLiteral("The file is larger than 512 MB."), false,
         QStringLiteral("The file is larger than 64 MB.")},
        {folder, qt_error_string(EISDIR)},
        {path(QStringLiteral("missing.brevantor")), qt_error_string(ENOENT)},
        {withoutDate, QStringLiteral("Not a show file: "), true},
    };

    model->setShowName(QStringLiteral("Open show"));
    model->setCues({makeDocCue(QStringLiteral("Kept"))});
    // Starts from a clean, known show, so each failure can be checked to leave the name, the cues
    // and the flag untouched.
    model->setHasUnsavedChanges(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QString opened;
        EXPECT_FALSE(documents->openShow(c.file, &opened));
        // Compared by prefix, because a text such as "Not a show file: " is followed by details.
        EXPECT_TRUE(opened.startsWith(c.reason)) << opened.toStdString();

        panel.answer = c.file;
        ResultCatcher imported;
        documents->importShowFile(imported.completion());
        // The completion may run later, so the test waits for it before reading the result.
        imported.wait();
        ASSERT_TRUE(imported.result);
        EXPECT_EQ(imported.result->outcome, DocumentResult::Outcome::failed);
        EXPECT_TRUE(imported.result->errorText.startsWith(c.reason))
            << imported.result->errorText.toStdString();

        std::optional<QString> reportedPath;
        QString reported;
        DraaiboekImportHooks hooks;
        hooks.chooseOpenPath = [&] { return std::optional<QString>(c.file); };
        hooks.reportReadFailure = [&](const QString &file, const QString &errorText) {
            reportedPath = file;
            reported = errorText;
        };
        importDraaiboekHTML(*model, hooks);
        if (c.rundownPageReadable) {
            EXPECT_FALSE(reportedPath);
        } else {
            EXPECT_EQ(reportedPath, c.file);
            EXPECT_EQ(reported, c.rundownPageReason);
        }

        // Whichever reader failed, the open show must remain as it was.
        EXPECT_EQ(model->showName(), QStringLiteral("Open show"));
        ASSERT_EQ(model->cues().size(), 1);
        EXPECT_EQ(model->cues().first().title, QStringLiteral("Kept"));
        EXPECT_FALSE(model->hasUnsavedChanges());
    }
    // The log must hold one line for the unreadable pipe and one for the file that is not a show.
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Show file: could not read ") + fifo));
    EXPECT_TRUE(capture.text().contains(QStringLiteral("is not a show: ")));
    EXPECT_TRUE(recentPaths().isEmpty());
}
