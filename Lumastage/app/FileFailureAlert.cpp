#include "FileFailureAlert.h"

#include <QMessageBox>

void showFileFailure(QWidget *parent, const QString &title, const QString &path, const QString &reason)
{
    QMessageBox box(QMessageBox::Warning, title, title + QStringLiteral(": ") + path, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(reason);
    box.exec();
}
