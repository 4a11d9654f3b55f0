// Runs one test of this executable again in a child process on a D-Bus session of its own that offers no
// service at all: no Secret Service answers there, and none can be started on demand.
#pragma once

#include <QByteArray>
#include <QString>

class QProcessEnvironment;

namespace BareSessionBus {

struct ChildRun {
    int exitCode = -1;
    QByteArray output;
};

// Writes a session bus configuration listening in busDir with no service directories: nothing can be started
// on demand there, not even gnome-keyring. False when the file cannot be written.
bool writeConfig(const QString &configPath, const QString &busDir);
// Points the home and runtime folders of a child at fresh ones.
void useFreshHome(QProcessEnvironment &environment, const QString &home, const QString &runtime);

// True in the child: the test then does its part and returns.
bool isChild();
// Runs the tests that gtestFilter names in the child and waits for it (bounded); its home and runtime folders
// are fresh and empty.
ChildRun runChild(const QString &gtestFilter);

} // namespace BareSessionBus
