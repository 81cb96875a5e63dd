#include "logger.h"

#include "http_singleton.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Once a line takes the file past this size, the file starts afresh.
constexpr qint64 kMaxLogFileSize = 15000000;

struct LogState
{
    pthread_mutex_t mutex;
    QByteArray directory;
    QByteArray path;
    FILE *file = nullptr;
    qint64 size = 0;
    bool initialised = false;
};

// Built on the first message and never destroyed: threads may still log while
// the process exits.
LogState &logState()
{
    static LogState *const state = [] {
        auto *s = new LogState;
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        // A second lock from the same thread fails instead of dead-locking.
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&s->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        const QString dir = QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label();
        s->directory = QFile::encodeName(dir);
        s->path = QFile::encodeName(dir + QLatin1Char('/') + Http_singleton::log_file_name());
        return s;
    }();
    return *state;
}

FILE *openLogFile(const QByteArray &path, bool truncate)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.constData(), flags, 0600);
    if (fd < 0)
        return nullptr;
    FILE *file = ::fdopen(fd, truncate ? "wb" : "ab");
    if (!file)
        ::close(fd);
    return file;
}

// Called with the mutex held.
void openOnce(LogState &s)
{
    if (s.initialised)
        return;
    s.initialised = true;
    struct stat st;
    if (::stat(s.directory.constData(), &st) != 0)
        ::mkdir(s.directory.constData(), 0700);
    s.file = openLogFile(s.path, false);
    if (s.file && ::fseeko(s.file, 0, SEEK_END) == 0) {
        const off_t end = ::ftello(s.file);
        s.size = end < 0 ? 0 : end;
    }
}

// Called with the mutex held, so no other thread writes between the emptying
// and the reopening.
void startAfresh(LogState &s)
{
    ::fclose(s.file);
    s.file = nullptr;
    s.size = 0;
    FILE *emptied = openLogFile(s.path, true);
    if (!emptied)
        return;
    ::fclose(emptied);
    s.file = openLogFile(s.path, false);
}

void writeToFile(const QByteArray &line, bool toFile)
{
    LogState &s = logState();
    if (::pthread_mutex_lock(&s.mutex) != 0)
        return;
    openOnce(s);
    if (s.file && toFile) {
        const size_t written = ::fwrite(line.constData(), 1, size_t(line.size()), s.file);
        ::fflush(s.file);
        s.size += qint64(written);
        if (s.size > kMaxLogFileSize)
            startAfresh(s);
    }
    ::pthread_mutex_unlock(&s.mutex);
}

void dropPrefix(LogState &s, qint64 sent)
{
    if (s.file)
        ::fflush(s.file);
    struct stat st;
    const qint64 size = ::stat(s.path.constData(), &st) == 0 ? qint64(st.st_size) : 0;
    if (sent >= 0 && size < sent)
        return;  // started afresh since it was read
    QByteArray tail;
    if (sent >= 0 && size > sent) {
        if (FILE *in = ::fopen(s.path.constData(), "rb")) {
            if (::fseeko(in, off_t(sent), SEEK_SET) == 0) {
                tail.resize(size - sent);
                tail.resize(qsizetype(::fread(tail.data(), 1, size_t(tail.size()), in)));
            }
            ::fclose(in);
        }
    }
    if (s.file)
        ::fclose(s.file);
    s.file = openLogFile(s.path, true);
    s.size = 0;
    if (s.file && !tail.isEmpty()) {
        s.size = qint64(::fwrite(tail.constData(), 1, size_t(tail.size()), s.file));
        ::fflush(s.file);
    }
    if (s.file) {
        ::fclose(s.file);
        s.file = openLogFile(s.path, false);
    }
}

QString levelPrefixed(QtMsgType type, const QString &masked)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("{Debug} %1").arg(masked);
    case QtInfoMsg:
        return masked;
    case QtWarningMsg:
        return QStringLiteral("{Warning} %1").arg(masked);
    case QtCriticalMsg:
        return QStringLiteral("{Critical} %1").arg(masked);
    case QtFatalMsg:
        return QStringLiteral("{Fatal} %1").arg(masked);
    }
    return masked;
}

thread_local bool t_inHandler = false;

} // namespace

QString logFilePath()
{
    return QFile::decodeName(logState().path);
}

void logTruncateSent(qint64 sentBytes)
{
    LogState &s = logState();
    if (::pthread_mutex_lock(&s.mutex) != 0)
        return;
    openOnce(s);
    dropPrefix(s, sentBytes);
    ::pthread_mutex_unlock(&s.mutex);
}

void installMessageHandler()
{
    qInstallMessageHandler(messageHandler);
}

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // A message raised while this thread is already inside the handler goes to
    // the standard error only, masked like any other.
    if (t_inHandler) {
        const QByteArray raw = redactSecrets(message).toUtf8() + '\n';
        ::fwrite(raw.constData(), 1, size_t(raw.size()), stderr);
        return;
    }
    t_inHandler = true;

    const QString stamp = QStringLiteral("[%1] ").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")));
    QByteArray line = (stamp + levelPrefixed(type, redactSecrets(message))).toUtf8();
    line.append('\n');
    ::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    writeToFile(line, type != QtWarningMsg);

    t_inHandler = false;
}

void logLine(const QString &text)
{
    if (Http_singleton::instance()->get_log_level() > 0)
        qDebug() << text;
}

void logText(const char *text)
{
    logLine(QString::fromUtf8(text));
}
