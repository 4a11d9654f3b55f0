// Runs one test of this executable again in a child process on a D-Bus session of its own that offers no
// service at all: no Secret Service answers there, and none can be started on demand.
#pragma once

#include <QByteArray>
#include <QString>

namespace BareSessionBus {

struct ChildRun {
    int exitCode = -1;
    QByteArray output;
};

// True in the child: the test then does its part and returns.
bool isChild();
// Runs the tests that gtestFilter names in the child and waits for it (bounded); its home and runtime folders
// are fresh and empty.
ChildRun runChild(const QString &gtestFilter);

} // namespace BareSessionBus
