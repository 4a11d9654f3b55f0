// Which threads call into the media backend: the calls of Qt's FFmpeg backend that open, probe, seek and
// close a file, counted by the thread they come from; and opens of a chosen file held in the backend, as on a
// disk that hangs.
#pragma once

#include <QString>
#include <QStringList>

// Counts from construction on; one at a time. The backend's calls pass through this test program's own
// definitions of the FFmpeg functions (exported by name, see lumastage_count_media_backend_calls in
// tests/CMakeLists.txt), which count them and pass them on.
class MediaBackendCalls {
public:
    MediaBackendCalls();
    // Lets every held open go on.
    ~MediaBackendCalls();
    // How often the function was called, from any thread.
    int count(const QString &function) const;
    // The calls made from the GUI thread, by function name, in order.
    QStringList onGuiThread() const;

    // From now on, opens of a file of that name (without its folder) wait in the backend until release().
    // Opens on the GUI thread are never held: a test whose own thread opened the file would hang instead of
    // failing.
    void holdOpens(const QString &fileName);
    void release();
    // How many opens wait in the hold now.
    int heldOpens() const;
};
