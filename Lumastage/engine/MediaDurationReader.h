// The running time of a local media file, read by the media framework without blocking the caller.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The media framework is only ever called on the reader's own threads (MediaDurationReader.cpp): an open that
// takes long or hangs (a slow or network disk) holds up neither the caller nor the time limit.
class MediaDurationReader {
public:
    // Seconds as the framework reports them (finite and above 0), or none with the reason.
    using Completion = std::function<void(std::optional<double> seconds, const QString &error)>;

    // Opens the file (never plays it) and calls completion exactly once on the calling thread: with the
    // duration, with an error, or when the time limit passes. Only regular files are opened, so a device or a
    // pipe cannot hold the reader. A file asked for while it is being read is not opened again: the caller
    // gets the outcome of that read, or its own time limit. Nothing is called once context is gone.
    static void read(const QString &path, QObject *context, Completion completion);

    // How long a file may take to report its duration (scaled for tests by the timer scale).
    static constexpr int timeLimitMs = 15000;
    // How many reads may hang in the backend at once (past their time limit, on a disk that does not
    // answer), each holding a thread until it comes back. Once that many do, a file not being read is not
    // opened: its caller is answered at once as at the time limit.
    static constexpr int hangingReadsLimit = 4;
};
