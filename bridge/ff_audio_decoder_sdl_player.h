#pragma once

#include "streamaddress.h"

#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>
#include <cstdint>

#include <SDL.h>

class QTimer;
class CurlAvioInput;
class Http_header_parser;
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct SwrContext;
typedef void CURL;
typedef void CURLM;

// Opens an audio stream or a sound URL with FFmpeg, decodes it, converts it to
// interleaved stereo 16-bit and queues it into the default SDL playback device.
// Live mode (five stream parameters) plays at 48 kHz and reports its throughput
// every 3 s; URL mode plays a whole URL at its own rate. Reports short status
// texts through send_message. Only http, https, tcp and tls inputs are opened;
// https is read through libcurl with the program's TLS set-up (CurlAvioInput).
class ff_audio_decoder_sdl_player : public QThread
{
    Q_OBJECT
public:
    ff_audio_decoder_sdl_player(const QString &scheme, const QString &address, const QString &uri,
                                const QString &port, const QString &codec);
    explicit ff_audio_decoder_sdl_player(const QUrl &url);
    ~ff_audio_decoder_sdl_player() override;

    // Before the first SDL_Init: SDL's audio driver becomes "alsa" unless the
    // environment already names one (SDL_AUDIODRIVER); the environment itself
    // is left as it is.
    static void prepare_audio_driver();

    // The live stream's address on the page's server: the host as the view
    // gives it (an IPv6 address with or without brackets; a port of its own
    // wins over port), the request percent-encoded as it is sent.
    static StreamAddress live_address(const QString &scheme, const QString &host, const QString &port,
                                      const QString &uri);

    // The throughput text of one period's byte count: "0 bytes/s", "1 kB/s".
    static QString bandwidth_text(qint32 bytes);

    // Queued audio is held to this much: live playback stays near real time,
    // a long sound is never held whole.
    static constexpr int live_queue_ms = 500;
    static constexpr int url_queue_ms = 2000;

    bool direct_streaming(bool url_mode);
    bool decode_and_play_data();
    void close();
    bool get_stream_with_libcurl(const QString &scheme, const QString &host, const QString &path,
                                 const QString &port);

    bool is_stop_requested() const { return m_stop; }
    // Steady-clock nanoseconds of the first samples queued to SDL, 0 before.
    qint64 first_queue_ns() const { return m_first_queue_ns; }

    // Used by the FFmpeg interrupt rule and the libcurl callbacks.
    int interrupt_check();
    size_t on_curl_header(const char *data, size_t size);
    size_t on_curl_write(const char *data, size_t size);

signals:
    void send_message(const QString &colour, const QString &text);
    void send_buffer_level(int channel_count, int level_id, double level_value);
    void stopped();
    void stop_timer();

public slots:
    void begin_stream();
    void stop_stream();
    void calculate_bandwidth();
    void stop_and_delete_timer();
    void read_stream(char *buffer_curl, int array_size);

protected:
    void run() override;

private:
    bool fail(const QString &log_line, const QString &text);
    // The live address becomes the stream URL; false (logged, reported) when it is refused.
    bool set_live_url(const QString &scheme, const QString &host, const QString &port, const QString &uri);
    bool queue_frame();
    void free_codec();

    QString m_scheme, m_address, m_uri, m_port, m_codec;
    QString m_stream_url;
    SwrContext *m_resampler = nullptr;
    AVCodecContext *m_decoder = nullptr;
    AVFrame *m_frame = nullptr;
    AVFrame *m_out = nullptr;
    AVFormatContext *m_input = nullptr;
    bool m_bundle = false;
    QTimer *m_timer = nullptr;
    int64_t m_last_packet_ns = 0;
    std::atomic<qint32> m_received{0};
    std::atomic_bool m_stop{false};
    bool m_decoding = false;
    bool m_url_mode = false;
    std::atomic_bool m_direct_started{false};
    int m_timed_out = 0;
    bool m_device_open = false;
    SDL_AudioDeviceID m_device = 0;
    int m_out_rate = 48000;
    int m_queue_limit = 0;
    bool m_dropping = false;
    std::atomic<qint64> m_first_queue_ns{0};
    Http_header_parser *m_header_parser = nullptr;
    CURL *m_curl = nullptr;
    CURLM *m_multi = nullptr;
    std::unique_ptr<CurlAvioInput> m_curl_input;
};
