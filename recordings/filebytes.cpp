/*
 * Compares a file with given bytes, and replaces a file through a temporary one beside it. The
 * temporary is created, given the old mode, written, closed and only then renamed, so a reader of
 * the path meets the old content or the new, not a part. Each failure after creation removes the
 * temporary.
 */
#include "filebytes.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool file_holds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The size test spares reading a file that cannot match.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() != bytes.size())
        return false;
    return file.readAll() == bytes;
}

namespace {

bool write_all(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // A write may take fewer bytes than asked or be interrupted by a signal, so the loop goes
        // on from where it stopped.
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

ReplaceResult replace_file(const QString &path, const QByteArray &bytes, QString *error)
{
    static std::atomic<unsigned> serial{0};
    auto failed = [error](ReplaceResult result) {
        // Reads errno, so it must run before the close or unlink that follows a failure, as either
        // may change it.
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    };
    const QByteArray target = QFile::encodeName(path);
    // A folder where the file should be is never replaced.
    struct stat old;
    const bool existing = ::stat(target.constData(), &old) == 0;
    if (existing && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        return failed(ReplaceResult::OpenFailed);
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Process id and serial keep processes and threads apart; O_EXCL refuses a name left over
        // from earlier, and the next serial is tried.
        temporary = target + ".new." + QByteArray::number(qint64(::getpid())) + '.'
                  + QByteArray::number(serial.fetch_add(1));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failed(ReplaceResult::OpenFailed);
    // The umask narrows the mode given to open but not this one, so the old bits come back
    // exactly.
    if (existing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        const ReplaceResult result = failed(ReplaceResult::OpenFailed);
        ::close(fd);
        ::unlink(temporary.constData());
        return result;
    }
    const bool written = write_all(fd, bytes.constData(), bytes.size());
    const ReplaceResult result = written ? ReplaceResult::Replaced : failed(ReplaceResult::WriteFailed);
    // Some file systems report a failed write only at close, so the rename has to wait for it.
    if (::close(fd) != 0 && result == ReplaceResult::Replaced) {
        const ReplaceResult closing = failed(ReplaceResult::WriteFailed);
        ::unlink(temporary.constData());
        return closing;
    }
    if (result != ReplaceResult::Replaced) {
        ::unlink(temporary.constData());
        return result;
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const ReplaceResult renaming = failed(ReplaceResult::RenameFailed);
        ::unlink(temporary.constData());
        return renaming;
    }
    return ReplaceResult::Replaced;
}
