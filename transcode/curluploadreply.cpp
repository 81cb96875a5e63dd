/*
 * Sends one HTTPS POST through libcurl on a dedicated thread and shows it to its owner as a
 * network reply. The constructor sets the curl options and starts the thread last; run() then
 * drives the handles while curl calls read(), write(), header() and progress(). A queued call
 * carries a copy of the Outcome back to the reply's own thread, where complete() turns it into
 * attributes, an error and signals. Until the destructor has joined the thread, the reply's side
 * touches just the atomic cancel flag and curl_multi_wakeup().
 */
#include "curluploadreply.h"

#include "curltls.h"
#include "networkaccessmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

#include <curl/curl.h>

#include <cstring>

namespace {
// Upload progress is reported at most this often, and at the last byte.
constexpr qint64 kProgressMs = 100;

// Called for statuses from 400 up. Codes without a case of their own are split at 500: 502 gives
// UnknownServerError, 429 gives UnknownContentError.
QNetworkReply::NetworkError error_of_status(long status)
{
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

// Both certificate failures become the same handshake error here, so complete() looks at the curl
// code itself to tell a refused certificate. CURLE_FAILED_INIT, which run() sets when the multi
// interface fails, ends in the default.
QNetworkReply::NetworkError error_of_transfer(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return QNetworkReply::HostNotFoundError;
    case CURLE_COULDNT_CONNECT: return QNetworkReply::ConnectionRefusedError;
    case CURLE_OPERATION_TIMEDOUT: return QNetworkReply::TimeoutError;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return QNetworkReply::RemoteHostClosedError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return QNetworkReply::SslHandshakeFailedError;
    case CURLE_ABORTED_BY_CALLBACK: return QNetworkReply::OperationCanceledError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}
} // namespace

// Plain values that are copied into the queued call, so complete() never reads the Transfer.
// status stays 0 when no response came.
struct CurlUploadReply::Outcome
{
    CURLcode result = CURLE_OK;
    long status = 0;
    QByteArray reason;
    QByteArray answer;
    QString error_text;
    curl_off_t uploaded = 0;
    bool body_failed = false;
};

// What the transfer's thread works on; created and released by the reply.
struct CurlUploadReply::Transfer
{
    CurlUploadReply *reply = nullptr;
    CURL *easy = nullptr;
    CURLM *multi = nullptr;
    curl_slist *headers = nullptr;
    StreamedUploadBody::Layout layout;
    QString path;
    std::unique_ptr<StreamedUploadBody::Reader> body;
    // Set by the reply's thread and read by the transfer's, hence atomic.
    std::atomic_bool cancel{false};
    QElapsedTimer progress_timer;
    curl_off_t progress_sent = 0;
    // libcurl writes its message here during the transfer, so it must live as long as the easy
    // handle. An empty first byte tells run() to use the generic text instead.
    char error[CURL_ERROR_SIZE] = {};
    Outcome outcome;

    // Aborting makes the transfer end with CURLE_ABORTED_BY_CALLBACK, the same code as a cancel;
    // body_failed is what tells a failed read apart.
    static size_t read(char *out, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        if (t->cancel)
            return CURL_READFUNC_ABORT;
        const qint64 n = t->body->read(out, qint64(size * count));
        if (n < 0) {
            t->outcome.body_failed = true;
            return CURL_READFUNC_ABORT;
        }
        return size_t(n);
    }

    // Gathers the answer in memory; it becomes readable in complete(). Returning less than was
    // given would make libcurl fail the transfer.
    static size_t write(char *data, size_t size, size_t count, void *user)
    {
        static_cast<Transfer *>(user)->outcome.answer.append(data, qsizetype(size * count));
        return size * count;
    }

    static size_t header(char *data, size_t size, size_t count, void *user)
    {
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        // The last status line's reason, after its code.
        if (line.startsWith("HTTP/")) {
            // "HTTP/1.1 404 Not Found" has its spaces at 8 and 12, so the reason is "Not Found".
            // "HTTP/1.1 200" has no second space and gives an empty reason. A later status line
            // replaces that of an interim response.
            const int code_at = line.indexOf(' ');
            const int reason_at = code_at < 0 ? -1 : line.indexOf(' ', code_at + 1);
            static_cast<Transfer *>(user)->outcome.reason = reason_at < 0 ? QByteArray() : line.mid(reason_at + 1);
        }
        return size * count;
    }

    // A non-zero return makes libcurl abort. The first growth is reported at once as the timer is
    // not yet valid; after that, growth 60 ms after a report is held back unless it reaches the
    // total. Requiring a larger count than the last one keeps the final value from being sent
    // twice.
    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        auto *t = static_cast<Transfer *>(user);
        if (t->cancel)
            return 1;
        if (sent > t->progress_sent
            && (!t->progress_timer.isValid() || t->progress_timer.elapsed() >= kProgressMs || sent == total)) {
            t->progress_timer.start();
            t->progress_sent = sent;
            CurlUploadReply *reply = t->reply;
            const qint64 now = sent;
            const qint64 all = total;
            // Queued so that the signal is emitted on the reply's own thread; a call still pending
            // when the reply is destroyed is dropped with it.
            QMetaObject::invokeMethod(reply, [reply, now, all] { emit reply->uploadProgress(now, all); },
                                      Qt::QueuedConnection);
        }
        return 0;
    }

    void run()
    {
        body = std::make_unique<StreamedUploadBody::Reader>(path, layout);
        curl_multi_add_handle(multi, easy);
        int running = 1;
        // Each round moves the transfer as far as it can go, then sleeps until there is socket
        // activity, a wakeup or one second has passed.
        while (running && !cancel) {
            CURLMcode code = curl_multi_perform(multi, &running);
            if (code == CURLM_OK && running && !cancel)
                code = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            if (code != CURLM_OK) {
                outcome.result = CURLE_FAILED_INIT;
                outcome.error_text = QString::fromUtf8(curl_multi_strerror(code));
                break;
            }
        }
        int left = 0;
        // The result has to be fetched before the easy handle is removed, since removal discards
        // its pending message.
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE)
                outcome.result = message->data.result;
        }
        // A cancel wins even over a transfer that had just ended well.
        if (cancel)
            outcome.result = CURLE_ABORTED_BY_CALLBACK;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.status);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &outcome.uploaded);
        if (outcome.result != CURLE_OK && outcome.error_text.isEmpty())
            outcome.error_text = QString::fromUtf8(error[0] ? error : curl_easy_strerror(outcome.result));
        curl_multi_remove_handle(multi, easy);
        body.reset();
        CurlUploadReply *target = reply;
        // The outcome is captured by value because complete() runs later, on another thread. The
        // target is still alive here: its destructor waits for this thread.
        QMetaObject::invokeMethod(target, [target, done = outcome] { target->complete(done); },
                                  Qt::QueuedConnection);
    }
};

bool CurlUploadReply::usable(const NetworkAccessManager &manager, const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return false;
    // The proxy the manager would go through; any proxy keeps the request with the manager.
    QNetworkProxy proxy = manager.proxy();
    // DefaultProxy means the manager has no proxy of its own, so the application's is looked up
    // and the first entry counts. An empty list would leave DefaultProxy, which is not NoProxy,
    // and so answers false.
    if (proxy.type() == QNetworkProxy::DefaultProxy)
        proxy = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url)).value(0, QNetworkProxy(QNetworkProxy::DefaultProxy));
    return proxy.type() == QNetworkProxy::NoProxy;
}

CurlUploadReply::CurlUploadReply(NetworkAccessManager *manager, const QNetworkRequest &request,
                                 const QString &file_path, const StreamedUploadBody::Layout &layout, QObject *parent)
    : QNetworkReply(parent), m_manager(manager), m_transfer(std::make_unique<Transfer>())
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::PostOperation);
    // Unbuffered, so QIODevice keeps no second copy of the answer and reads go to readData().
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    Transfer &t = *m_transfer;
    t.reply = this;
    t.layout = layout;
    t.path = file_path;
    t.easy = curl_easy_init();
    t.multi = curl_multi_init();
    const QUrl url = request.url();
    const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
    curl_easy_setopt(t.easy, CURLOPT_URL, address.constData());
    // The trust of the manager's requests: its authorities alone when it has
    // some, the system's besides them otherwise; an accepted certificate by its key.
    const QList<QSslCertificate> authorities = manager->requestAuthorities();
    if (authorities.isEmpty())
        CurlTls::apply(t.easy, url.scheme(), url.host(), url.port(443));
    else
        CurlTls::apply(t.easy, url.scheme(), url.host(), url.port(443), authorities);
    // The headers of the request and those the manager adds; none of libcurl's own.
    const QList<QByteArray> names = request.rawHeaderList();
    // curl_slist_append copies the string, so the temporary may go at once.
    for (const QByteArray &name : names)
        t.headers = curl_slist_append(t.headers, (name + ": " + request.rawHeader(name)).constData());
    t.headers = curl_slist_append(t.headers, ("User-Agent: " + manager->userAgent()).constData());
    t.headers = curl_slist_append(t.headers, "Connection: keep-alive");
    // A name with nothing after the colon removes the header libcurl would add itself. Without
    // "Expect:" it could hold the body back to wait for a 100 Continue.
    t.headers = curl_slist_append(t.headers, "Accept:");
    t.headers = curl_slist_append(t.headers, "Expect:");
    // libcurl keeps the pointer and does not copy the list, so the destructor frees it after the
    // easy handle.
    curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(t.easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The empty string also switches off proxies from environment variables, in line with
    // usable().
    curl_easy_setopt(t.easy, CURLOPT_PROXY, "");
    curl_easy_setopt(t.easy, CURLOPT_POST, 1L);
    curl_easy_setopt(t.easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(layout.size()));
    curl_easy_setopt(t.easy, CURLOPT_READFUNCTION, &Transfer::read);
    curl_easy_setopt(t.easy, CURLOPT_READDATA, &t);
    curl_easy_setopt(t.easy, CURLOPT_UPLOAD_BUFFERSIZE, long(ReadBytes));
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(t.easy, CURLOPT_HEADERFUNCTION, &Transfer::header);
    curl_easy_setopt(t.easy, CURLOPT_HEADERDATA, &t);
    // The progress callback is not called unless this is 0.
    curl_easy_setopt(t.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(t.easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(t.easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.error);
    // Must stay last: from here on the thread uses the Transfer and its handles.
    m_thread = std::thread([&t] { t.run(); });
}

// The order matters: the wakeup ends a poll that could otherwise last up to a second, and the join
// must come before the handles and the headers that the thread uses are freed.
CurlUploadReply::~CurlUploadReply()
{
    m_transfer->cancel = true;
    curl_multi_wakeup(m_transfer->multi);
    m_thread.join();
    CurlTls::release(m_transfer->easy);
    curl_easy_cleanup(m_transfer->easy);
    curl_multi_cleanup(m_transfer->multi);
    curl_slist_free_all(m_transfer->headers);
}

// Finishes the reply at once without waiting for the thread; the outcome that arrives later is
// ignored by complete(). On a finished reply no signal is sent again.
void CurlUploadReply::abort()
{
    m_transfer->cancel = true;
    curl_multi_wakeup(m_transfer->multi);
    if (isFinished())
        return;
    setError(OperationCanceledError, QCoreApplication::translate("QNetworkReply", "Operation canceled"));
    setFinished(true);
    emit errorOccurred(OperationCanceledError);
    emit finished();
}

qint64 CurlUploadReply::bytesAvailable() const
{
    return m_answer.size() - m_answer_taken + QNetworkReply::bytesAvailable();
}

// 0 means nothing yet, -1 the end. A finished answer of 10 bytes read with max 4 gives 4, 4, 2,
// then -1.
qint64 CurlUploadReply::readData(char *data, qint64 max)
{
    const qint64 left = m_answer.size() - m_answer_taken;
    if (left <= 0)
        return isFinished() ? -1 : 0;
    const qint64 n = qMin(max, left);
    std::memcpy(data, m_answer.constData() + m_answer_taken, size_t(n));
    m_answer_taken += n;
    return n;
}

// Runs on the reply's thread. After abort() the reply is already finished, and the late outcome
// changes nothing.
void CurlUploadReply::complete(const Outcome &outcome)
{
    if (isFinished())
        return;
    m_answer = outcome.answer;
    m_body_failed = outcome.body_failed;
    if (outcome.status > 0)
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, int(outcome.status));
    if (!outcome.reason.isEmpty())
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(outcome.reason));
    NetworkError code = NoError;
    // To libcurl an HTTP error status is still a completed transfer, so it is turned into an error
    // here.
    if (outcome.result == CURLE_OK && outcome.status >= 400) {
        code = error_of_status(outcome.status);
        setError(code, QCoreApplication::translate("QNetworkReply", "Error transferring %1 - server replied: %2")
                           .arg(url().toString(), QString::fromLatin1(outcome.reason)));
    } else if (outcome.result != CURLE_OK) {
        code = error_of_transfer(outcome.result);
        setError(code, outcome.error_text);
    }
    // Refused at the handshake, before the body: the manager's policy decides
    // (its rules, its question), so the reply says nothing more.
    m_certificate_refused = (outcome.result == CURLE_PEER_FAILED_VERIFICATION
                             || outcome.result == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
                         && outcome.uploaded == 0;
    // Set before any signal, so handlers see a finished reply and an abort() from one of them
    // returns early.
    setFinished(true);
    // The error is set, but errorOccurred and the manager's requestFinished() are skipped; the
    // owner has to ask certificate_refused() on finished().
    if (m_certificate_refused) {
        emit finished();
        return;
    }
    if (code != NoError)
        emit errorOccurred(code);
    // The pointer is null once the manager has been destroyed. The manager hears of the end before
    // the receivers of finished().
    if (m_manager)
        m_manager->requestFinished(this);
    emit finished();
}
