/*
 * Copies the countdown template from the program's resources to a path the operator picks. run
 * first checks that the resource exists, then asks through the save panel: the override if one is
 * set, otherwise openSavePanel. In the answer callback it writes the file with writeTo and logs
 * the result; a failure also goes to the failure notice, either the override or showFailure. Both
 * overrides live in function-local statics, so setSavePanel and setFailureNotice affect every
 * later run.
 */
#include "CountdownTemplateExport.h"

#include "model/Log.h"
#include "model/TextFiles.h"
#include "views/style/PlainText.h"
#include "views/style/SavePanel.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <memory>

namespace {

const QString failureTitle = QStringLiteral("Exporteren mislukt");

// A free dialog of its own, not a sheet on the editor; the answer comes once, also when it is closed.
void openSavePanel(QWidget *parent, std::function<void(const std::optional<QString> &)> chosen)
{
    showSavePanel(parent, QStringLiteral("Exporteer Countdown Timer Template"),
                  QStringLiteral("HTML (*.html)"), QStringLiteral("html"),
                  CountdownTemplateExport::fileName(), Qt::ApplicationModal, std::move(chosen));
}

void showFailure(QWidget *parent, const QString &path, const QString &reason)
{
    // The box deletes itself when closed, and open() shows it without blocking the caller.
    auto *box = new QMessageBox(QMessageBox::Warning, failureTitle, QString(), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    setAlertText(box, failureTitle + QStringLiteral(": ") + path, reason);
    box->open();
}

CountdownTemplateExport::SavePanel &savePanel()
{
    // Created on first use and empty until setSavePanel stores a function.
    static CountdownTemplateExport::SavePanel panel;
    return panel;
}

CountdownTemplateExport::FailureNotice &failureNotice()
{
    static CountdownTemplateExport::FailureNotice notice;
    return notice;
}

} // namespace

QString CountdownTemplateExport::resourcePath()
{
    return QStringLiteral(":/countdown/") + fileName();
}

void CountdownTemplateExport::setSavePanel(SavePanel panel)
{
    savePanel() = std::move(panel);
}

void CountdownTemplateExport::setFailureNotice(FailureNotice notice)
{
    failureNotice() = std::move(notice);
}

bool CountdownTemplateExport::writeTo(const QString &path, QString *errorText)
{
    // Reads the whole resource into memory and hands it to writeFileAtomically.
    QFile resource(resourcePath());
    if (!resource.open(QIODevice::ReadOnly)) {
        if (errorText)
            *errorText = resource.errorString();
        return false;
    }
    return writeFileAtomically(path, resource.readAll(), errorText);
}

void CountdownTemplateExport::run(QWidget *parent)
{
    if (!QFile::exists(resourcePath())) {
        logLine(QStringLiteral("Timer template not found in bundle"));
        return;
    }
    // The parent may be gone when the answer comes; the notice then gets a null parent.
    const QPointer<QWidget> owner(parent);
    const SavePanel panel = savePanel() ? savePanel() : SavePanel(openSavePanel);
    panel(parent, [owner](const std::optional<QString> &path) {
        // A cancelled dialog or an empty path writes and logs nothing.
        if (!path || path->isEmpty())
            return;
        QString reason;
        if (writeTo(*path, &reason)) {
            logLine(QStringLiteral("Timer template exported to: ") + *path);
            return;
        }
        logLine(QStringLiteral("Export error: ") + reason);
        const FailureNotice notice = failureNotice() ? failureNotice() : FailureNotice(showFailure);
        notice(owner, *path, reason);
    });
}
