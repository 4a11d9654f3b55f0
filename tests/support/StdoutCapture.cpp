/*
 * Redirects standard output into a temporary file while a capture lives, and restores its previous
 * target when the capture ends, so captures can nest. The outermost capture records the real
 * standard output in realStdoutFd, where the GoogleTest listener writes failure reports past every
 * capture.
 */
#include "StdoutCapture.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Standard output as it was before the outermost capture; -1 while none runs.
int realStdoutFd = -1;

class FailurePassThrough : public ::testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const ::testing::TestPartResult &result) override
    {
        // Without a capture the runner's own report is on standard output already.
        if (!result.failed() || realStdoutFd < 0)
            return;
        const QByteArray report = QByteArray(result.file_name() ? result.file_name() : "unknown file") + ':' +
                                  QByteArray::number(result.line_number()) + ": Failure\n" +
                                  result.message() + '\n';
        for (qsizetype written = 0; written < report.size();) {
            const ssize_t n = ::write(realStdoutFd, report.constData() + written, report.size() - written);
            if (n <= 0)
                return;
            written += n;
        }
    }
};

} // namespace

void StdoutCapture::passFailuresThrough()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailurePassThrough);
}

StdoutCapture::StdoutCapture()
{
    // Flushes first, so text buffered before the capture reaches the old target, not the file.
    std::fflush(stdout);
    QByteArray templ = QDir::temp().filePath(QStringLiteral("lumastage-stdout-XXXXXX")).toLocal8Bit();
    m_captureFd = ::mkstemp(templ.data());
    m_path = QString::fromLocal8Bit(templ);
    m_savedFd = ::dup(STDOUT_FILENO);
    // Only the outermost capture sets this; a nested one saves a duplicate of the outer capture's
    // file.
    if (realStdoutFd < 0)
        realStdoutFd = m_savedFd;
    ::dup2(m_captureFd, STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    ::dup2(m_savedFd, STDOUT_FILENO);
    // Only the capture that recorded it clears it; the listener then prints nothing.
    if (realStdoutFd == m_savedFd)
        realStdoutFd = -1;
    ::close(m_savedFd);
    ::close(m_captureFd);
    QFile::remove(m_path);
}

QString StdoutCapture::text() const
{
    // Puts stdio's buffered text into the file before it is read.
    std::fflush(stdout);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList StdoutCapture::lines() const
{
    return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
