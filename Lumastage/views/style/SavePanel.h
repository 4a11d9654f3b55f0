// The program's save panel: a file dialog that answers exactly once.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Opens a save dialog over parent and calls chosen once: with the path, or with none once the dialog closes
// without one (also at once when there is no parent to open it over).
void showSavePanel(QWidget *parent, const QString &title, const QString &filter, const QString &suffix,
                   const QString &proposedFileName, Qt::WindowModality modality,
                   std::function<void(const std::optional<QString> &)> chosen);
