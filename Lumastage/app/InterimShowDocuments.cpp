/*
 * Reads and writes show files for the shell and keeps the recent-projects list in the settings.
 * Loading goes through applyFile, which parses the file into a ShowFile and pushes each part into
 * the view model; openShow and restoreAutosave then decide which file path the view model
 * remembers. Saving goes through writeShow, which builds a ShowFile from the view model and writes
 * it atomically; quickSave and exportShowFile differ only in how they get the path. A successful
 * open, import, quick save or export puts the file at the top of the recent list.
 */
#include "InterimShowDocuments.h"

#include "engine/CueListViewModel.h"
#include "model/Log.h"
#include "model/ShowFile.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString recentProjectsKey = QStringLiteral("recentProjects");
// Only the ten newest entries are written back, so older ones drop off at the next add.
constexpr qsizetype maxRecentProjects = 10;
// The longest show file that is read; a larger file is not a show.
constexpr qint64 maxShowFileBytes = 256LL * 1024 * 1024;
} // namespace

InterimShowDocuments::InterimShowDocuments(CueListViewModel *viewModel, QSettings *settings)
    : m_viewModel(viewModel), m_settings(settings)
{
}

void InterimShowDocuments::newShow()
{
    // Playback stops before the cues it may be using are replaced.
    m_viewModel->stop();
    // Dirty tracking is off while the fields are reset and turned back on before the unsaved flag
    // is cleared, so a new show starts as unchanged.
    m_viewModel->setDirtyEnabled(false);
    m_viewModel->setShowName(QStringLiteral("Untitled Show"));
    m_viewModel->setCues({});
    m_viewModel->resetPlayback();
    m_viewModel->setPlannedShowStartTime(std::nullopt);
    m_viewModel->setCallsheetVersion(1);
    m_viewModel->setLoopItems({});
    m_viewModel->setCurrentProjectPath(std::nullopt);
    m_viewModel->setDirtyEnabled(true);
    m_viewModel->setHasUnsavedChanges(false);
}

bool InterimShowDocuments::applyFile(const QString &path)
{
    QFile file(path);
    // The size is checked before the file is opened, so an oversized file is refused unread. A
    // missing file reports size 0 and fails at open instead.
    if (file.size() > maxShowFileBytes || !file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<ShowFile> show = ShowFile::fromJson(file.readAll());
    // A file that does not parse returns false before the view model is touched, so the current
    // show stays as it was.
    if (!show)
        return false;
    // The same off-then-on order as in newShow: the freshly loaded show counts as saved.
    m_viewModel->setDirtyEnabled(false);
    m_viewModel->setShowName(show->showName);
    m_viewModel->setCues(show->cues);
    m_viewModel->resetPlayback();
    m_viewModel->setPlannedShowStartTime(show->plannedShowStartTime);
    m_viewModel->setCallsheetVersion(int(show->callsheetVersion));
    m_viewModel->setLoopItems(show->loopItems);
    m_viewModel->setDirtyEnabled(true);
    m_viewModel->setHasUnsavedChanges(false);
    return true;
}

bool InterimShowDocuments::openShow(const QUrl &url)
{
    // The path and the recent entry are set only after the load succeeded. The entry takes the
    // show name just read from the file.
    if (!applyFile(url.toLocalFile()))
        return false;
    m_viewModel->setCurrentProjectPath(url);
    addRecentProject(m_viewModel->showName(), url);
    return true;
}

bool InterimShowDocuments::restoreAutosave()
{
    // A restored show has no file of its own: saving it asks for one.
    if (!applyFile(autosavePath()))
        return false;
    // Clearing the path means a later quickSave asks for a file instead of overwriting a project.
    m_viewModel->setCurrentProjectPath(std::nullopt);
    return true;
}

QString InterimShowDocuments::autosavePath() const
{
    // Built again on each call; autosaveDate and restoreAutosave read the same path.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Brevantor/autosave.brevantor");
}

// Gives nullopt both when there is no autosave file and when its modification time is invalid, so
// callers can treat both as nothing to restore.
std::optional<QDateTime> InterimShowDocuments::autosaveDate() const
{
    const QFileInfo info(autosavePath());
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

QList<RecentProject> InterimShowDocuments::loadRecentProjects() const
{
    QList<RecentProject> projects;
    // A missing or malformed setting parses to an empty array, which gives an empty list. The
    // stored "url" field holds a local path.
    const QJsonArray stored =
        QJsonDocument::fromJson(m_settings->value(recentProjectsKey).toByteArray()).array();
    for (const QJsonValue &value : stored) {
        const QJsonObject object = value.toObject();
        RecentProject project{
            object.value(QStringLiteral("name")).toString(), object.value(QStringLiteral("url")).toString(),
            QDateTime::fromString(object.value(QStringLiteral("date")).toString(), Qt::ISODate)};
        // Entries whose path is empty or no longer exists are skipped, so moved or deleted shows
        // drop out of the list.
        if (!project.path.isEmpty() && QFileInfo::exists(project.path))
            projects.append(project);
    }
    return projects;
}

void InterimShowDocuments::addRecentProject(const QString &name, const QUrl &url)
{
    const QString path = url.toLocalFile();
    QList<RecentProject> projects = loadRecentProjects();
    // Any entry for the same path is removed first, so reopening a show moves it to the top
    // instead of listing it twice.
    projects.removeIf([&](const RecentProject &project) { return project.path == path; });
    projects.prepend({name, path, QDateTime::currentDateTime()});
    QJsonArray stored;
    // Capped at maxRecentProjects. For example, 10 stored entries plus a new path keep the new
    // entry and the first 9 old ones.
    for (const RecentProject &project : projects.first(std::min(projects.size(), maxRecentProjects)))
        stored.append(QJsonObject{{QStringLiteral("name"), project.name},
                                  {QStringLiteral("url"), project.path},
                                  {QStringLiteral("date"), project.date.toString(Qt::ISODate)}});
    m_settings->setValue(recentProjectsKey, QJsonDocument(stored).toJson(QJsonDocument::Compact));
}

bool InterimShowDocuments::writeShow(const QString &path, QString *error)
{
    ShowFile show;
    show.showName = m_viewModel->showName();
    // Both timestamps get the current UTC time on every write.
    show.createdAt = QDateTime::currentDateTimeUtc();
    show.modifiedAt = show.createdAt;
    show.cues = m_viewModel->cues();
    show.devices = m_viewModel->casparClient()->devices();
    show.callsheetVersion = m_viewModel->callsheetVersion();
    show.plannedShowStartTime = m_viewModel->plannedShowStartTime();
    show.loopItems = m_viewModel->loopItems();
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves an existing file untouched. The error text comes from the same object.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(show.toJson()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool InterimShowDocuments::quickSave(QWidget *dialogParent)
{
    QString path;
    // Uses the current project path when there is one. Otherwise it asks for a path, and a
    // cancelled dialog returns false with nothing written.
    if (m_viewModel->currentProjectPath())
        path = m_viewModel->currentProjectPath()->toLocalFile();
    if (path.isEmpty()) {
        path = QFileDialog::getSaveFileName(dialogParent, QStringLiteral("Export Show File"),
                                            m_viewModel->showName() + QStringLiteral(".brevantor"),
                                            QStringLiteral("Lumastage show (*.brevantor)"));
        if (path.isEmpty())
            return false;
    }
    QString error;
    // On failure the project path, unsaved flag and recent list stay as they were.
    if (!writeShow(path, &error)) {
        logLine(QStringLiteral("Save failed: ") + path + QStringLiteral(": ") + error);
        QMessageBox::warning(dialogParent, QStringLiteral("Opslaan mislukt"),
                             QStringLiteral("Opslaan mislukt: ") + error);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    m_viewModel->setCurrentProjectPath(url);
    m_viewModel->setHasUnsavedChanges(false);
    addRecentProject(m_viewModel->showName(), url);
    return true;
}

void InterimShowDocuments::exportShowFile(QWidget *dialogParent)
{
    // Does not block: the dialog is window-modal, deletes itself on close and does the write in
    // its fileSelected handler, so this returns before anything is saved.
    auto *panel = new QFileDialog(dialogParent, QStringLiteral("Export Show File"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix is added when the chosen name has none.
    panel->setDefaultSuffix(QString::fromLatin1(ShowFile::fileExtension));
    panel->setNameFilter(QStringLiteral("Lumastage show (*.brevantor)"));
    panel->selectFile(m_viewModel->showName() + QStringLiteral(".brevantor"));
    panel->setWindowModality(Qt::WindowModal);
    // The connection's context is the panel, so the handler goes away with the dialog. On success
    // the exported file becomes the current project, with the same steps as quickSave.
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [this, dialogParent](const QString &path) {
        QString error;
        if (!writeShow(path, &error)) {
            logLine(QStringLiteral("Export failed: ") + path + QStringLiteral(": ") + error);
            QMessageBox::warning(dialogParent, QStringLiteral("Opslaan mislukt"),
                                 QStringLiteral("Opslaan mislukt: ") + error);
            return;
        }
        const QUrl url = QUrl::fromLocalFile(path);
        m_viewModel->setCurrentProjectPath(url);
        m_viewModel->setHasUnsavedChanges(false);
        addRecentProject(m_viewModel->showName(), url);
    });
    panel->open();
}

void InterimShowDocuments::importShowFile(QWidget *dialogParent)
{
    // Works like export: the dialog deletes itself on close, and the loading happens in the
    // fileSelected handler after this method has returned.
    auto *panel = new QFileDialog(dialogParent, QStringLiteral("Import Show File"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setNameFilters({QStringLiteral("Lumastage show (*.brevantor *.json)")});
    panel->setWindowModality(Qt::WindowModal);
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
                     [this](const QString &path) { openShow(QUrl::fromLocalFile(path)); });
    panel->open();
}
