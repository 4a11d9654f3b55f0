// The shell's document operations over the show-document library, with the window's file dialogs.
#pragma once

#include "ShellDocuments.h"
#include "documents/ShowDocuments.h"

#include <QList>
#include <QPointer>
#include <memory>

class CueListViewModel;
class QMessageBox;
class QSettings;

class DocumentOperations : public ShellDocuments {
public:
    DocumentOperations(CueListViewModel *viewModel, QSettings *settings,
                       const QString &autosavePath = ShowDocuments::defaultAutosavePath());
    ~DocumentOperations() override;

    void newShow() override { m_documents->newShow(); }
    void openShow(const QUrl &url, OpenDone done) override
    {
        m_documents->openShowInBackground(url.toLocalFile(), whileOpen(std::move(done)));
    }
    void restoreAutosave(OpenDone done) override
    {
        m_documents->restoreAutosaveInBackground(whileOpen(std::move(done)));
    }
    QString autosavePath() const override { return m_documents->autosavePath(); }
    std::optional<QDateTime> autosaveDate() const override { return m_documents->autosaveDate(); }
    QList<RecentProject> loadRecentProjects() const override { return m_documents->recentProjects(); }
    void addRecentProject(const QString &name, const QUrl &url) override
    {
        m_documents->addRecentProject(name, url.toLocalFile());
    }
    bool quickSave(QWidget *dialogParent) override;
    void exportShowFile(QWidget *dialogParent) override;
    void importShowFile(QWidget *dialogParent) override;
    void releaseAutosaveHold() override { m_documents->releaseAutosaveHold(); }
    std::function<void()> holdReads() override { return m_documents->holdReads(); }
    void setAutosaveReport(std::function<void(const std::optional<QString> &errorText)> report) override;

    ShowDocuments &documents() const { return *m_documents; }

private:
    // Tells the operator why a save or an import did not happen; a cancelled panel needs no words.
    void report(const DocumentResult &result);
    // `done` for as long as these operations stand: once they close, so does the window that asked.
    OpenDone whileOpen(OpenDone done);

    std::unique_ptr<ShowDocuments> m_documents;
    // The window the panels and messages belong to; set by each call.
    QPointer<QWidget> m_dialogParent;
    std::function<void(const std::optional<QString> &)> m_autosaveReport;
    // Set while the documents close: a read they end then is told so, but the window that would show or ask
    // anything about it is closing too (or gone, at the program's end), and a message box there would hold
    // up the quit.
    bool m_closing = false;
    // The questions about edits made during an import that are still open.
    QList<QPointer<QMessageBox>> m_questions;
};
