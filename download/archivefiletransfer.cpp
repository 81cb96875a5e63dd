/*
 * Downloads one file through a worker thread, retries failed attempts and reports the result once
 * through ended(). begin() starts an attempt that writes to a part file; thread_failed() schedules
 * another or gives up, and thread_finished() checks the SHA-256 and renames the part file to its
 * registered path. m_generation numbers the attempts, so reports and timers from an earlier one
 * can be told apart. m_waiting marks the pause between two attempts.
 */
#include "archivefiletransfer.h"

#include "downloadheaders.h"
#include "sha256digest.h"
#include "wzdownload_thread.h"

#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// One value for the whole process: set_retry_base_delay() affects every transfer from its next
// failure on.
int &base_delay()
{
    static int milliseconds = 1000;
    return milliseconds;
}

// What kind of answer ended an attempt, from what the server answered.
TransferOutcome::Kind failure_kind(const DownloadHeaders &headers)
{
    using K = TransferOutcome::Kind;
    // The order decides: an HTML answer marked not_a_file is a PageAnswer even when error_answer()
    // is true as well. NetworkError is what remains when none of the tests fits.
    if (headers.not_a_file && headers.content_type.contains(QLatin1String("html")))
        return K::PageAnswer;
    if (headers.not_a_file && headers.content_type.contains(QLatin1String("json")))
        return K::CodeAnswer;
    if (headers.error_answer())
        return K::ErrorStatus;
    return K::NetworkError;
}
}

ArchiveFileTransfer::ArchiveFileTransfer(QObject *parent) : QObject(parent) {}

ArchiveFileTransfer::~ArchiveFileTransfer()
{
    drop_thread();
}

void ArchiveFileTransfer::set_retry_base_delay(int milliseconds)
{
    base_delay() = milliseconds;
}

int ArchiveFileTransfer::retry_base_delay()
{
    return base_delay();
}

QString ArchiveFileTransfer::with_file_hash(const QString &url)
{
    // The tests are case-sensitive and look at the whole address, not just its ending. An address
    // that already has file_hash is returned as it is, so the item is not added twice.
    if (url.contains(QLatin1String(".exe")) || url.contains(QLatin1String(".dmg")) || url.contains(QLatin1String(".zip"))
        || url.contains(QLatin1String("file_hash")))
        return url;
    // A query item, so that an address without query gets "?file_hash=1".
    QUrl address(url, QUrl::TolerantMode);
    // Starts from the existing query, so "?id=5" becomes "?id=5&file_hash=1".
    QUrlQuery query(address);
    query.addQueryItem(QStringLiteral("file_hash"), QStringLiteral("1"));
    address.setQuery(query);
    return address.toString(QUrl::FullyEncoded);
}

void ArchiveFileTransfer::start(const DownloadFileRecord &record)
{
    // Ends a running transfer first and waits for its thread, so two threads never write for the
    // same object.
    stop();
    m_record = record;
    m_url = with_file_hash(record.get_file_url());
    m_retries.reset();
    begin();
}

void ArchiveFileTransfer::stop()
{
    // A retry timer already running is not cancelled; it finds this flag false when it fires and
    // emits retry_cancelled().
    m_waiting = false;
    drop_thread();
}

void ArchiveFileTransfer::drop_thread()
{
    if (!m_thread)
        return;
    // Waits for the thread, which removes what it wrote.
    m_thread->disconnect(this);
    // The order matters: destroying a QThread that is still running aborts the program, so it is
    // told to stop and waited for before the delete. The caller blocks meanwhile.
    m_thread->set_stop();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void ArchiveFileTransfer::begin()
{
    // Callbacks keep the number of their own attempt and drop out once it differs. Between
    // drop_thread() and the next begin() the number is still the same, which is why they test
    // m_thread too.
    ++m_generation;
    m_waiting = false;
    m_received = 0;
    const QString part = FileTransfer::part_path(m_record.get_register_path());
    // A crash may have left one: the body is written whole from its first byte.
    QFile::remove(part);
    // Receivers get the address from the record, without the file_hash item that m_url may carry.
    emit attempt(m_record.get_file_url());
    m_thread = new WZDownload_thread(m_url, part);
    m_thread->set_hash_output(true);
    // Reports come queued: one of a thread dropped since is not this attempt's.
    const quint64 generation = m_generation;
    connect(m_thread, &WZDownload_thread::downloadProgress, this, [this, generation](qint64 received, qint64 total) {
        if (generation != m_generation || !m_thread)
            return;
        m_received = received;
        emit progress(received, total);
    });
    connect(m_thread, &WZDownload_thread::download_finished, this, [this, generation](const QString &announced) {
        if (generation == m_generation && m_thread)
            thread_finished(announced);
    });
    connect(m_thread, &WZDownload_thread::download_error, this, [this, generation](const QString &url, const QString &error) {
        if (generation == m_generation && m_thread)
            thread_failed(url, error);
    });
    connect(m_thread, &WZDownload_thread::statusChanged, this, [this, generation] {
        if (generation == m_generation && m_thread)
            emit changed();
    });
    m_thread->start();
}

void ArchiveFileTransfer::thread_failed(const QString &url, const QString &error)
{
    emit attempt_failed(url, error);
    if (!m_thread)
        return; // stopped by a receiver
    // A negative delay means that no retry is left, and the failure becomes final below.
    const int delay = m_retries.next(base_delay());
    if (delay >= 0) {
        // Set before the signal, so that a receiver of retrying() can call stop() and have the
        // flag stay cleared.
        m_waiting = true;
        emit retrying(m_retries.done(), delay, url);
        drop_thread();
        // If start() was called during the wait, the generation has moved on and the timer does
        // nothing. After a mere stop() it is unchanged, and the cleared m_waiting leads to
        // retry_cancelled().
        QTimer::singleShot(delay, this, [this, generation = m_generation] {
            if (generation != m_generation)
                return;
            if (!m_waiting) {
                emit retry_cancelled();
                return;
            }
            begin();
        });
        return;
    }
    TransferOutcome outcome;
    m_thread->set_stop();
    // The headers and the answer are read only once the thread has ended, and before drop_thread()
    // deletes the object that holds them.
    m_thread->wait();
    outcome.kind = failure_kind(m_thread->headers());
    outcome.answer = m_thread->answer();
    outcome.cause = error;
    drop_thread();
    end(outcome);
}

void ArchiveFileTransfer::thread_finished(QString announced)
{
    using K = TransferOutcome::Kind;
    m_thread->set_stop();
    m_thread->wait();
    TransferOutcome outcome;
    outcome.answer = m_thread->answer();
    // Copied out now, because drop_thread() deletes the thread object.
    QString actual = m_thread->written_sha256();
    drop_thread();

    const QString path = m_record.get_register_path();
    const QString part = FileTransfer::part_path(path);
    outcome.expected = m_record.get_sha256().toLower();
    announced.remove(QStringLiteral("\r\n"));
    announced = announced.trimmed();
    if (!QFile::exists(part)) {
        // A digest came without a byte of body.
        outcome.kind = K::RenameFailed;
        outcome.cause = QString::fromLocal8Bit(std::strerror(ENOENT));
        end(outcome);
        return;
    }
    // When the thread supplies no digest, the part file is read again to get one.
    if (actual.isEmpty())
        actual = QString::fromLatin1(Sha256Digest::of_file(part));
    outcome.sha256 = actual;
    // The digest has to match the record's, if it has one, and the announced one, if that is 64
    // characters long, the length of a SHA-256 in hex. An announced text of another length is not
    // compared.
    if (actual.isEmpty() || (!outcome.expected.isEmpty() && actual != outcome.expected)
        || (announced.size() == 64 && actual != announced.toLower())) {
        QFile::remove(part);
        outcome.kind = K::DigestMismatch;
        end(outcome);
        return;
    }
    // Replaces a file of that name in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        outcome.kind = K::RenameFailed;
        // errno is read before QFile::remove() below can change it.
        outcome.cause = QString::fromLocal8Bit(std::strerror(errno));
        outcome.sha256.clear();
        QFile::remove(part);
        end(outcome);
        return;
    }
    outcome.kind = K::Complete;
    end(outcome);
}

void ArchiveFileTransfer::end(TransferOutcome outcome)
{
    // This is the count from the last progress report of the current attempt, not the size of the
    // file on disk.
    outcome.bytes = m_received;
    emit ended(outcome);
}
