// The show's file operations as the main window runs them: export, quick save, import, open, new show, the
// autosave with its hold, and the recent projects. Files are always replaced whole, never half-written.
#pragma once

#include "RecentProject.h"
#include "engine/CueListViewModel.h"
#include "model/ShowFile.h"
#include "model/TextFiles.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>

// The panels of the window the operations run in. The views install real file dialogs; tests pick paths.
struct ShowDocumentHooks {
    // Called once with the chosen path, or with no value when the operator cancelled.
    using PathChosen = std::function<void(const std::optional<QString> &path)>;
    // "Export Show File": proposes the file name, offers show files and JSON, lets folders be created;
    // shown without blocking. Not installed: the export is dropped as if cancelled.
    std::function<void(const QString &proposedFileName, PathChosen chosen)> chooseSavePath;
    // "Import Show File": one show file or JSON file, no folders; shown without blocking. Not installed:
    // the import is dropped as if cancelled.
    std::function<void(PathChosen chosen)> chooseOpenPath;
    // Called once with true when the imported show may replace the current one, false to keep the current
    // one.
    using Answered = std::function<void(bool replace)>;
    // Asked when the show was edited after an import was asked for (in its panel's time or its read's),
    // before the imported show replaces it and those edits. Not installed: the show is kept and the import
    // dropped, as no edit may be lost unasked.
    std::function<void(Answered answered)> confirmDiscardingEdits;
};

// How a save or an import ended; a failure carries the reason the operator is told.
struct DocumentResult {
    enum class Outcome { done, cancelled, failed };
    Outcome outcome = Outcome::done;
    QString path;
    QString errorText;

    bool succeeded() const { return outcome == Outcome::done; }
};
using DocumentCompletion = std::function<void(const DocumentResult &result)>;
// How an open ended: false with the reason the operator is told, the show then unchanged.
using OpenCompletion = std::function<void(bool opened, const QString &errorText)>;

// A chosen file as read and decoded, before anything of it reaches the model.
struct ReadShow {
    std::optional<ShowFile> show;
    // False for a rundown document made into a show.
    bool isShowFile = false;
    // Why there is no show; readFailed when the file itself could not be read.
    QString errorText;
    bool readFailed = false;

    // What the operator is told when there is no show.
    QString failureText() const
    {
        return readFailed ? errorText : QStringLiteral("Not a show file: ") + errorText;
    }
};

// Lives on the GUI thread next to the show model it works on. A failed write leaves the unsaved flag, the
// project path and the recent projects as they were.
class ShowDocuments : public QObject {
    Q_OBJECT
public:
    // The autosave timer starts here, but the autosave writes nothing until releaseAutosaveHold().
    ShowDocuments(CueListViewModel *model, QSettings *settings, ShowDocumentHooks hooks,
                  const QString &autosavePath = defaultAutosavePath(), QObject *parent = nullptr);
    // Reads still queued are dropped and only the one under way is waited for; the completion of every open
    // and import not yet over is called first, with the reason.
    ~ShowDocuments() override;

    // Asks for a file, then writes the show as it is at that moment (edits made while the panel was open
    // included) and makes that file the project. `done` runs once, also on cancel.
    void exportShowFile(DocumentCompletion done = {});
    // Over the project file; without one, as an export.
    void quickSave(DocumentCompletion done = {});
    // Asks for a show file and loads it; anything that is not a show file leaves the show as it was. The file
    // is read on the reader thread while the show goes on; when the show was edited since the import was
    // asked for (while the panel was open, or during the read), the imported show replaces it only once the
    // operator has agreed to lose those edits. `done` runs once, also on cancel and when this goes first.
    void importShowFile(DocumentCompletion done = {});
    // A show file, or else a rundown document (which becomes a show without a project file, so that a save
    // never writes a show over the rundown). False, with the show unchanged and the reason in *errorText,
    // when the file cannot be read or is neither.
    bool openShow(const QString &path, QString *errorText = nullptr);
    // Opens the autosave file as a show without a project file and without a recent entry: the next save
    // asks for a file instead of writing into the autosave.
    bool restoreAutosave(QString *errorText = nullptr);
    // As openShow and restoreAutosave, with the file read and decoded on a thread of its own: a show file of
    // tens of megabytes takes that long to decode, and meanwhile the window and the links go on. `done` runs
    // on this thread once the show is in the model or has failed, also when this goes first.
    void openShowInBackground(const QString &path, OpenCompletion done);
    void restoreAutosaveInBackground(OpenCompletion done);
    void newShow();

    // Keeps every open and import whose file has been read from the show until the returned action lets
    // them go (once; a hold not let go ends with this, and its reads are told so). The quit question asks
    // about the show on screen: a show read meanwhile must not replace it behind the question.
    [[nodiscard]] std::function<void()> holdReads();

    // Writes the whole show as it is now into the autosave file, unless held; never touches the unsaved flag
    // or the path. The file is encoded and written on a thread of its own, and autosaved() or
    // autosaveFailed() follows once it is done. Called while a write is still running, the show is written
    // again after it.
    void autosave();
    // Blocks until the autosave that is running, and one waiting behind it, has been written and reported.
    void waitForAutosave();
    // The start screen offers the previous run's autosave for restoring, so nothing may overwrite it before
    // the operator has left that screen; the shell calls this then.
    void releaseAutosaveHold();
    bool isAutosaveHeld() const { return m_autosaveHeld; }
    const QString &autosavePath() const { return m_autosavePath; }
    // The largest show file read or written (ShowFile::maxFileBytes); tests lower it to see a show refused
    // without making one of half a gigabyte.
    void setMaxFileBytes(qint64 maxBytes) { m_maxFileBytes = maxBytes; }
    // The one thread opens and imports read on; tests hold it to see what waits for it.
    QThreadPool &reader() { return m_reader; }
    // Modification time of the autosave file; none while there is no such file.
    std::optional<QDateTime> autosaveDate() const;
    // "Brevantor/autosave.brevantor" in the user's data folder.
    static QString defaultAutosavePath();

    QList<RecentProject> recentProjects() const;
    void addRecentProject(const QString &name, const QString &path);

signals:
    // The autosave could not write its file; the show is unchanged and the next tick tries again.
    void autosaveFailed(const QString &errorText);
    // The autosave file now holds the show.
    void autosaved();

private:
    enum class OpenRole { project, autosave };

    bool open(const QString &chosen, OpenRole role, QString *errorText);
    void openInBackground(const QString &chosen, OpenRole role, OpenCompletion done);
    // Why a chosen path cannot be opened at all, before anything is read; none when it may be.
    std::optional<QString> openRefusal(const QString &chosen) const;
    // Reads and decodes on the reader thread; `then` gets the outcome on this thread. When this goes first,
    // `closed` runs instead, from the destructor.
    void readInBackground(const QString &path, bool rundownAllowed, std::function<void(ReadShow read)> then,
                          std::function<void()> closed);
    // Takes a read show into the model in the file's role; false, with the reason logged, when there is none.
    bool applyOpened(const QString &path, OpenRole role, const ReadShow &read, QString *errorText);
    // Writes the show atomically; a failure is logged and reported to done, and false returned.
    bool writeShowFile(const QString &path, const ShowFile &show, const DocumentCompletion &done);
    void saveToChosenPath(const std::optional<QString> &chosen, const DocumentCompletion &done);
    // Takes in the held reads once no hold stands.
    void finishHeldReads();
    // editsBefore: the edit count when the import was asked for.
    void importChosenPath(const std::optional<QString> &chosen, const DocumentCompletion &done,
                          quint64 editsBefore);
    void applyImported(const QString &path, const ShowFile &show, const DocumentCompletion &done);
    QDateTime now() const;
    void startAutosave();
    // Reports the write that finished and starts the one waiting behind it; does nothing while none finished.
    void finishAutosave();

    QPointer<CueListViewModel> m_model;
    QSettings *m_settings = nullptr;
    qint64 m_maxFileBytes = ShowFile::maxFileBytes;
    ShowDocumentHooks m_hooks;
    QString m_autosavePath;
    QTimer *m_autosaveTimer = nullptr;
    bool m_autosaveHeld = true;
    // A tick during a write asks for one more write after it: two writers on the one file could leave the
    // older show there, and a show edited during the write must still reach the file.
    bool m_autosaveQueued = false;
    bool m_autosaveRunning = false;
    // The autosave's one writer: encoding a large show takes seconds, during which a GO must go out at once.
    QThreadPool m_autosaveWriter;
    // The running write's outcome: the reason it failed, or none.
    QFuture<std::optional<QString>> m_autosaveWrite;
    QFutureWatcher<std::optional<QString>> m_autosaveWatcher;
    // How often the show has been edited (marked as changed) since this began: an import compares the count
    // from when it was asked for with the one after its read, as the panel and the read leave the show open
    // to edits meanwhile.
    quint64 m_showEdits = 0;
    // The reads handed to the reader whose outcome has not come back, each with what tells its caller that
    // the show closed first: a dropped read, or one whose outcome would arrive after this, still completes.
    std::map<quint64, std::function<void()>> m_unfinishedReads;
    quint64 m_lastReadID = 0;
    // Reads that finished while held, in the order they finished; each stays unfinished until it is taken in.
    int m_readHolds = 0;
    QList<std::function<void()>> m_heldReads;
    // Opens and imports read and decode here, one at a time, off the GUI thread.
    QThreadPool m_reader;
};

// The export panel's proposal: the show name with the show-file extension, any slash made a dash so the
// name cannot point into another folder.
QString showFileName(const QString &showName);
