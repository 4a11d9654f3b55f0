#include "DocumentOperations.h"

#include "FileFailureAlert.h"
#include "model/AppLanguage.h"
#include "views/style/PlainText.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QString showFileFilter = QStringLiteral("Lumastage show (*.brevantor *.json)");

// Asked, modally, when the show was edited while an import read its file. Keeping the show is the default:
// a Space or an Escape meant for the transport bar then loses nothing, and the import can be done again.
bool confirmDiscardingEdits(QWidget *parent)
{
    const bool english = AppLanguage::shared().current() == AppLang::en;
    QMessageBox alert(parent);
    alert.setIcon(QMessageBox::Warning);
    alert.setWindowModality(Qt::ApplicationModal);
    setAlertText(
        &alert, AppLanguage::shared().localized(QStringLiteral("quit.unsaved_title")),
        english ? QStringLiteral("The show was changed while the file was being read. Importing replaces "
                                 "the show, and these changes are lost.")
                : QStringLiteral("De show is gewijzigd terwijl het bestand werd gelezen. Importeren "
                                 "vervangt de show, en deze wijzigingen gaan verloren."));
    QPushButton *replace = alert.addButton(english ? QStringLiteral("Import") : QStringLiteral("Importeren"),
                                           QMessageBox::DestructiveRole);
    QPushButton *keep = alert.addButton(
        english ? QStringLiteral("Keep Show") : QStringLiteral("Show Behouden"), QMessageBox::RejectRole);
    alert.setDefaultButton(keep);
    alert.setEscapeButton(keep);
    alert.exec();
    return alert.clickedButton() == replace;
}
} // namespace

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
    hooks.confirmDiscardingEdits = [this](ShowDocumentHooks::Answered answered) {
        answered(confirmDiscardingEdits(m_dialogParent));
    };
    m_documents = std::make_unique<ShowDocuments>(viewModel, settings, std::move(hooks), autosavePath);
    QObject::connect(m_documents.get(), &ShowDocuments::autosaveFailed, m_documents.get(),
                     [this](const QString &errorText) {
                         if (m_autosaveReport)
                             m_autosaveReport(errorText);
                     });
    QObject::connect(m_documents.get(), &ShowDocuments::autosaved, m_documents.get(), [this] {
        if (m_autosaveReport)
            m_autosaveReport(std::nullopt);
    });
}

DocumentOperations::~DocumentOperations()
{
    m_closing = true;
    m_documents.reset();
}

ShellDocuments::OpenDone DocumentOperations::whileOpen(OpenDone done)
{
    return [this, done = std::move(done)](bool opened, const QString &errorText) {
        if (!m_closing)
            done(opened, errorText);
    };
}

void DocumentOperations::setAutosaveReport(std::function<void(const std::optional<QString> &)> report)
{
    m_autosaveReport = std::move(report);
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
        if (result.outcome == DocumentResult::Outcome::failed && !m_closing)
            showFileFailure(m_dialogParent, QStringLiteral("Openen mislukt"), result.path, result.errorText);
    });
}

void DocumentOperations::report(const DocumentResult &result)
{
    if (result.outcome == DocumentResult::Outcome::failed)
        showFileFailure(m_dialogParent, QStringLiteral("Opslaan mislukt"), result.path, result.errorText);
}
