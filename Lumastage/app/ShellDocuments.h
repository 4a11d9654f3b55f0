// The show-file operations as the start screen, the menus and the quit confirmation call them.
#pragma once

#include "documents/RecentProject.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

// The shell reaches the document operations only through this, so that its screens can be tested over any
// implementation. Everything runs on the GUI thread.
class ShellDocuments {
public:
    virtual ~ShellDocuments() = default;

    virtual void newShow() = 0;
    // Told once the show is in the model (true), or that nothing was opened and why (false, the show
    // untouched): the file cannot be read or is not a show. Called later, from the event loop, or at once for
    // a refusal; not at all when the documents close first, as the window that asked closes with them.
    using OpenDone = std::function<void(bool opened, const QString &errorText)>;
    virtual void openShow(const QUrl &url, OpenDone done) = 0;
    virtual void restoreAutosave(OpenDone done) = 0;
    virtual QString autosavePath() const = 0;
    virtual std::optional<QDateTime> autosaveDate() const = 0;
    // Only the entries whose file can still be found, most recent first.
    virtual QList<RecentProject> loadRecentProjects() const = 0;
    // The project moves to the front under the given name.
    virtual void addRecentProject(const QString &name, const QUrl &url) = 0;
    // Writes the show to its file, or asks for one when it has none, and returns once that is over. True only
    // when the show is on disk; a failure has been shown to the operator before this returns.
    virtual bool quickSave(QWidget *dialogParent) = 0;
    virtual void exportShowFile(QWidget *dialogParent) = 0;
    virtual void importShowFile(QWidget *dialogParent) = 0;
    // Keeps opens and imports whose file has been read from the show until the returned action is run; a
    // hold never let go ends with the documents.
    virtual std::function<void()> holdReads()
    {
        return [] {};
    }
    // Held from the start: the previous run's autosave must survive the start screen. Released once.
    virtual void releaseAutosaveHold() = 0;
    // Told of every autosave that ran: no value when the file was written, else the system's reason.
    virtual void setAutosaveReport(std::function<void(const std::optional<QString> &errorText)> report)
    {
        (void)report;
    }
};
