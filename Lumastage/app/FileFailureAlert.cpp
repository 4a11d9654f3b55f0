/*
 * Shows a modal warning naming the failed action and the file, passes the reason to setAlertText,
 * and blocks until OK.
 */
#include "FileFailureAlert.h"

#include "views/style/PlainText.h"

#include <QMessageBox>

void showFileFailure(QWidget *parent, const QString &title, const QString &path, const QString &reason)
{
    QMessageBox box(QMessageBox::Warning, title, QString(), QMessageBox::Ok, parent);
    setAlertText(&box, title + QStringLiteral(": ") + path, reason);
    box.exec();
}
