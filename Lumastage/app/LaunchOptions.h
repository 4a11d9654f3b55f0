// What the program is asked to do on its command line: start (with a file to open, or none), or print its
// help, its version or a mistake and end without opening a window.
#pragma once

#include <QString>
#include <QStringList>

struct LaunchOptions {
    enum class Action { run, printAndExit };

    // arguments as the process got them, the program's own path first.
    static LaunchOptions parse(const QStringList &arguments);
    // The same line without the options the GUI toolkit takes for itself (-platform, -style, -reverse, ...),
    // so the line can be read before the application connects to a display: a mistake gets the usage text
    // also where there is no display.
    static QStringList withoutToolkitOptions(const QStringList &arguments);

    Action action = Action::run;
    // For printAndExit: 0 for help and version, 1 for a mistake on the command line.
    int exitCode = 0;
    // For printAndExit: the text, for standard output with exit code 0, for standard error otherwise.
    QString output;
    // For run: the show file or rundown JSON to open at launch, as given; empty when none was.
    QString file;
};
