/*
 * Runs HTTP jobs one after another through a single reused curl handle. enqueueJob() starts a job
 * through a zero timer or, while one is active, stores it as the policy says; processActive()
 * performs it, emits the outcome and schedules the next. The mutex guards the job slots, policy,
 * time-outs and cancel flag, so that other threads can reach them while a transfer blocks the
 * worker's own thread. The curl handle is used without the lock and belongs to that thread.
 */
#include "ptzjobworker.h"

#include "logger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>
#include <QTimer>

#include <curl/curl.h>

#include <atomic>

namespace {
// Shared by all workers of the process and atomic because their threads read it during perform().
// 0 leaves connections as they are.
std::atomic<quint16> loopbackPort{0};
}

PtzJobWorker::PtzJobWorker(QObject *parent) : QObject(parent)
{
    // curl counts these calls, so each worker pairs its own with the cleanup in the destructor.
    curl_global_init(CURL_GLOBAL_ALL);
}

PtzJobWorker::~PtzJobWorker()
{
    // The handle has to go before the global cleanup, as it relies on what that tears down.
    if (curl)
        curl_easy_cleanup(curl);
    curl = nullptr;
    curl_global_cleanup();
}

void PtzJobWorker::setLoopbackPort(quint16 port)
{
    loopbackPort = port;
}

void PtzJobWorker::setPolicy(PtzQueuePolicy value)
{
    QMutexLocker lock(&mutex);
    policy = value;
}

void PtzJobWorker::setTimeouts(int connectMs, int totalMs)
{
    // perform() reads both values once at its start, so a change applies from the next transfer
    // on.
    QMutexLocker lock(&mutex);
    connectTimeoutMs = connectMs;
    totalTimeoutMs = totalMs;
}

void PtzJobWorker::enqueueJob(int typeInt, QString url, QByteArray data, QString username, QString password,
                              QString command, QString contentType, PtzHeaders headers)
{
    PtzJob job;
    job.type = typeInt;
    job.url = std::move(url);
    job.data = std::move(data);
    job.username = std::move(username);
    job.password = std::move(password);
    job.command = std::move(command);
    job.contentType = std::move(contentType);
    job.headers = std::move(headers);

    QMutexLocker lock(&mutex);
    if (!busy) {
        // Set here and not when the transfer starts: a second job arriving before the timer fires
        // would otherwise overwrite activeJob.
        busy = true;
        activeJob = std::move(job);
        lock.unlock();
        QTimer::singleShot(0, this, &PtzJobWorker::processActive);
        return;
    }
    // If B and C arrive while A runs, Fifo sends A, B, C and LatestWins sends A, C. The replaced B
    // gets neither jobFinished nor jobError.
    if (policy == PtzQueuePolicy::Fifo) {
        queue.append(std::move(job));
        if (verbose)
            logLine(QStringLiteral("[DEBUG] PTZ JOB WORKER :: enqueueJob: busy → queued, size=")
                    + QString::number(queue.size()));
        return;
    }
    pendingJob = std::move(job);
    if (verbose)
        logLine(QStringLiteral("[DEBUG] PTZ JOB WORKER :: enqueueJob: busy → pending replaced"));
}

// Call this directly from another thread: a queued call would wait in the worker's event loop
// until the transfer it should stop is over. Stored jobs are not removed.
void PtzJobWorker::requestCancel()
{
    if (verbose)
        logLine(QStringLiteral("[INFO] PTZ JOB WORKER  :: request cancel"));
    QMutexLocker lock(&mutex);
    cancelRequested = true;
}

void PtzJobWorker::processActive()
{
    PtzJob job;
    {
        QMutexLocker lock(&mutex);
        if (!busy)
            return;
        // Copied so that the lock is free during the transfer; checkCancel() takes the same mutex
        // from inside perform() and would deadlock.
        job = activeJob;
    }
    const PtzJobResult result = perform(job);
    if (result.ok)
        emit jobFinished(job.command, result.response, result.httpStatus);
    else
        emit jobError(job.command, result.error);

    // Jobs queued to this thread while the transfer ran arrived while busy:
    // take them in now, so the queue policy decides about them.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    // Locked only now, because the enqueueJob() calls delivered above take this mutex themselves.
    QMutexLocker lock(&mutex);
    // A cancel ends with its transfer and must not hit the job that follows.
    cancelRequested = false;
    if (policy == PtzQueuePolicy::Fifo && !queue.isEmpty()) {
        activeJob = queue.takeFirst();
        if (verbose)
            logLine(QStringLiteral("[DEBUG] PTZ JOB WORKER :: processActive: dequeue next, remaining=")
                    + QString::number(queue.size()));
        // Scheduled rather than looped, which gives the event loop a turn between jobs; busy stays
        // true meanwhile, so new jobs still go through the policy.
        QTimer::singleShot(0, this, &PtzJobWorker::processActive);
        return;
    }
    if (policy == PtzQueuePolicy::LatestWins && pendingJob) {
        activeJob = std::move(*pendingJob);
        pendingJob.reset();
        if (verbose)
            logLine(QStringLiteral("[DEBUG] PTZ JOB WORKER :: processActive: pending → active (LatestWins)"));
        QTimer::singleShot(0, this, &PtzJobWorker::processActive);
        return;
    }
    busy = false;
    activeJob = PtzJob();
}

// curl calls this repeatedly during a transfer; a nonzero return makes it stop with
// CURLE_ABORTED_BY_CALLBACK.
int PtzJobWorker::checkCancel(void *data, long long, long long, long long, long long)
{
    auto *self = static_cast<PtzJobWorker *>(data);
    QMutexLocker lock(&self->mutex);
    return self->cancelRequested ? 1 : 0;
}

// curl delivers a body in pieces, without a terminating zero. Returning a number other than the
// one offered would abort the transfer.
size_t PtzJobWorker::writeBody(char *ptr, size_t size, size_t count, void *data)
{
    static_cast<QByteArray *>(data)->append(ptr, qsizetype(size * count));
    return size * count;
}

PtzJobResult PtzJobWorker::perform(const PtzJob &job)
{
    PtzJobResult result;
    // A reset clears the options of the previous job but keeps open connections, so the next
    // request to the same camera can reuse one.
    if (curl)
        curl_easy_reset(curl);
    else
        curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("Échec d'initialisation de libcurl");
        return result;
    }
    if (verbose)
        logLine(QStringLiteral("[INFO] PTZ JOB WORKER :: perform :: ") + job.url);

    int connectMs, totalMs;
    {
        QMutexLocker lock(&mutex);
        connectMs = connectTimeoutMs;
        totalMs = totalTimeoutMs;
    }
    const QByteArray url = job.url.toUtf8();
    const QByteArray user = job.username.toUtf8();
    const QByteArray password = job.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_slist *connectTo = nullptr;
    if (const quint16 loopback = loopbackPort) {
        // The empty host and port in front match every target. Only the connection is redirected;
        // the URL and the Host header stay as they were.
        connectTo = curl_slist_append(connectTo, ("::127.0.0.1:" + QByteArray::number(loopback)).constData());
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    }
    if (job.url.startsWith(QLatin1String("https://"))) {
#if LIBCURL_VERSION_NUM >= 0x075700
        curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
#endif
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    if (!job.username.isEmpty()) {
        // With ANY, curl first learns which methods the camera offers and then picks one, which
        // can cost an extra round trip.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // Keeps curl from using signals for time-outs, which do not mix with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Camera addresses come from pages: http and https only, redirects too.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(totalMs));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &PtzJobWorker::checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Progress is off by default, and checkCancel() would then never be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    QByteArray answer;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &PtzJobWorker::writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);

    curl_slist *headerList = nullptr;
    const bool withBody = job.type == 1 || job.type == 2;
    // The body options below make this a POST inside curl; the custom request replaces just the
    // method word.
    if (job.type == 1)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    else if (job.type == 2)
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    else if (job.type == 0)
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (withBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.data.size()));
        // curl does not copy this body, so job.data must stay unchanged until the transfer is
        // over. The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.data.constData());
        QString type = job.contentType;
        if (type.isEmpty())
            type = job.type == 2 ? QStringLiteral("application/json") : QStringLiteral("application/xml");
        headerList = curl_slist_append(headerList, ("Content-Type: " + type.toUtf8()).constData());
        for (const auto &h : job.headers)
            headerList = curl_slist_append(headerList, (h.first.toUtf8() + ": " + h.second.toUtf8()).constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    }

    const CURLcode code = curl_easy_perform(curl);
    // Both lists had to live through the transfer; they are detached before being freed because
    // the handle outlives them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headerList);
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, nullptr);
    curl_slist_free_all(connectTo);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // ok means that an answer came, whatever its status: a 401 or 500 also goes out through
        // jobFinished, and the receiver has to check httpStatus.
        result.ok = true;
        result.httpStatus = int(status);
        result.response = QString::fromUtf8(answer);
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.error = QStringLiteral("Request cancelled");
    } else {
        result.error = QString::fromLatin1(curl_easy_strerror(code));
    }
    // The handle keeps no pointer into this frame's buffers.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    return result;
}
