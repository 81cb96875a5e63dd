/*
 * Lets a file be written under a temporary name and appear under its final one only when complete.
 * open() reserves the name, the writer fills path(), and commit() syncs and renames; discard()
 * cleans up on failure, reopening and destruction.
 */
#include "pendingoutput.h"

#include "writefailure.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

PendingOutput::PendingOutput(QString final_path) : m_final(std::move(final_path)) {}

PendingOutput::~PendingOutput()
{
    discard();
}

bool PendingOutput::open()
{
    discard();
    m_failure.clear();
    const QFileInfo target(m_final);
    const QString suffix = target.suffix();
    // For "a.b.mp4" the stem is "a.b" and the temporary name ".a.b.<random>.mp4".
    const QString stem = suffix.isEmpty() ? target.fileName() : target.completeBaseName();
    const QString head = target.absolutePath() + QStringLiteral("/.") + stem + QLatin1Char('.');
    const QString tail = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // Created as any new file is (the umask decides its rights), never over
    // one already there.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = head + QString::number(QRandomGenerator::global()->generate(), 36) + tail;
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_path = name;
            return true;
        }
        // Only a name clash is worth another random name; other errors would repeat.
        if (errno != EEXIST) {
            m_failure = WriteFailure::from_errno(errno);
            return false;
        }
    }
    m_failure = WriteFailure::from_errno(EEXIST);
    return false;
}

bool PendingOutput::commit()
{
    m_failure.clear();
    if (m_path.isEmpty())
        return false;
    const QByteArray from = QFile::encodeName(m_path);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    // Synced before the rename, so the final name does not point to data still unwritten.
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    // Saved now because close() may change errno.
    int cause = ok ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    // rename() replaces a file already there in one step.
    if (ok && std::rename(from.constData(), QFile::encodeName(m_final).constData()) != 0) {
        ok = false;
        cause = errno;
    }
    if (!ok) {
        m_failure = WriteFailure::from_errno(cause);
        discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing it leaves discard() nothing to remove.
    m_path.clear();
    return true;
}

void PendingOutput::discard()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_path.clear();
}
