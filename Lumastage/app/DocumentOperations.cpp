#include "DocumentOperations.h"

#include "FileFailureAlert.h"

#include <QEventLoop>
#include <QFileDialog>

namespace {
const QString showFileFilter = QStringLiteral("Lumastage show (*.brevantor *.json)");
}

DocumentOperations::DocumentOperations(CueListViewModel *viewModel, QSettings *settings,
                                       const QString &autosavePath)
{
    ShowDocumentHooks hooks;
    // Modal panels: the quit confirmation must know the save's outcome before it answers.
    hooks.chooseSavePath = [this](const QString &proposedFileName, ShowDocumentHooks::PathChosen chosen) {
        const QString path = QFileDialog::getSaveFileName(m_dialogParent, QStringLiteral("Export Show File"),
                                                          proposedFileName, showFileFilter);
        chosen(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    };
    hooks.chooseOpenPath = [this](ShowDocumentHooks::PathChosen chosen) {
        const QString path = QFileDialog::getOpenFileName(m_dialogParent, QStringLiteral("Import Show File"),
                                                          QString(), showFileFilter);
        chosen(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    };
    m_documents = std::make_unique<ShowDocuments>(viewModel, settings, std::move(hooks), autosavePath);
}

bool DocumentOperations::quickSave(QWidget *dialogParent)
{
    m_dialogParent = dialogParent;
    std::optional<DocumentResult> outcome;
    QEventLoop loop;
    m_documents->quickSave([&](const DocumentResult &result) {
        outcome = result;
        loop.quit();
    });
    if (!outcome)
        loop.exec();
    report(*outcome);
    return outcome->succeeded();
}

void DocumentOperations::exportShowFile(QWidget *dialogParent)
{
    m_dialogParent = dialogParent;
    m_documents->exportShowFile([this](const DocumentResult &result) { report(result); });
}

void DocumentOperations::importShowFile(QWidget *dialogParent)
{
    m_dialogParent = dialogParent;
    // A file that cannot be read or is not a show leaves the show as it was; the operator is told why.
    m_documents->importShowFile([this](const DocumentResult &result) {
        if (result.outcome == DocumentResult::Outcome::failed)
            showFileFailure(m_dialogParent, QStringLiteral("Openen mislukt"), result.path, result.errorText);
    });
}

void DocumentOperations::report(const DocumentResult &result)
{
    if (result.outcome == DocumentResult::Outcome::failed)
        showFileFailure(m_dialogParent, QStringLiteral("Opslaan mislukt"), result.path, result.errorText);
}
