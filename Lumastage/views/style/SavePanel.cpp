/*
 * Opens a non-blocking save dialog and reports its outcome through one callback.
 */
#include "SavePanel.h"

#include <QFileDialog>
#include <memory>

void showSavePanel(QWidget *parent, const QString &title, const QString &filter, const QString &suffix,
                   const QString &proposedFileName, Qt::WindowModality modality,
                   std::function<void(const std::optional<QString> &)> chosen)
{
    if (!parent) {
        chosen(std::nullopt);
        return;
    }
    auto *panel = new QFileDialog(parent, title);
    // The dialog deletes itself once closed, so nothing else needs to free it.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(filter);
    panel->setDefaultSuffix(suffix);
    panel->selectFile(proposedFileName);
    panel->setWindowModality(modality);
    // A save emits both fileSelected and finished; the flag both handlers share lets whichever
    // runs first answer and silences the other.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [chosen, answered](const QString &path) {
        *answered = true;
        chosen(path);
    });
    QObject::connect(panel, &QFileDialog::finished, panel, [chosen, answered] {
        if (!*answered) {
            *answered = true;
            chosen(std::nullopt);
        }
    });
    // open() returns at once; chosen runs later from the event loop.
    panel->open();
}
