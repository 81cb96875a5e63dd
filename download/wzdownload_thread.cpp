/*
 * Fetches one URL into one file on its own thread, driving a libcurl easy handle through a multi
 * handle. Header lines fill m_headers before body blocks reach readStream, which either takes an
 * error text from the answer or opens the file and writes. These callbacks run inside
 * curl_multi_perform, on the same thread as the loop. Once the transfer is over, the outcome is
 * judged from m_stop, m_failed and the headers, and ends in either download_error or
 * download_finished; a failed or stopped transfer has its file deleted.
 */
#include "wzdownload_thread.h"

#include "curltls.h"
#include "http_singleton.h"
#include "logger.h"
#include "maskquery.h"
#include "pagetext.h"
#include "sha256digest.h"

#include <QFile>
#include <QUrl>


namespace {
// Atomic because it can be set from another thread. Each transfer reads it once at its start, so a
// change affects later transfers only.
std::atomic<long> low_speed_time{30};
}

void WZDownload_thread::set_low_speed_time(long seconds)
{
    low_speed_time = seconds;
}

WZDownload_thread::WZDownload_thread(QString url, QString path) : m_path(std::move(path)), m_url(std::move(url)) {}

// Blocks until run() has returned, since the curl callbacks use this object. It does not ask the
// transfer to stop; a caller in a hurry has to do that first.
WZDownload_thread::~WZDownload_thread()
{
    wait();
}

// The file object starts without a name and is opened by the first accepted body block. The digest
// is published only after the transfer method has returned, thus after download_finished was
// emitted: m_writtenSha is complete once run() ends, not in a slot called directly by that signal.
void WZDownload_thread::run()
{
    m_writtenSha.clear();
    m_output = std::make_unique<QFile>();
    getDataWithLibcurl(m_url);
    m_output.reset();
    if (m_sha) {
        if (m_wroteData)
            m_writtenSha = QString::fromLatin1(m_sha->hex());
        m_sha.reset();
    }
}

// The exchange lets only the first failure through, so a precise message given early is not
// followed by the general ones that later steps pass.
void WZDownload_thread::fail(const QString &message)
{
    if (!m_failed.exchange(true))
        emit download_error(m_url, message);
}

void WZDownload_thread::getDataWithLibcurl(const QString &url)
{
    logLine(QStringLiteral("[INFO] WZDownload thread :: get data with libcurl :: ") + maskQuery(url));
    m_headerText.clear();
    // Starts at 1 so that the loop is entered; curl_multi_perform then keeps it up to date.
    m_running = 1;
    m_easy = curl_easy_init();
    const QByteArray urlUtf8 = url.toUtf8();
    const QUrl parsed(url);
    curl_easy_setopt(m_easy, CURLOPT_URL, urlUtf8.constData());
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &WZDownload_thread::writeCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &WZDownload_thread::headerCallback);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    // Progress reporting is off by default in libcurl; without this line progress_callback would
    // not run and a stop would not interrupt the transfer.
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &WZDownload_thread::progress_callback);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, 60L);
    // No limit on the total duration, as a large file may take long. A stalled transfer is caught
    // by the two settings below: less than 1 byte per second during low_speed_time seconds, 30 by
    // default, ends it.
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, low_speed_time.load());
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    // Keeps libcurl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // Larger reads, fewer callbacks (the command-line tool's size).
    curl_easy_setopt(m_easy, CURLOPT_BUFFERSIZE, 100L * 1024L);
    // A URL with another scheme, such as ftp, fails with an error instead of being fetched.
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (url.contains(QLatin1String("https://")))
        curl_easy_setopt(m_easy, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
    // A URL without an explicit port gets 443 for https and 80 otherwise.
    CurlTls::apply(m_easy, parsed.scheme(), parsed.host(), parsed.port(parsed.scheme() == QLatin1String("https") ? 443 : 80));
    const QString version = Http_singleton::app_version();
    CurlTls::set_verbose(m_easy, version.contains(QLatin1String(".DEV")) || version.contains(QLatin1String(".patch")),
                         QStringLiteral("WZDownload thread"));

    m_multi = curl_multi_init();
    curl_multi_add_handle(m_multi, m_easy);
    logText("[INFO] WZDownload thread :: get stream :: get data");

    while (m_running != 0) {
        CURLMcode code = curl_multi_perform(m_multi, &m_running);
        // Waits for network activity for at most 1000 ms, so perform, and the progress callback
        // within it, runs again about once a second even when nothing arrives.
        if (code == CURLM_OK && m_running)
            code = curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        if (code != CURLM_OK) {
            const QString text = QString::fromUtf8(curl_multi_strerror(code));
            logLine(QStringLiteral("[ERROR] WZDownload thread :: get stream :: break after mc :: ") + text);
            fail(text);
            break;
        }
        int left = 0;
        // Read after each perform, including the last one where m_running has dropped to 0,
        // because that is when the result of the transfer is delivered.
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                logLine(QStringLiteral("[WARN] WZDownload thread :: get stream :: transfer not completed :: ")
                        + QString::fromUtf8(curl_easy_strerror(message->data.result)));
                continue;
            }
            if (message->data.result == CURLE_OK) {
                logLine(QStringLiteral("[INFO] WZDownload thread :: get stream :: transfer completed :: ")
                        + QString::fromUtf8(curl_easy_strerror(CURLE_OK)));
                continue;
            }
            const QString text = QString::fromUtf8(curl_easy_strerror(message->data.result));
            logLine(QStringLiteral("[ERROR] WZDownload thread :: get stream :: transfer not completed :: ") + text);
            // After a stop seen by progress_callback this is curl's text for an aborted callback.
            // If readStream had already failed, its own message stands and this one is ignored.
            fail(text);
            break;
        }
    }

    logLine(QStringLiteral("[INFO] WZDownload thread :: get stream :: curl handle cleanup :: ")
            + QString::number(m_running));
    // The easy handle must leave the multi handle before either is destroyed.
    curl_multi_remove_handle(m_multi, m_easy);
    CurlTls::release(m_easy);
    curl_easy_cleanup(m_easy);
    curl_multi_cleanup(m_multi);
    m_easy = nullptr;
    m_multi = nullptr;

    QFile *output = m_output.get();
    // An error answer with an empty body.
    if (m_headers.status >= 400 && !m_failed)
        fail(message_for_content(QByteArray()));

    if (m_stop || m_failed) {
        // The file of this transfer, written or not.
        const QString name = m_path;
        logLine(QStringLiteral("[INFO] WZDownload thread :: item finished :: file in error, delete it :: ") + name);
        if (output)
            output->close();
        const bool removed = !name.isEmpty() && QFile::exists(name) && QFile::remove(name);
        logLine(QStringLiteral("[INFO] WZDownload thread :: item finished :: file in error, delete :: ")
                + (removed ? QStringLiteral("1") : QStringLiteral("0")));
        // A stop that came after the end of the transfer still removed the file.
        fail(QStringLiteral("Téléchargement interrompu"));
        return;
    }

    // Without a checksum header, the first line of the file is the only check on its content: one
    // holding "Error" is treated as a failure and the file is removed. An empty body never opened
    // the file, so it ends as not readable.
    if (m_headers.sha.isEmpty()) {
        if (output && output->isOpen() && output->isReadable()) {
            output->flush();
            output->seek(0);
            const QByteArray line = output->readLine();
            if (line.trimmed().isEmpty()) {
                logText("[WARN] WZDownload thread :: item finished :: line is empty");
            } else if (line.contains("Error")) {
                logText("[INFO] WZDownload thread :: item finished :: file in error, delete it");
                m_failed = true;
                output->close();
                QFile::remove(output->fileName());
                emit download_error(m_url, QStringLiteral("Fichier vide"));
                return;
            }
            // Puts the position back at the end, after the check moved it to the start.
            output->seek(output->size());
        } else if (!m_failed) {
            logText("[WARN] WZDownload thread :: item finished :: output not open");
            fail(QStringLiteral("Fichier non lisible"));
            return;
        }
    }
    // The value passed on is the one from the answer's header, empty when it had none; the digest
    // of the received bytes goes to m_writtenSha.
    if (!m_failed)
        emit download_finished(m_headers.sha);
}

// The line is not null-terminated, hence the explicit length. Returning any other count would make
// curl abort.
size_t WZDownload_thread::headerCallback(char *line, size_t size, size_t count, void *self)
{
    auto *thread = static_cast<WZDownload_thread *>(self);
    const size_t length = size * count;
    const QByteArray bytes(line, qsizetype(length));
    thread->m_headerText.append(bytes);
    thread->m_headers.read_line(bytes);
    return length;
}

// Reports the block as consumed even when readStream dropped it, so ending the transfer is left to
// progress_callback and m_stop.
size_t WZDownload_thread::writeCallback(char *data, size_t size, size_t count, void *self)
{
    static_cast<WZDownload_thread *>(self)->readStream(data, size * count);
    return size * count;
}

// A non-zero return makes curl abort the transfer. The total is 0 as long as the size is unknown.
int WZDownload_thread::progress_callback(void *self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *thread = static_cast<WZDownload_thread *>(self);
    if (thread->m_stop) {
        logText("[INFO] WZDownload thread :: progress_callback :: stop thread detected");
        return 1;
    }
    emit thread->downloadProgress(qint64(dlnow), qint64(dltotal));
    return 0;
}

QString WZDownload_thread::message_for_content(const QByteArray &chunk) const
{
    const DownloadHeaders::ErrorText error = m_headers.error_text(chunk);
    if (error.json)
        logLine(QStringLiteral("[INFO] WZDownload thread :: WZRETURN_CODE + ") + PageText::for_log(error.code));
    return error.message;
}

void WZDownload_thread::readStream(const char *data, size_t length)
{
    if (m_stop || m_failed)
        return;
    if (!data) {
        logText("[ERROR] WZDownload thread :: get stream :: buffer curl is null");
        return;
    }
    // Wraps curl's buffer without copying it, so the chunk must not be kept beyond this call.
    const QByteArray chunk = QByteArray::fromRawData(data, qsizetype(length));

    // Tested before the file is opened, so the body of an error answer is read for its message and
    // not written as content.
    if (m_headers.error_answer()) {
        logLine(QStringLiteral("[WARN] WZDownload thread :: read stream :: content type :: ")
                + PageText::for_log(m_headers.content_type.trimmed()));
        const QString message = message_for_content(chunk);
        set_stop();
        fail(message);
        emit statusChanged();
        return;
    }

    QFile *output = m_output.get();
    if (!output->isOpen()) {
        if (!m_path.isEmpty()) {
            logLine(QStringLiteral("[INFO] WZDownload thread :: read stream :: output set filename : ") + m_path);
            output->setFileName(m_path);
            emit statusChanged();
        }
        if (output->fileName().isEmpty())
            return;
        // Truncated: a shorter file over an older one must not keep its tail.
        // Unbuffered: curl's blocks go straight to the file.
        if (!output->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
            logLine(QStringLiteral("[ERROR] WZDownload thread :: output ERROR opening :: ") + output->errorString());
            set_stop();
            fail(tr("Erreur à l'ouverture du fichier : %1").arg(output->errorString()));
            return;
        }
        emit statusChanged();
        // Created along with the opening, so the digest covers the file from its first byte.
        if (m_hashOutput && !m_sha)
            m_sha = std::make_unique<Sha256Digest>();
    }
    m_wroteData = true;
    if (m_sha)
        m_sha->add(data, qint64(length));
    // A short write counts as a failure: if only 4096 bytes of a 16384 byte block fit on the disk,
    // the transfer is stopped and the system's text is reported.
    if (output->write(chunk) != chunk.size()) {
        logLine(QStringLiteral("[ERROR] WZDownload thread :: output ERROR writing :: ") + output->errorString());
        set_stop();
        fail(tr("Erreur à l'enregistrement : %1").arg(output->errorString()));
    }
}
