#include "DocumentOperations.h"

#include "FileFailureAlert.h"
#include "model/AppLanguage.h"
#include "views/style/PlainText.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <utility>

namespace {
const QString showFileFilter = QStringLiteral("Lumastage show (*.brevantor *.json)");

// Asked when the show was edited after the import was asked for. Keeping the show is the default: a Space or
// an Escape meant for the transport bar then loses nothing, and the import can be done again. The box does
// not block: it goes with its window, and an answer that never comes keeps the show.
QMessageBox *askToDiscardEdits(QWidget *parent, ShowDocumentHooks::Answered answered)
{
    const bool english = AppLanguage::shared().current() == AppLang::en;
    auto *alert = new QMessageBox(parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    setAlertText(
        alert, AppLanguage::shared().localized(QStringLiteral("quit.unsaved_title")),
        english ? QStringLiteral("The show was changed while the file was being read. Importing replaces "
                                 "the show, and these changes are lost.")
                : QStringLiteral("De show is gewijzigd terwijl het bestand werd gelezen. Importeren "
                                 "vervangt de show, en deze wijzigingen gaan verloren."));
    QPushButton *replace = alert->addButton(english ? QStringLiteral("Import") : QStringLiteral("Importeren"),
                                            QMessageBox::DestructiveRole);
    QPushButton *keep = alert->addButton(
        english ? QStringLiteral("Keep Show") : QStringLiteral("Show Behouden"), QMessageBox::RejectRole);
    alert->setDefaultButton(keep);
    alert->setEscapeButton(keep);
    // Answered once: by a button, or by the box going unanswered with its window or these operations.
    auto once = std::make_shared<ShowDocumentHooks::Answered>(std::move(answered));
    const auto answer = [once](bool replace) {
        if (*once)
            std::exchange(*once, nullptr)(replace);
    };
    const QPointer<QPushButton> replaceButton(replace);
    QObject::connect(alert, &QDialog::finished, alert, [alert, replaceButton, answer] {
        answer(replaceButton && alert->clickedButton() == replaceButton);
    });
    QObject::connect(alert, &QObject::destroyed, [answer] { answer(false); });
    alert->open();
    return alert;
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
        m_questions.removeAll(nullptr);
        m_questions.append(askToDiscardEdits(m_dialogParent, std::move(answered)));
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
    // Unanswered, a question keeps the show; its answer reaches the import's completion here, while these
    // operations still stand.
    for (const QPointer<QMessageBox> &question : std::exchange(m_questions, {}))
        delete question;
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
