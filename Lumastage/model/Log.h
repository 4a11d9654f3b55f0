// Diagnostics: plain lines on standard output, flushed at once.
#pragma once

#include <QString>

void logLine(const QString &line);
