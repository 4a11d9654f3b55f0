// The show-file operations that the shell calls: new, open, restore, save, recent projects, autosave hold.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

// One recorded recent project; the path is its identity.
struct RecentProject {
    QString name;
    QString path;
    QDateTime date;
};

// The shell reaches the document operations only through this, so that the start screen, the menus and the
// quit confirmation need not know who writes the files. Everything runs on the GUI thread.
class ShowDocuments {
public:
    virtual ~ShowDocuments() = default;

    virtual void newShow() = 0;
    // False, with the show untouched, when the file cannot be read or is not a show.
    virtual bool openShow(const QUrl &url) = 0;
    virtual bool restoreAutosave() = 0;
    virtual QString autosavePath() const = 0;
    virtual std::optional<QDateTime> autosaveDate() const = 0;
    // Only the entries whose file can still be found, most recent first.
    virtual QList<RecentProject> loadRecentProjects() const = 0;
    // The project moves to the front under the given name.
    virtual void addRecentProject(const QString &name, const QUrl &url) = 0;
    // Writes the show to its file, or asks for one (modal) when it has none. True only when the show is on
    // disk afterwards; a failure has been shown to the operator before this returns.
    virtual bool quickSave(QWidget *dialogParent) = 0;
    // The save panel "Export Show File", then the write; returns before the panel closes.
    virtual void exportShowFile(QWidget *dialogParent) = 0;
    // The open panel "Import Show File", then the show is applied; returns before the panel closes.
    virtual void importShowFile(QWidget *dialogParent) = 0;
    // While held, the periodic autosave writes nothing: the previous run's autosave must survive the start
    // screen.
    virtual void setAutosaveHeld(bool held) = 0;
};
