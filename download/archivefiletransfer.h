#pragma once

#include "downloadfilerecord.h"
#include "filetransfer.h"

#include <QObject>
#include <QString>

class WZDownload_thread;

// One file of an archive download, fetched by a transfer thread into
// "<register path>.part". Once the body came it is checked against the digest
// of its record and the one the server announced, and takes its name only
// when both match; the file that held that name before stays otherwise. A
// failed attempt is made again after a delay that doubles each time (at most
// five retries). Runs on the thread it was made on; no widgets.
class ArchiveFileTransfer : public QObject
{
    Q_OBJECT
public:
    explicit ArchiveFileTransfer(QObject *parent = nullptr);
    ~ArchiveFileTransfer() override;

    // The delay before the first retry (1000 ms; tests shorten it).
    static void set_retry_base_delay(int milliseconds);
    static int retry_base_delay();
    // The address asked for: the server adds the file's digest on "file_hash=1"
    // (installers and zip files are fetched as they are named).
    static QString with_file_hash(const QString &url);

    // A new transfer of the record's file; one still running is dropped first
    // (silently), and a temporary file left by an earlier one is removed.
    void start(const DownloadFileRecord &record);
    // Ends the running attempt, or the wait before the next one, without an
    // outcome; the temporary file is removed.
    void stop();
    bool running() const { return m_thread != nullptr || m_waiting; }
    DownloadFileRecord record() const { return m_record; }
    // Retries made for the current file.
    int retries() const { return m_retries.done(); }

signals:
    // An attempt starts (the first one too), for the record's address.
    void attempt(const QString &url);
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    // The transfer named, opened or refused its file.
    void changed();
    // An attempt failed with the transfer's own text; a retry or the end follows.
    void attempt_failed(const QString &url, const QString &error);
    // The next attempt comes after delay_ms; retry counts from 1.
    void retrying(int retry, int delay_ms, const QString &url);
    // The wait for a retry ended after a stop: no attempt was made.
    void retry_cancelled();
    // Complete (sha256 holds the digest), DigestMismatch, RenameFailed, or the
    // last attempt's failure: cause holds the transfer's text, answer what the
    // server answered ("HTTP 503, text/html").
    void ended(const TransferOutcome &outcome);

private:
    void begin();
    void drop_thread();
    void thread_finished(QString announced);
    void thread_failed(const QString &url, const QString &error);
    void end(TransferOutcome outcome);

    DownloadFileRecord m_record;
    QString m_url;
    WZDownload_thread *m_thread = nullptr;
    TransferRetries m_retries;
    qint64 m_received = 0;
    quint64 m_generation = 0; // a retry's wait belongs to the transfer that started it
    bool m_waiting = false;
};
