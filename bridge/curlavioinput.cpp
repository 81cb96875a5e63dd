/*
 * Turns libcurl's push of received bytes into the pull that FFmpeg's demuxer makes. open() puts
 * one easy handle into a multi handle and creates an AVIOContext whose read callback ends in
 * read(). The transfer advances inside read(): on_write() appends to m_pending while curl is
 * driven there, and collect_end() turns curl's messages into m_done and m_failed. Since both run
 * within the demuxer's own call, the buffer needs no lock.
 */
#include "curlavioinput.h"

#include "curltls.h"

#include <curl/curl.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {
constexpr int kAvioBufferSize = 32768;
}

CurlAvioInput::CurlAvioInput(const QString &scheme, const QString &host, int port, const QString &url,
                             std::function<bool()> interrupted)
    : m_scheme(scheme), m_host(host), m_port(port), m_url(url.toUtf8()), m_interrupted(std::move(interrupted))
{
}

CurlAvioInput::~CurlAvioInput()
{
    // The buffer is freed through the context, since FFmpeg may have replaced the one it was given
    // and avio_context_free() leaves it alone.
    if (m_avio) {
        av_freep(&m_avio->buffer);
        avio_context_free(&m_avio);
    }
    // libcurl wants the easy handle out of the multi handle before either is cleaned up.
    if (m_multi && m_easy)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy) {
        CurlTls::release(m_easy);
        curl_easy_cleanup(m_easy);
    }
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

bool CurlAvioInput::open()
{
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    if (!m_easy || !m_multi) {
        m_error = QStringLiteral("libcurl handles not created");
        return false;
    }
    curl_easy_setopt(m_easy, CURLOPT_URL, m_url.constData());
    CurlTls::apply(m_easy, m_scheme, m_host, m_port);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlAvioInput::on_write);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    // An error page is no sound.
    curl_easy_setopt(m_easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, 15L);
    // Less than 1 byte per second for 15 s ends the transfer with an error.
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, 15L);
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) {
        m_error = QStringLiteral("transfer not added");
        return false;
    }
    auto *buffer = static_cast<unsigned char *>(av_malloc(kAvioBufferSize));
    if (!buffer) {
        m_error = QStringLiteral("no memory for the read buffer");
        return false;
    }
    m_avio = avio_alloc_context(buffer, kAvioBufferSize, 0, this, &CurlAvioInput::read_packet, nullptr, nullptr);
    if (!m_avio) {
        av_free(buffer);
        m_error = QStringLiteral("no memory for the read context");
        return false;
    }
    m_avio->seekable = 0;
    return true;
}

size_t CurlAvioInput::on_write(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<CurlAvioInput *>(user);
    const size_t bytes = size * count;
    self->m_pending.append(data, qsizetype(bytes));
    self->m_received += qint64(bytes);
    return bytes;
}

int CurlAvioInput::read_packet(void *opaque, unsigned char *buffer, int size)
{
    return static_cast<CurlAvioInput *>(opaque)->read(buffer, size);
}

void CurlAvioInput::collect_end()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        m_done = true;
        if (message->data.result != CURLE_OK) {
            m_failed = true;
            m_error = QString::fromUtf8(curl_easy_strerror(message->data.result));
        }
    }
}

int CurlAvioInput::read(unsigned char *buffer, int size)
{
    while (true) {
        if (m_offset < m_pending.size()) {
            // With 50000 bytes pending and a size of 32768, the first read gives 32768 bytes and
            // the next 17232, after which the buffer is cleared.
            const int n = int(qMin<qsizetype>(size, m_pending.size() - m_offset));
            memcpy(buffer, m_pending.constData() + m_offset, size_t(n));
            m_offset += n;
            if (m_offset == m_pending.size()) {
                m_pending.clear();
                m_offset = 0;
            }
            return n;
        }
        // Reached with nothing pending, so bytes that arrived before an error still get to the
        // demuxer first.
        if (m_done)
            return m_failed ? AVERROR(EIO) : AVERROR_EOF;
        if (m_interrupted && m_interrupted())
            return AVERROR_EXIT;
        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            m_done = m_failed = true;
            m_error = QStringLiteral("transfer failed");
            continue;
        }
        collect_end();
        // Without a running transfer no message can follow, so the loop must end here even if none
        // was seen.
        if (running == 0 && !m_done)
            m_done = true;
        // Sleeps until the socket has work or 100 ms pass, then the loop asks m_interrupted again.
        if (m_pending.isEmpty() && !m_done)
            curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
    }
}
