// Whole text files read as the program's own files are written: UTF-8, all or nothing.
#pragma once

#include <QString>
#include <optional>

// The file's text, or nothing when it is missing, unreadable or not valid UTF-8 (a sequence cut off at the
// end included).
std::optional<QString> readUtf8File(const QString &path);
