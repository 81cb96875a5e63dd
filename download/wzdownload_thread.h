#pragma once

#include "downloadheaders.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

#include <curl/curl.h>

class QFile;
class Sha256Digest;

// Fetches one file of a recording download with libcurl into a file of its
// own, which only this thread opens and writes, and reports either the digest
// the server announced or an error. A failed or stopped transfer removes it.
class WZDownload_thread : public QThread
{
    Q_OBJECT
public:
    // path: the file the body is written to, created at the first byte.
    WZDownload_thread(QString url, QString path);
    ~WZDownload_thread() override;

    bool set_stop() { return m_stop.exchange(true); }
    bool isStopped() const { return m_stop.load(); }

    // The silence after which a transfer fails (30 s; tests shorten it).
    static void set_low_speed_time(long seconds);

    // With hashing on (set before start), written_sha256() is the SHA-256 (hex)
    // of the bytes this transfer wrote, empty when it wrote none; read it once
    // the thread has ended.
    void set_hash_output(bool on) { m_hashOutput = on; }
    QString written_sha256() const { return m_writtenSha; }
    // The status and content type of the answer ("HTTP 503, text/html"),
    // empty when none came; read it once the thread has ended.
    QString answer() const { return m_headers.summary(); }
    DownloadHeaders headers() const { return m_headers; }
    // The file this transfer writes.
    QString path() const { return m_path; }

signals:
    void download_finished(QString file_sha);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void download_error(QString url, QString error_message);
    void statusChanged();

protected:
    void run() override;

private:
    void getDataWithLibcurl(const QString &url);
    void readStream(const char *data, size_t length);
    void fail(const QString &message);
    QString message_for_content(const QByteArray &chunk) const;

    static size_t headerCallback(char *line, size_t size, size_t count, void *self);
    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    static int progress_callback(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                 curl_off_t ulnow);

    QByteArray m_headerText;
    DownloadHeaders m_headers;
    std::unique_ptr<Sha256Digest> m_sha;
    QString m_writtenSha;
    bool m_hashOutput = false;
    CURL *m_easy = nullptr;
    CURLM *m_multi = nullptr;
    QString m_path;
    std::unique_ptr<QFile> m_output; // made, used and dropped by run()
    int m_running = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    QString m_url;
    bool m_wroteData = false;
};
