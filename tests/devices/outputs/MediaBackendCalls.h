// Which threads call into the media backend: the calls of Qt's FFmpeg backend that open, seek and close a
// file, counted by the thread they come from.
#pragma once

#include <QString>
#include <QStringList>

// Counts from construction on; one at a time. The backend's calls pass through this test program's own
// definitions of the FFmpeg functions (exported by name, see CMakeLists.txt), which count them and pass them
// on.
class MediaBackendCalls {
public:
    MediaBackendCalls();
    ~MediaBackendCalls();
    // How often the function was called, from any thread.
    int count(const QString &function) const;
    // The calls made from the GUI thread, by function name, in order.
    QStringList onGuiThread() const;
};
