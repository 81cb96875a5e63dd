/*
 * Holds an easy handle and the multi handle driving it from open to close; open, close and wake
 * share one mutex.
 */
#include "transferhandles.h"

#include "curltls.h"

#include <QMutexLocker>

#include <curl/curl.h>

void *TransferHandles::open(void *easy)
{
    QMutexLocker lock(&m_mutex);
    CURLM *multi = curl_multi_init();
    if (multi && easy)
        curl_multi_add_handle(multi, static_cast<CURL *>(easy));
    // Stored even when no multi handle could be made, so close still frees it.
    m_easy = easy;
    m_multi = multi;
    return multi;
}

void TransferHandles::close()
{
    QMutexLocker lock(&m_mutex);
    auto *multi = static_cast<CURLM *>(m_multi);
    auto *easy = static_cast<CURL *>(m_easy);
    // libcurl wants the easy handle removed before either handle is cleaned up.
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (multi)
        curl_multi_cleanup(multi);
    if (easy) {
        CurlTls::release(easy);
        curl_easy_cleanup(easy);
    }
    m_easy = nullptr;
    m_multi = nullptr;
}

void TransferHandles::wake(const std::function<void()> &announce)
{
    QMutexLocker lock(&m_mutex);
    if (!m_multi)
        return;
    // Runs with the mutex held: announce must not call open, close or wake, or it would deadlock.
    announce();
    curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}
