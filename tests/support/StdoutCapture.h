// Captures what the process writes to standard output (the program's diagnostic lines) while it lives. The
// test runner's failure reports still reach the real standard output (see passFailuresThrough).
#pragma once

#include <QString>
#include <QStringList>

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Everything written so far.
    QString text() const;
    QStringList lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }

    // Makes every failed check print its report where standard output went before any capture, while one is
    // running: GoogleTest prints to standard output too, and a captured failure would show no reason.
    static void passFailuresThrough();

private:
    int m_savedFd = -1;
    int m_captureFd = -1;
    QString m_path;
};
