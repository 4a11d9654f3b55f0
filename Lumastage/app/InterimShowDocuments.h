// Show-file operations of the shell until the document library provides them: plain show files only.
#pragma once

#include "ShowDocuments.h"

class CueListViewModel;
class QSettings;

// Reads and writes the show-file form through the model's records, atomically; keeps the recent list under
// "recentProjects". No rundown conversion, no security-scoped bookmarks (Linux has none).
class InterimShowDocuments : public ShowDocuments {
public:
    InterimShowDocuments(CueListViewModel *viewModel, QSettings *settings);

    void newShow() override;
    bool openShow(const QUrl &url) override;
    bool restoreAutosave() override;
    QString autosavePath() const override;
    std::optional<QDateTime> autosaveDate() const override;
    QList<RecentProject> loadRecentProjects() const override;
    void addRecentProject(const QString &name, const QUrl &url) override;
    bool quickSave(QWidget *dialogParent) override;
    void exportShowFile(QWidget *dialogParent) override;
    void importShowFile(QWidget *dialogParent) override;
    void setAutosaveHeld(bool held) override { m_autosaveHeld = held; }
    bool autosaveHeld() const { return m_autosaveHeld; }

    // Writes the show to path; on failure the reason, and the show stays unsaved.
    bool writeShow(const QString &path, QString *error);

private:
    bool applyFile(const QString &path);

    CueListViewModel *m_viewModel = nullptr;
    QSettings *m_settings = nullptr;
    bool m_autosaveHeld = true;
};
