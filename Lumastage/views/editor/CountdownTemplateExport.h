// Hands the operator a copy of the countdown template that ships with the program, for the playout server's
// template folder: a save dialog asks where, and the copy replaces a file there only once it is complete.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class CountdownTemplateExport {
public:
    // Where the template lies among the program's resources.
    static QString resourcePath();
    static QString fileName() { return QStringLiteral("COUNTDOWN_TIMER.html"); }

    // Asks where to save the template, then writes it there; a failure is logged and shown to the operator.
    static void run(QWidget *parent);
    // Writes the template to path atomically; false with the reason when it could not.
    static bool writeTo(const QString &path, QString *errorText = nullptr);

    // The dialog that asks for the file: chosen gets the path, or none when the operator cancelled.
    using SavePanel =
        std::function<void(QWidget *parent, std::function<void(const std::optional<QString> &)>)>;
    // How a failed export is told to the operator.
    using FailureNotice = std::function<void(QWidget *parent, const QString &path, const QString &reason)>;
    // Replace the dialog and the notice (tests); an empty function brings back the program's own.
    static void setSavePanel(SavePanel panel);
    static void setFailureNotice(FailureNotice notice);
};
