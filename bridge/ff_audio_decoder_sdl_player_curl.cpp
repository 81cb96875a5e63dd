// The decoder's libcurl input: the answer's headers decide whether the stream
// is handed to the direct open (audio/aac, audio/mpeg) or refused.
#include "ff_audio_decoder_sdl_player.h"

#include "curltls.h"
#include "http_header_parser.h"
#include "logger.h"
#include "pagetext.h"

#include <curl/curl.h>

namespace {

// The user pointer is the decoder itself, registered below as CURLOPT_HEADERDATA, so libcurl's C
// callback can reach a member function.
size_t header_callback(char *data, size_t size, size_t count, void *user)
{
    return static_cast<ff_audio_decoder_sdl_player *>(user)->on_curl_header(data, size * count);
}

size_t WriteMemoryCallback(char *data, size_t size, size_t count, void *user)
{
    return static_cast<ff_audio_decoder_sdl_player *>(user)->on_curl_write(data, size * count);
}

} // namespace

size_t ff_audio_decoder_sdl_player::on_curl_header(const char *data, size_t size)
{
    // libcurl passes one header line per call without a terminating zero, so the size goes along.
    // Once the parser is complete, later lines are skipped and cannot change the type already
    // found.
    if (m_header_parser && !m_header_parser->is_complete())
        m_header_parser->parseHeaderData(QByteArray(data, int(size)));
    return size;
}

size_t ff_audio_decoder_sdl_player::on_curl_write(const char *data, size_t realsize)
{
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: WriteMemoryCallback :: realsize : ") + QString::number(realsize));
    // Runs before the flags are tested, so an m_stop set while handling this block ends the
    // transfer at once, not on the next block.
    read_stream(const_cast<char *>(data), int(realsize));
    if (m_stop || m_direct_started) {
        logText("[INFO] Audio Streamdecoder :: WriteMemoryCallback :: stop thread detected");
        // libcurl takes any return value other than the delivered size as a write error and aborts
        // the transfer.
        return realsize + 1;
    }
    return realsize;
}

void ff_audio_decoder_sdl_player::read_stream(char *buffer_curl, int array_size)
{
    m_received.fetch_add(array_size);
    if (!buffer_curl)
        logText("[ERROR] Audio Streamdecode :: get stream :: buffer curl is null");
    // Body bytes that arrive before the parser is complete are counted but dropped, and the
    // transfer goes on. An answer without a date line never gets past this point.
    if (!m_header_parser || !m_header_parser->is_complete())
        return;
    const QString type = m_header_parser->content_type();
    // The comparison is exact, on text the parser lower-cased: "Audio/AAC" passes, while
    // "audio/mpeg; charset=x" is refused because of its parameter.
    if (type == QLatin1String("audio/aac") || type == QLatin1String("audio/mpeg")) {
        direct_streaming(true);
        return;
    }
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: DO MULTIPART STREAMING + ")
            + PageText::for_log(m_stream_url));
    m_stop = true;
    emit send_message(QStringLiteral("RED"), QStringLiteral("Audio stream error : Format too old."));
    emit stop_timer();
}

// Runs the whole transfer on the calling thread. The result is true on every path, also for a
// refused address or a failed curl setup, so it does not tell the outcome.
bool ff_audio_decoder_sdl_player::get_stream_with_libcurl(const QString &scheme, const QString &host,
                                                          const QString &path, const QString &port)
{
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: get_stream_with_libcurl :: ") + PageText::for_log(path));
    if (!set_live_url(scheme, host, port, path))
        return true;
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: get_stream_with_libcurl :: create url :: ")
            + PageText::for_log(m_stream_url));
    if (!m_header_parser)
        m_header_parser = new Http_header_parser;

    m_curl = curl_easy_init();
    if (!m_curl)
        return true;
    const QByteArray url = m_stream_url.toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    if (scheme.contains(QLatin1String("https"))) {
        CurlTls::apply(m_curl, scheme, host, port.toInt());
#if LIBCURL_VERSION_NUM >= 0x075700
        // 604800 seconds are 7 x 86400, one week. 0x075700 (0x57 = 87) is libcurl 7.87.0, the
        // first release with this option.
        curl_easy_setopt(m_curl, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
#endif
    }
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, header_callback);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, this);

    m_multi = curl_multi_init();
    curl_multi_add_handle(m_multi, m_curl);
    int running = 1;
    while (running != 0) {
        CURLMcode mc = curl_multi_perform(m_multi, &running);
        // Waits up to 1000 ms for activity so the loop does not spin; it is skipped when nothing
        // runs any more.
        if (mc == CURLM_OK && running != 0)
            mc = curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        if (mc != CURLM_OK) {
            logText("[INFO] Audio Streamdecoder :: get_stream_with_libcurl :: break after mc");
            break;
        }
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(m_multi, &left)) {
            if (msg->msg == CURLMSG_DONE)
                logText("[INFO] Audio Streamdecoder :: get_stream_with_libcurl :: transfer completed");
        }
    }
    logText("[INFO] Audio Streamdecoder :: get_stream_with_libcurl :: curl handle cleanup");
    // The easy handle leaves the multi handle before either is freed, and CurlTls::release gets it
    // while it is still valid.
    curl_multi_remove_handle(m_multi, m_curl);
    CurlTls::release(m_curl);
    curl_easy_cleanup(m_curl);
    curl_multi_cleanup(m_multi);
    m_curl = nullptr;
    m_multi = nullptr;
    return true;
}
