/*
 * Runs the show's file operations on the GUI thread. Saves encode the model through makeShowFile
 * and pass one size check in writeShowBytes. Opens, imports and autosave restores decode through
 * readShow and reach the model only through applyOpened or applyImported. Background reads go to
 * the single-thread reader pool via readInBackground, are tracked in m_unfinishedReads until taken
 * in, and while holdReads stands they wait in m_heldReads. The autosave timer, writer pool and
 * watcher loop through autosave, startAutosave and finishAutosave, with at most one write running
 * and at most one more queued. m_showEdits lets an import tell whether the show changed while its
 * panel or its read was pending.
 */
#include "ShowDocuments.h"

#include "ConvertedRundown.h"
#include "ShowModelFile.h"
#include "model/Log.h"
#include "model/OffGuiThread.h"
#include "model/TimerScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <cerrno>
#include <memory>
#include <utility>

namespace {

// Thirty seconds before scaledMs; the timer fires from construction on, but autosave() does
// nothing while m_autosaveHeld is still set.
constexpr int autosaveIntervalMs = 30'000;

// An empty DocumentCompletion is skipped here, which is why every public operation may be called
// with done left out.
void complete(const DocumentCompletion &done, DocumentResult::Outcome outcome, const QString &path,
              const QString &errorText = {})
{
    if (done)
        done(DocumentResult{outcome, path, errorText});
}

// What an open or an import is told when the show goes before the file has been taken in.
QString closedBeforeOpenedText()
{
    return QStringLiteral("The show was closed before the file could be opened.");
}

// The project path and the recent entry name the file itself, whatever folder the program runs in.
QString absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Every show file is written here: one the program could not read back is refused before anything is
// written, so the file already there stays as it was.
bool writeShowBytes(const QString &path, const QByteArray &bytes, qint64 maxBytes, QString *errorText)
{
    // The limit is checked against the encoded bytes, and the message rounds down to whole
    // mebibytes: a limit of 1,500,000 bytes reads as 1 MB.
    if (bytes.size() > maxBytes) {
        *errorText = QStringLiteral("The show would make a file larger than %1 MB, which Lumastage could not "
                                    "open again; nothing was written.")
                         .arg(maxBytes / (1024 * 1024));
        return false;
    }
    // Only bytes within the limit reach writeFileAtomically; its failure text comes back through
    // errorText unchanged.
    return writeFileAtomically(path, bytes, errorText);
}

// Runs on the autosave's writer thread, on a value copy of the show; the reason it failed, or none.
std::optional<QString> writeAutosaveFile(const ShowFile &show, const QString &path, qint64 maxBytes)
{
    // The folder is created first because it may not exist yet; mkpath's result is not checked,
    // and the write below reports its own failure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString errorText;
    if (writeShowBytes(path, show.toJson(false), maxBytes, &errorText))
        return std::nullopt;
    return errorText;
}

// Runs on the reader thread: the file's show, or a rundown document made into one when allowed.
ReadShow readShow(const QString &path, bool rundownAllowed, const QDateTime &now, qint64 maxBytes)
{
    ReadShow read;
    // A failed read sets readFailed, so failureText passes readRegularFile's reason on without the
    // not-a-show prefix and applyOpened logs it as a read failure.
    const std::optional<QByteArray> bytes = readRegularFile(path, &read.errorText, maxBytes);
    if (!bytes) {
        read.readFailed = true;
        return read;
    }
    QString decodeError;
    read.show = ShowFile::fromJson(*bytes, &decodeError);
    read.isShowFile = read.show.has_value();
    // A rundown is tried only when the bytes are not a show file; opens allow it, imports do not.
    // isShowFile was set before, so a converted rundown leaves it false and applyOpened will not
    // make that file the project.
    if (!read.show && rundownAllowed) {
        if (const std::optional<ConvertedRundown> rundown = convertRundownJSON(*bytes))
            read.show = showFileFromRundown(*rundown, now);
    }
    // When neither decodes, the reason kept is the show decoder's, not anything from the rundown
    // converter.
    if (!read.show)
        read.errorText = decodeError;
    return read;
}

} // namespace

QString showFileName(const QString &showName)
{
    // Example: a show named "Gala/2nd half" becomes "Gala-2nd half" plus the extension, and any
    // NUL characters are dropped.
    QString name = showName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.remove(QChar(0));
    return name + QLatin1Char('.') + QLatin1String(ShowFile::fileExtension);
}

ShowDocuments::ShowDocuments(CueListViewModel *model, QSettings *settings, ShowDocumentHooks hooks,
                             const QString &autosavePath, QObject *parent)
    : QObject(parent), m_model(model), m_settings(settings), m_hooks(std::move(hooks)),
      m_autosavePath(autosavePath), m_autosaveTimer(new QTimer(this))
{
    m_autosaveTimer->setInterval(scaledMs(autosaveIntervalMs));
    connect(m_autosaveTimer, &QTimer::timeout, this, &ShowDocuments::autosave);
    m_autosaveTimer->start();
    // One writer thread keeps autosaves from overlapping on the one file; one reader thread runs
    // opens and imports one at a time.
    m_autosaveWriter.setMaxThreadCount(1);
    m_reader.setMaxThreadCount(1);
    connect(&m_autosaveWatcher, &QFutureWatcher<std::optional<QString>>::finished, this,
            &ShowDocuments::finishAutosave);
    // Every edit marks the show, also one made while it was already marked; applying a show, or saving it,
    // only clears the mark.
    if (m_model)
        connect(m_model, &CueListViewModel::hasUnsavedChangesChanged, this, [this] {
            // Example: an import asked for at count 5 sees 6 after its read when the operator
            // edited meanwhile, and then asks before replacing the show.
            if (m_model && m_model->hasUnsavedChanges())
                ++m_showEdits;
        });
}

ShowDocuments::~ShowDocuments()
{
    // The pool waits, as it goes, for the read under way, whose outcome then goes nowhere. Held reads are
    // told below, with those still queued.
    m_heldReads.clear();
    // Removes reads not yet started from the pool; their entries stay in m_unfinishedReads and are
    // reported below.
    m_reader.clear();
    // Held reads were dropped above without being taken in, but they are still in
    // m_unfinishedReads, so their callers hear of the close here too. The map is swapped out
    // before the loop, so each closed runs exactly once.
    for (auto &[id, closed] : std::exchange(m_unfinishedReads, {}))
        closed();
}

QDateTime ShowDocuments::now() const
{
    // Falls back to the system's UTC time once the model is gone, as m_model is a QPointer.
    return m_model ? m_model->clock()->wallNow() : QDateTime::currentDateTimeUtc();
}

void ShowDocuments::exportShowFile(DocumentCompletion done)
{
    // A missing save hook counts as a cancel, not a failure.
    if (!m_model || !m_hooks.chooseSavePath) {
        complete(done, DocumentResult::Outcome::cancelled, {});
        return;
    }
    // The panel answers later and may outlive this object, so the callback checks a QPointer and,
    // if this is gone, fails with the path the operator chose.
    QPointer<ShowDocuments> self(this);
    m_hooks.chooseSavePath(showFileName(m_model->showName()),
                           [self, done](const std::optional<QString> &path) {
                               if (self)
                                   self->saveToChosenPath(path, done);
                               else
                                   complete(done, DocumentResult::Outcome::failed, path.value_or(QString()),
                                            QStringLiteral("The show was closed before it could be saved."));
                           });
}

bool ShowDocuments::writeShowFile(const QString &path, const ShowFile &show, const DocumentCompletion &done)
{
    QString errorText;
    if (writeShowBytes(path, show.toJson(true), m_maxFileBytes, &errorText))
        return true;
    logLine(QStringLiteral("Show file: could not write ") + path + QStringLiteral(": ") + errorText);
    complete(done, DocumentResult::Outcome::failed, path, errorText);
    return false;
}

void ShowDocuments::saveToChosenPath(const std::optional<QString> &chosen, const DocumentCompletion &done)
{
    // An empty path is treated as a cancel, the same as no answer at all.
    if (!chosen || chosen->isEmpty()) {
        complete(done, DocumentResult::Outcome::cancelled, {});
        return;
    }
    const QString path = absolutePath(*chosen);
    if (!m_model) {
        complete(done, DocumentResult::Outcome::failed, path,
                 QStringLiteral("The show was closed before it could be saved."));
        return;
    }
    // Encoded only now, so that what the operator changed while the panel was open is in the file.
    const ShowFile show = makeShowFile(*m_model);
    // On failure writeShowFile has already logged and completed done; the project path, unsaved
    // flag and recent list stay as they were.
    if (!writeShowFile(path, show, done))
        return;
    m_model->setCurrentProjectPath(QUrl::fromLocalFile(path));
    m_model->setHasUnsavedChanges(false);
    ::addRecentProject(m_settings, show.showName, path, now());
    complete(done, DocumentResult::Outcome::done, path);
}

void ShowDocuments::quickSave(DocumentCompletion done)
{
    if (!m_model) {
        complete(done, DocumentResult::Outcome::failed, {}, QStringLiteral("No show is open."));
        return;
    }
    const std::optional<QUrl> project = m_model->currentProjectPath();
    // With no project, or one that is not a local file, the export panel runs instead, and it then
    // sets the project path itself.
    if (!project || !project->isLocalFile()) {
        exportShowFile(std::move(done));
        return;
    }
    const QString path = project->toLocalFile();
    if (!writeShowFile(path, makeShowFile(*m_model), done))
        return;
    // Unlike an export, a quick save leaves the recent projects untouched.
    m_model->setHasUnsavedChanges(false);
    complete(done, DocumentResult::Outcome::done, path);
}

void ShowDocuments::importShowFile(DocumentCompletion done)
{
    if (!m_model || !m_hooks.chooseOpenPath) {
        complete(done, DocumentResult::Outcome::cancelled, {});
        return;
    }
    QPointer<ShowDocuments> self(this);
    // The panel does not block: an edit made while it is open is as much at stake as one made during the
    // read.
    m_hooks.chooseOpenPath([self, done, editsBefore = m_showEdits](const std::optional<QString> &path) {
        if (self)
            self->importChosenPath(path, done, editsBefore);
        else
            complete(done, DocumentResult::Outcome::failed, path.value_or(QString()),
                     closedBeforeOpenedText());
    });
}

void ShowDocuments::importChosenPath(const std::optional<QString> &chosen, const DocumentCompletion &done,
                                     quint64 editsBefore)
{
    if (!chosen || chosen->isEmpty()) {
        complete(done, DocumentResult::Outcome::cancelled, {});
        return;
    }
    const QString path = absolutePath(*chosen);
    // Shared by both ways this object can go first: the destructor runs it for a read still
    // pending, and the confirm callback runs it when the question outlives this.
    const auto closed = [done, path] {
        complete(done, DocumentResult::Outcome::failed, path, closedBeforeOpenedText());
    };
    // Imports pass rundownAllowed as false, so a rundown document fails here as not a show file.
    readInBackground(
        path, false,
        [this, path, done, closed, editsBefore](const ReadShow &read) {
            // The model can be gone while this object is not; that case is reported as the show
            // closing first.
            if (!m_model) {
                closed();
                return;
            }
            if (!read.show) {
                complete(done, DocumentResult::Outcome::failed, path, read.failureText());
                return;
            }
            // An unchanged count means nothing was edited since the import was asked for, so the
            // show is replaced without asking.
            if (m_showEdits == editsBefore) {
                applyImported(path, *read.show, done);
                return;
            }
            if (!m_hooks.confirmDiscardingEdits) {
                complete(done, DocumentResult::Outcome::cancelled, path);
                return;
            }
            QPointer<ShowDocuments> self(this);
            // The decoded show is copied into the callback because the question may be answered
            // long after read is gone; the QPointer covers this object going while the question is
            // open.
            m_hooks.confirmDiscardingEdits([self, path, show = *read.show, done, closed](bool replace) {
                if (!self || !self->m_model)
                    closed();
                else if (replace)
                    self->applyImported(path, show, done);
                else
                    complete(done, DocumentResult::Outcome::cancelled, path);
            });
        },
        closed);
}

void ShowDocuments::applyImported(const QString &path, const ShowFile &show, const DocumentCompletion &done)
{
    // applyShowFile clears the unsaved flag, so an imported show starts out as saved.
    applyShowFile(*m_model, show);
    m_model->setCurrentProjectPath(QUrl::fromLocalFile(path));
    ::addRecentProject(m_settings, show.showName, path, now());
    complete(done, DocumentResult::Outcome::done, path);
}

bool ShowDocuments::openShow(const QString &path, QString *errorText)
{
    return open(path, OpenRole::project, errorText);
}

bool ShowDocuments::restoreAutosave(QString *errorText)
{
    return open(m_autosavePath, OpenRole::autosave, errorText);
}

void ShowDocuments::openShowInBackground(const QString &path, OpenCompletion done)
{
    openInBackground(path, OpenRole::project, std::move(done));
}

void ShowDocuments::restoreAutosaveInBackground(OpenCompletion done)
{
    openInBackground(m_autosavePath, OpenRole::autosave, std::move(done));
}

std::optional<QString> ShowDocuments::openRefusal(const QString &chosen) const
{
    if (!m_model)
        return QStringLiteral("No show is open.");
    // An empty path is refused with the system's text for ENOENT before anything is read.
    if (chosen.isEmpty())
        return qt_error_string(ENOENT);
    return std::nullopt;
}

bool ShowDocuments::open(const QString &chosen, OpenRole role, QString *errorText)
{
    if (const std::optional<QString> refusal = openRefusal(chosen)) {
        if (errorText)
            *errorText = *refusal;
        return false;
    }
    const QString path = absolutePath(chosen);
    // The blocking variant: the read and decode run on the calling thread, with rundowns allowed.
    return applyOpened(path, role, readShow(path, true, now(), m_maxFileBytes), errorText);
}

void ShowDocuments::openInBackground(const QString &chosen, OpenRole role, OpenCompletion done)
{
    if (const std::optional<QString> refusal = openRefusal(chosen)) {
        // A refusal completes at once, before anything is queued, so done runs before this call
        // returns.
        done(false, *refusal);
        return;
    }
    const QString path = absolutePath(chosen);
    readInBackground(
        path, true,
        [this, path, role, done](const ReadShow &read) {
            QString errorText;
            const bool opened = applyOpened(path, role, read, &errorText);
            done(opened, errorText);
        },
        [done] { done(false, closedBeforeOpenedText()); });
}

void ShowDocuments::readInBackground(const QString &path, bool rundownAllowed,
                                     std::function<void(ReadShow read)> then, std::function<void()> closed)
{
    // Ids only grow, so each pending read has its own key; its closed callback stays in the map
    // until the read is taken in.
    const quint64 id = ++m_lastReadID;
    m_unfinishedReads.emplace(id, std::move(closed));
    runOffGuiThread(
        this,
        [path, rundownAllowed, now = now(), maxBytes = m_maxFileBytes] {
            return readShow(path, rundownAllowed, now, maxBytes);
        },
        [this, id, then = std::move(then)](ReadShow read) {
            // The outcome is wrapped rather than applied so it can wait in m_heldReads. Its entry
            // leaves m_unfinishedReads only when it is actually taken in, so a held read that this
            // object does not live to apply still gets its closed callback.
            auto finish = [this, id, then, read = std::move(read)] {
                m_unfinishedReads.erase(id);
                then(read);
            };
            // Example: with one hold standing, a read finishing now is appended and runs only
            // after that hold's release reaches finishHeldReads.
            if (m_readHolds > 0)
                m_heldReads.append(std::move(finish));
            else
                finish();
        },
        &m_reader);
}

std::function<void()> ShowDocuments::holdReads()
{
    ++m_readHolds;
    // The shared flag makes the release act once even when the action is copied and called more
    // than once; a release after this object is gone does nothing.
    return [self = QPointer<ShowDocuments>(this), released = std::make_shared<bool>(false)] {
        if (!self || std::exchange(*released, true))
            return;
        // With two holds, the first release leaves the count at 1, so the queued finishHeldReads
        // takes nothing in.
        --self->m_readHolds;
        // From the event loop: whoever lets go is still answering (a quit question), and a read taken in may
        // ask a question of its own.
        QTimer::singleShot(0, self, &ShowDocuments::finishHeldReads);
    };
}

// Takes reads out one at a time and rechecks the hold count before each, so a hold begun inside
// one read's question stops the rest until that hold is released.
void ShowDocuments::finishHeldReads()
{
    // Each read may run a question's event loop, in which a new hold can begin.
    while (m_readHolds == 0 && !m_heldReads.isEmpty())
        m_heldReads.takeFirst()();
}

bool ShowDocuments::applyOpened(const QString &path, OpenRole role, const ReadShow &read, QString *errorText)
{
    // The log names which stage failed, the read or the decode, while the operator is given
    // failureText.
    if (!read.show) {
        logLine(
            read.readFailed
                ? QStringLiteral("Show file: could not read ") + path + QStringLiteral(": ") + read.errorText
                : QStringLiteral("Show file: ") + path + QStringLiteral(" is not a show: ") + read.errorText);
        if (errorText)
            *errorText = read.failureText();
        return false;
    }
    // Checked after the failed-read case, so a bad file is still logged even when the model is
    // gone.
    if (!m_model) {
        if (errorText)
            *errorText = QStringLiteral("No show is open.");
        return false;
    }
    applyShowFile(*m_model, *read.show);
    // Only a show file opened as a project is saved back into; the autosave and a rundown document are
    // sources, and a save must ask where the show goes.
    if (role == OpenRole::project && read.isShowFile)
        m_model->setCurrentProjectPath(QUrl::fromLocalFile(path));
    else
        m_model->setCurrentProjectPath(std::nullopt);
    // A rundown opened as a project gets a recent entry even though it gets no project path.
    if (role == OpenRole::project)
        ::addRecentProject(m_settings, read.show->showName, path, now());
    return true;
}

void ShowDocuments::newShow()
{
    if (m_model)
        ::newShow(*m_model);
}

void ShowDocuments::autosave()
{
    // Until releaseAutosaveHold, timer ticks and direct calls write nothing.
    if (m_autosaveHeld || !m_model)
        return;
    // Any number of requests during one write lead to exactly one more write after it.
    if (m_autosaveRunning) {
        m_autosaveQueued = true;
        return;
    }
    startAutosave();
}

void ShowDocuments::startAutosave()
{
    // The flag is cleared as the write starts, so a request arriving during this write queues the
    // next one.
    m_autosaveQueued = false;
    m_autosaveRunning = true;
    // Only this copy is made here: its lists share their data with the model's until the model changes them.
    auto write = std::make_shared<QPromise<std::optional<QString>>>();
    m_autosaveWrite = write->future();
    write->start();
    m_autosaveWriter.start(
        [write, show = makeShowFile(*m_model), path = m_autosavePath, maxBytes = m_maxFileBytes] {
            write->addResult(writeAutosaveFile(show, path, maxBytes));
            write->finish();
        });
    m_autosaveWatcher.setFuture(m_autosaveWrite);
}

void ShowDocuments::finishAutosave()
{
    // Called both by the watcher and by waitForAutosave. The guard makes a second call for the
    // same write do nothing, and it also returns while the current write is still running.
    if (!m_autosaveRunning || !m_autosaveWrite.isFinished())
        return;
    m_autosaveRunning = false;
    const std::optional<QString> errorText = m_autosaveWrite.result();
    if (!errorText) {
        emit autosaved();
    } else {
        logLine(QStringLiteral("Autosave: could not write ") + m_autosavePath + QStringLiteral(": ") +
                *errorText);
        emit autosaveFailed(*errorText);
    }
    // The queued write encodes the show as it is now, and autosave rechecks the hold and the model
    // first.
    if (m_autosaveQueued)
        autosave();
}

void ShowDocuments::waitForAutosave()
{
    // Loops because finishAutosave may start the queued write, which is then waited for as well.
    while (m_autosaveRunning) {
        m_autosaveWrite.waitForFinished();
        finishAutosave();
    }
}

void ShowDocuments::releaseAutosaveHold()
{
    m_autosaveHeld = false;
}

std::optional<QDateTime> ShowDocuments::autosaveDate() const
{
    const QFileInfo info(m_autosavePath);
    // A missing file, or one without a valid modification time, gives no date.
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

QString ShowDocuments::defaultAutosavePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Brevantor/autosave.brevantor");
}

QList<RecentProject> ShowDocuments::recentProjects() const
{
    return loadRecentProjects(m_settings);
}

void ShowDocuments::addRecentProject(const QString &name, const QString &path)
{
    ::addRecentProject(m_settings, name, path, now());
}
