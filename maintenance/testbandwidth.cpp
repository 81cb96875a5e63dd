#include "testbandwidth.h"

#include "analysetools.h"
#include "curltls.h"
#include "logger.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <utility>

namespace {

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// A non-zero answer makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int abort_requested(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

// The transfers under way; GUI thread only.
struct Transfer
{
    QPointer<QThread> thread;
    std::shared_ptr<std::atomic<bool>> abort;
};

QList<Transfer> &transfers()
{
    static QList<Transfer> running;
    return running;
}

// Once the event loop has returned, the program releases libcurl: every
// transfer still under way is ended and joined first.
void joinTransfers()
{
    const QList<Transfer> running = std::exchange(transfers(), {});
    for (const Transfer &t : running) {
        if (t.thread)
            t.abort->store(true);
    }
    for (const Transfer &t : running) {
        if (t.thread)
            t.thread->wait();
    }
}

void track(QThread *thread, const std::shared_ptr<std::atomic<bool>> &abort)
{
    static const bool joinedAtQuit = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), &joinTransfers);
        return true;
    }();
    Q_UNUSED(joinedAtQuit);
    transfers().removeIf([](const Transfer &t) { return !t.thread; });
    transfers().append(Transfer{thread, abort});
}

} // namespace

TestBandwidth::TestBandwidth(AnalyseTools *owner) : m_owner(owner) {}

TestBandwidth::~TestBandwidth()
{
    if (m_abort)
        m_abort->store(true);
    logText("[INFO] Test Bandwidth :: destroy ");
}

void TestBandwidth::set_time_limits(int connectMs, int totalMs)
{
    m_connectMs = connectMs;
    m_totalMs = totalMs;
}

QString TestBandwidth::usageLine(qint64 bytes, qint64 microseconds, qint64 bytesPerSecond)
{
    const QString data = bytes > 0 ? QString::number(bytes) + QStringLiteral(" bytes") : QString();
    const QString time = microseconds > 0 ? QStringLiteral("%1.%2 sec")
                                                .arg(microseconds / 1000000)
                                                .arg(microseconds % 1000000, 6, 10, QLatin1Char('0'))
                                          : QString();
    const QString speed = bytesPerSecond > 0 ? QString::number(bytesPerSecond / 1024) + QStringLiteral(" kbyte/sec.")
                                             : QString();
    return QStringLiteral("[INFO] Bandwidth Usage [ DATA ") + data + QStringLiteral(" / TIME ") + time
           + QStringLiteral(" / SPEED ") + speed + QStringLiteral(" ]");
}

void TestBandwidth::test_bandwidth()
{
    if (m_address.isEmpty() || m_running)
        return;
    m_running = true;
    const QString target = m_address + QStringLiteral("/lib/256k.bytes");
    const int connectMs = m_connectMs;
    const int totalMs = m_totalMs;
    QPointer<AnalyseTools> owner(m_owner);
    QPointer<TestBandwidth> self(this);
    auto abort = std::make_shared<std::atomic<bool>>(false);
    m_abort = abort;
    m_thread = QThread::create([target, connectMs, totalMs, owner, self, abort] {
        const QUrl url(target);
        CURL *curl = curl_easy_init();
        QString line;
        QString error;
        if (curl) {
            const QByteArray address = target.toUtf8();
            curl_easy_setopt(curl, CURLOPT_URL, address.constData());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
            curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(totalMs));
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &abort_requested);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort.get());
            CurlTls::apply(curl, url.scheme(), url.host(), url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
#if LIBCURL_VERSION_NUM >= 0x075700
            if (target.contains(QLatin1String("https")))
                curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
#endif
            const CURLcode code = curl_easy_perform(curl);
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (code == CURLE_ABORTED_BY_CALLBACK && abort->load()) {
                logText("[INFO] Test Bandwidth :: transfer aborted");
            } else if (code != CURLE_OK) {
                error = QString::fromUtf8(curl_easy_strerror(code));
            } else if (status != 200) {
                error = QStringLiteral("HTTP %1").arg(status);
            } else {
                curl_off_t bytes = 0, micros = 0, speed = 0;
                curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
                curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &micros);
                curl_easy_getinfo(curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
                line = usageLine(bytes, micros, speed);
            }
            CurlTls::release(curl);
            curl_easy_cleanup(curl);
        } else {
            error = QStringLiteral("no handle");
        }
        if (!error.isEmpty())
            std::fprintf(stderr, "Error while fetching '%s' : %s\n", target.toUtf8().constData(),
                         error.toUtf8().constData());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, self, line] {
                if (owner && !line.isEmpty())
                    owner->write_log(line);
                if (self) {
                    self->m_running = false;
                    emit self->finished();
                }
            },
            Qt::QueuedConnection);
    });
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    track(m_thread, abort);
    m_thread->start();
}
