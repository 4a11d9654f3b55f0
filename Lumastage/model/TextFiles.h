// Whole files as the program reads and writes them: only regular files are read, never more than a bound
// that every real file of the kind fits in, and a file is replaced only by a complete new one. Every failure
// comes with the reason the operator is told (the system's own text where the system gave one).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// The largest document the program reads whole: a rundown page or a dashboard page of a very long show stays
// far below it, while a file named by mistake (a disk image, a device) is refused early. Show files have a
// bound of their own (ShowFile::maxFileBytes), as the program writes them itself.
constexpr qint64 documentMaxBytes = 64 * 1024 * 1024;

// The file's bytes, or nothing with the reason in *errorText: it cannot be opened, it is not a regular file
// (a FIFO, a device or a folder, also behind a symbolic link; opening never waits for a writer), or it holds
// more than maxBytes.
std::optional<QByteArray> readRegularFile(const QString &path, QString *errorText = nullptr,
                                          qint64 maxBytes = documentMaxBytes);

// The file's text, or nothing as readRegularFile, or when it is not valid UTF-8 (a sequence cut off at the
// end included).
std::optional<QString> readUtf8File(const QString &path, QString *errorText = nullptr,
                                    qint64 maxBytes = documentMaxBytes);

// Replaces the file at `path` only once all bytes are on the disk; on failure the old file stays as it was
// and false is returned with the reason (for example "No space left on device").
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorText = nullptr);
