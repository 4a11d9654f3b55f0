// Captures what the process writes to standard output (the program's diagnostic lines) while it lives.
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

private:
    int m_savedFd = -1;
    int m_captureFd = -1;
    QString m_path;
};
