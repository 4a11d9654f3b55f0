#include "TextFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename T> std::optional<T> failure(QString *errorText, const QString &reason)
{
    if (errorText)
        *errorText = reason;
    return std::nullopt;
}

QString tooLargeText(qint64 maxBytes)
{
    return QStringLiteral("The file is larger than %1 MB.").arg(maxBytes / (1024 * 1024));
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, QString *errorText, qint64 maxBytes)
{
    using Result = QByteArray;
    // Without O_NONBLOCK opening a FIFO waits for a writer that may never come; a regular file reads the
    // same either way. The type is checked on the opened file, so it cannot be swapped in between.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return failure<Result>(errorText, qt_error_string(errno));
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return failure<Result>(errorText, file.errorString());
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return failure<Result>(errorText, qt_error_string(errno));
    if (S_ISDIR(info.st_mode))
        return failure<Result>(errorText, qt_error_string(EISDIR));
    if (!S_ISREG(info.st_mode))
        return failure<Result>(errorText, QStringLiteral("Not a regular file."));
    if (info.st_size > maxBytes)
        return failure<Result>(errorText, tooLargeText(maxBytes));

    // Read in blocks up to one byte past the bound: a file that grows while it is read is still refused,
    // and no more memory is taken than the file holds.
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char block[64 * 1024];
    while (bytes.size() <= maxBytes) {
        const qint64 wanted = std::min<qint64>(qint64(sizeof block), maxBytes + 1 - bytes.size());
        const qint64 read = file.read(block, wanted);
        if (read < 0)
            return failure<Result>(errorText, file.errorString());
        if (read == 0)
            break;
        bytes.append(block, qsizetype(read));
    }
    if (bytes.size() > maxBytes)
        return failure<Result>(errorText, tooLargeText(maxBytes));
    return bytes;
}

std::optional<QString> readUtf8File(const QString &path, QString *errorText, qint64 maxBytes)
{
    const std::optional<QByteArray> bytes = readRegularFile(path, errorText, maxBytes);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return failure<QString>(errorText, QStringLiteral("The file is not UTF-8 text."));
    return text;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorText)
{
    const auto fail = [errorText](const QString &reason) {
        if (errorText)
            *errorText = reason;
        return false;
    };
    QSaveFile file(path);
    // Unbuffered, so that the write that meets a full disk reports it: a buffered QSaveFile flushes in
    // commit(), where the error is lost and a cut-short file can replace the old one as if all went well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        written += count;
    }
    // Some file systems report a full disk or a failing device only when the data goes to the disk.
    if (::fsync(file.handle()) != 0) {
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}
