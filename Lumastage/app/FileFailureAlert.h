// The message that tells the operator a file could not be opened or written, and why.
#pragma once

#include <QString>

class QWidget;

// Waits for the operator's OK. The title says what failed ("Openen mislukt"), the message names the file and
// gives the reason as the system or the reader gave it.
void showFileFailure(QWidget *parent, const QString &title, const QString &path, const QString &reason);
