/*
 * Plays one audio source per QThread. run() settles the address, direct_streaming() builds the
 * chain of demuxer, decoder, resampler and SDL device, and decode_and_play_data() reads packets
 * whose frames queue_frame() converts and queues. The atomic m_stop joins the threads:
 * stop_stream(), fail() and the destructor raise it, and the loops and interrupt_check() read it.
 * A failure is reported through fail(), and close() releases at the end of run() whatever had been
 * built by then.
 */
#include "ff_audio_decoder_sdl_player.h"

#include "curlavioinput.h"
#include "curltls.h"
#include "http_header_parser.h"
#include "logger.h"
#include "pagetext.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Monotonic, so a change of the system time does not disturb the value that first_queue_ns() hands
// out.
qint64 steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// FFmpeg calls this while it blocks on input; a non-zero result makes it give up the operation.
// opaque is the decoder that direct_streaming() put into the callback.
int interrupt_rule(void *opaque)
{
    auto *decoder = static_cast<ff_audio_decoder_sdl_player *>(opaque);
    return decoder ? decoder->interrupt_check() : 0;
}

// Decides before FFmpeg sees the address. Local files, devices and an address without a scheme are
// refused, because their scheme is not among these four.
bool allowed_input(const QString &url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("tcp")
           || scheme == QLatin1String("tls");
}

} // namespace

ff_audio_decoder_sdl_player::ff_audio_decoder_sdl_player(const QString &scheme, const QString &address,
                                                         const QString &uri, const QString &port,
                                                         const QString &codec)
    : m_scheme(scheme), m_address(address), m_uri(uri), m_port(port), m_codec(codec)
{
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: url ") + PageText::for_log(uri));
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        logLine(QStringLiteral("[INFO] Audio Streamdecoder :: Audio Driver ") + QString::fromUtf8(SDL_GetAudioDriver(i)));
    m_device_open = false;
    m_stop = false;
    m_timer = new QTimer;
    connect(m_timer, &QTimer::timeout, this, &ff_audio_decoder_sdl_player::calculate_bandwidth);
    connect(this, &ff_audio_decoder_sdl_player::stop_timer, this, &ff_audio_decoder_sdl_player::stop_and_delete_timer);
    // The timer belongs to the creating thread and ticks through that thread's event loop, not in
    // run().
    m_timer->start(3000);
}

// A URL player gets no timer, so m_timer stays null and no throughput is reported; the code that
// stops the timer checks for that.
ff_audio_decoder_sdl_player::ff_audio_decoder_sdl_player(const QUrl &url)
    : m_stream_url(url.toString())
{
    connect(this, &ff_audio_decoder_sdl_player::stop_timer, this, &ff_audio_decoder_sdl_player::stop_and_delete_timer);
}

ff_audio_decoder_sdl_player::~ff_audio_decoder_sdl_player()
{
    logText("[INFO] Audio decoder :: destroy");
    logLine(QStringLiteral("[INFO] Audio decoder :: Destroy :: is running ") + QString::number(isRunning() ? 1 : 0));
    // The flag goes up first: a thread inside a read ends at the interrupt rule.
    m_stop = true;
    // wait() returns as soon as the thread ends, so this takes at most 20 times 500 ms, 10 s,
    // before the wait without limit below.
    for (int i = 0; i < 20 && isRunning(); ++i) {
        logLine(QStringLiteral("[INFO] Audio decoder :: Destroy :: wait ") + QString::number(i));
        wait(500);
        m_stop = true;
    }
    if (isRunning()) {
        // Nothing the thread uses is freed under it.
        logText("[WARN] Audio decoder :: Destroy :: thread still running, waiting for its end");
        wait();
    }
    // After a normal run() the thread has closed everything and this finds nothing left. It
    // matters when direct_streaming() was called without run().
    close();
    delete m_header_parser;
    m_header_parser = nullptr;
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
}

void ff_audio_decoder_sdl_player::prepare_audio_driver()
{
    // A hint, not the environment: writing environ while the web engine's
    // threads read it can crash them. A driver the environment names still wins.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "alsa");
}

QString ff_audio_decoder_sdl_player::bandwidth_text(qint32 bytes)
{
    const qint64 value = qint64(bytes / 5) * 8;
    if (value < 1024)
        return QStringLiteral("%1 %2/s").arg(value).arg(tr("bytes"));
    if (value < 1048576)
        return QStringLiteral("%1 %2/s").arg(value >> 10).arg(tr("kB"));
    return QStringLiteral("%1 %2/s").arg(value >> 20).arg(tr("MB"));
}

// Ends a blocking read for one of two reasons: a stop was asked, or no packet came for 10 s. The
// timeout also sets m_timed_out, which decode_and_play_data() checks after a read that still
// delivered a packet. m_last_packet_ns must therefore be renewed wherever the worker spends time
// on something other than waiting for the server.
int ff_audio_decoder_sdl_player::interrupt_check()
{
    if (m_stop)
        return 1;
    const int64_t elapsed = now_ns() - m_last_packet_ns;
    if (elapsed > 9999999999LL) {
        logLine(QStringLiteral("[INFO] Audio Streamdecoder :: timeout read frame ") + QString::number(elapsed / 1000000));
        m_timed_out = 1;
        return 1;
    }
    return 0;
}

void ff_audio_decoder_sdl_player::begin_stream()
{
    start(QThread::InheritPriority);
}

// Returns without waiting for the thread. The worker notices the flag at its next check, or in
// interrupt_check() when it is blocked in a read; the destructor is what waits for the end.
void ff_audio_decoder_sdl_player::stop_stream()
{
    emit stop_timer();
    emit send_message(QStringLiteral("WHITE"), QStringLiteral("Audio stream closing."));
    m_stop.exchange(true);
}

// fail() emits stop_timer on the worker thread, and the automatic connection then queues this slot
// to the thread the object lives in, as a QTimer may not be stopped from another thread. The null
// check lets a failure be followed by stop_stream() without harm.
void ff_audio_decoder_sdl_player::stop_and_delete_timer()
{
    logText("[INFO] Audio Streamdecoder :: stop_and_delete_timer");
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
}

void ff_audio_decoder_sdl_player::calculate_bandwidth()
{
    // Reading and clearing in one atomic step keeps the bytes the worker adds meanwhile: they
    // count for the next period.
    emit send_message(QStringLiteral("GREEN"), QStringLiteral("Audio playing : ") + bandwidth_text(m_received.exchange(0)));
}

void ff_audio_decoder_sdl_player::run()
{
    // The stop flag is not cleared here: a stop asked between start() and
    // this point must hold. Each decoder runs once.
    emit send_message(QStringLiteral("ORANGE"), QStringLiteral("Audio starting..."));
    // A filled m_stream_url marks the URL constructor; the live constructor leaves it empty until
    // set_live_url() has built the address. When that refuses, fail() has already reported it and
    // nothing is opened.
    if (!m_stream_url.isEmpty())
        direct_streaming(true);
    else if (set_live_url(m_scheme, m_address, m_port, m_uri))
        direct_streaming(false);
    // Closing the device discards what is still queued, so the end of a sound gets up to 200 times
    // 50 ms, 10 s, to play out. A stop or a failure raises m_stop and skips the wait.
    if (m_device_open) {
        for (int i = 0; i < 200 && !m_stop && SDL_GetQueuedAudioSize(m_device) > 0; ++i)
            msleep(50);
    }
    logText("[INFO] Audio decoder :: thread quit");
    close();
}

StreamAddress ff_audio_decoder_sdl_player::live_address(const QString &scheme, const QString &host,
                                                        const QString &port, const QString &uri)
{
    // An IPv6 host needs brackets in an address, or its colons would be taken for the port
    // separator. A host that already has them does not parse as a plain IPv6 address and passes
    // unchanged.
    const bool bare_ipv6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return StreamAddress(scheme, bare_ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host, port, uri);
}

bool ff_audio_decoder_sdl_player::set_live_url(const QString &scheme, const QString &host, const QString &port,
                                               const QString &uri)
{
    const StreamAddress address = live_address(scheme, host, port, uri);
    if (!address.is_taken())
        return !fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not open ")
                         + PageText::for_log(address.refused_part()) + QStringLiteral(" // address refused"),
                     QStringLiteral("Audio stream error : Could not open stream."));
    m_stream_url = QString::fromLatin1(address.encoded());
    return true;
}

// Returns true in every case, so that a caller can report and leave in one statement;
// set_live_url() negates it to say false. Raising m_stop ends the playback loops. Nothing is freed
// here, that is left to close().
bool ff_audio_decoder_sdl_player::fail(const QString &log_line, const QString &text)
{
    logLine(log_line);
    m_stop = true;
    emit send_message(QStringLiteral("RED"), text);
    emit stop_timer();
    return true;
}

// Blocks until the stream ends, fails or is stopped, so it belongs on the worker thread. Early
// returns may leave the chain half built: the members are null until created, and close() copes
// with that.
bool ff_audio_decoder_sdl_player::direct_streaming(bool url_mode)
{
    m_direct_started = true;
    m_decoding = true;
    m_url_mode = url_mode;
    // The address holds the page's text: capped once for every line below.
    const QString url_log = PageText::for_log(m_stream_url);
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: DO DIRECT STREAMING ::  ") + url_log);
    // Set before anything is allocated, so that close() calls free_codec() after an early failure
    // too.
    m_bundle = true;
    // The 10 s limit of interrupt_check() starts here and covers connecting. Left at 0, the first
    // check would already report a timeout.
    m_last_packet_ns = now_ns();

    AVDictionary *options = nullptr;
    // "nobuffer" drops the packets read while the stream is probed: fine for
    // live sound, but a sound file would lose its first second.
    if (!url_mode)
        av_dict_set(&options, "fflags", "nobuffer", 0);
    av_dict_set(&options, "flags", "low_delay", 0);
    // Little time and data go into probing, so that sound starts soon.
    av_dict_set(&options, "analyzeduration", "0", 0);
    av_dict_set(&options, "flush_packets", "1", 0);
    av_dict_set(&options, "probesize", "10000", 0);
    if (url_mode)
        av_dict_set(&options, "reset_timestamps", "1", 0);
    else
        av_dict_set(&options, "avioflags", "direct", 0);
    // Limits what FFmpeg itself may open, which includes addresses named inside the stream, such
    // as the entries of a playlist; allowed_input() sees just the first address.
    av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
    // avformat_open_input() takes the options it knows out of the dictionary and leaves the
    // others, which avcodec_open2() receives below. The guard frees the remainder on every return
    // path.
    struct DictGuard
    {
        AVDictionary **d;
        ~DictGuard() { av_dict_free(d); }
    } guard{&options};

    const QString open_error = QStringLiteral("Audio stream error : Could not open stream.");
    if (!allowed_input(m_stream_url))
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not open ") + url_log
                        + QStringLiteral(" // error ") + QString::number(AVERROR(EPROTONOSUPPORT)),
                    open_error);

    // Allocated here rather than by avformat_open_input(), because the interrupt rule and the
    // custom input must be in place before the first connection.
    m_input = avformat_alloc_context();
    if (!m_input)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not open ") + url_log
                        + QStringLiteral(" // error ") + QString::number(AVERROR(ENOMEM)),
                    open_error);
    m_input->interrupt_callback.callback = interrupt_rule;
    m_input->interrupt_callback.opaque = this;

    // https goes through libcurl with the program's TLS set-up: FFmpeg's own
    // TLS could not pin the certificate the operator accepted for the server.
    const QUrl stream(m_stream_url);
    if (stream.scheme().toLower() == QLatin1String("https")) {
        // The same stop and timeout rule is passed on, since FFmpeg's own callback is not asked
        // while CurlAvioInput waits for data. Without a port in the address 443 is used.
        m_curl_input = std::make_unique<CurlAvioInput>(
            QStringLiteral("https"), stream.host(), stream.port(443), m_stream_url,
            [this] { return interrupt_check() != 0; });
        if (!m_curl_input->open()) {
            // The context was not opened yet, so it is freed directly, and the null pointer keeps
            // close() from touching it again.
            avformat_free_context(m_input);
            m_input = nullptr;
            return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not open ") + url_log
                            + QStringLiteral(" // libcurl :: ") + m_curl_input->error(),
                        open_error);
        }
        m_input->pb = m_curl_input->context();
        // Tells FFmpeg that pb is not its own: closing the demuxer leaves it alone, and
        // CurlAvioInput frees it.
        m_input->flags |= AVFMT_FLAG_CUSTOM_IO;
    }

    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: open input ") + url_log);
    int ret = avformat_open_input(&m_input, m_stream_url.toUtf8().constData(), nullptr, &options);
    if (ret < 0) {
        m_input = nullptr;  // freed by the failed open
        // The transfer's error is copied before the reset below destroys the object that holds it.
        // It often says more than FFmpeg's number, which may be a plain I/O error.
        const QString transfer = m_curl_input && !m_curl_input->error().isEmpty()
                                     ? QStringLiteral(" // libcurl :: ") + m_curl_input->error()
                                     : QString();
        m_curl_input.reset();
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not open ") + url_log
                        + QStringLiteral(" // error ") + QString::number(ret) + transfer,
                    open_error);
    }
    logText("[INFO] Audio Streamdecoder :: find stream info");
    if (avformat_find_stream_info(m_input, nullptr) < 0)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not retrieve stream info from ") + url_log,
                    QStringLiteral("Audio stream error : Could not retrieve stream info."));
    av_dump_format(m_input, 0, m_stream_url.toUtf8().constData(), 0);
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: streams ") + QString::number(m_input->nb_streams));
    int index = -1;
    // The first audio stream wins: with video as stream 0 and audio as streams 1 and 2, index
    // becomes 1.
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        if (m_input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            index = int(i);
            break;
        }
    }
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: stream index ") + QString::number(index));
    if (index < 0)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Could not retrieve audio stream from ") + url_log,
                    QStringLiteral("Audio stream error : Could not retrieve audio stream."));
    AVCodecParameters *par = m_input->streams[index]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Failed to open codec id ") + QString::number(par->codec_id)
                        + QStringLiteral(" in ") + url_log,
                    QStringLiteral("Audio stream error : Failed to open codec."));
    m_decoder = avcodec_alloc_context3(codec);
    if (!m_decoder)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Failed to allocate context in ") + url_log,
                    QStringLiteral("Audio stream error : Failed to allocate context."));
    if (avcodec_parameters_to_context(m_decoder, par) < 0)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Failed to set parameters in ") + url_log,
                    QStringLiteral("Audio stream error : Failed to to set parameters."));
    if (avcodec_open2(m_decoder, codec, &options) < 0)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Failed to open decoder for stream ") + QString::number(index)
                        + QStringLiteral(" in ") + url_log,
                    QStringLiteral("Audio stream error : Failed to open decoder for stream."));
    // A null result is not checked here but together with the resampler's options further down.
    m_resampler = swr_alloc();
    m_frame = av_frame_alloc();
    if (!m_frame)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Error allocating the decode frame"),
                    QStringLiteral("Audio stream error :  Error allocating the decode frame."));
    m_out = av_frame_alloc();
    if (!m_out)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Error allocating the transcode frame"),
                    QStringLiteral("Audio stream error :  Error allocating the transcode frame."));
    // The resampler needs a rate and a channel layout. A stream that names neither is taken as
    // 8000 Hz mono.
    if (m_decoder->sample_rate == 0)
        m_decoder->sample_rate = 8000;
    if (m_decoder->ch_layout.nb_channels < 1) {
        av_channel_layout_uninit(&m_decoder->ch_layout);
        av_channel_layout_default(&m_decoder->ch_layout, 1);
    }
    if (url_mode) {
        logText("[INFO] Audio Streamdecoder :: Define specific out formats for MPEG");
        // With equal rates on both sides the resampler changes just the sample format and the
        // channels; the device is then opened at the sound's own rate.
        m_out_rate = m_decoder->sample_rate;
    } else {
        m_out_rate = 48000;
    }
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: in sample rate ") + QString::number(m_decoder->sample_rate));
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: in_channels ") + QString::number(m_decoder->ch_layout.nb_channels));
    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    // The chain stops at the first failing step. swr_init() has to come last, as the options take
    // effect there.
    if (!m_resampler || av_opt_set_chlayout(m_resampler, "ichl", &m_decoder->ch_layout, 0) < 0
        || av_opt_set_sample_fmt(m_resampler, "in_sample_fmt", m_decoder->sample_fmt, 0) < 0
        || av_opt_set_int(m_resampler, "in_sample_rate", m_decoder->sample_rate, 0) < 0
        || av_opt_set_chlayout(m_resampler, "ochl", &stereo, 0) < 0
        || av_opt_set_sample_fmt(m_resampler, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0) < 0
        || av_opt_set_int(m_resampler, "out_sample_rate", m_out_rate, 0) < 0 || swr_init(m_resampler) < 0)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: ERROR OPEN RESAMPLE"),
                    QStringLiteral("Audio stream error :  Error open resampler."));
    // nb_samples stays 0, which makes queue_frame() allocate the sample buffer when the first
    // frame arrives.
    m_out->sample_rate = m_out_rate;
    av_channel_layout_copy(&m_out->ch_layout, &stereo);
    m_out->format = AV_SAMPLE_FMT_S16;

    logText("[INFO] Audio Streamdecoder :: List audio devices");
    for (int i = 0; i < SDL_GetNumAudioDevices(0); ++i)
        logLine(QStringLiteral("[INFO] Audio Streamdecoder :: Audio device %1 : %2")
                    .arg(i)
                    .arg(QString::fromUtf8(SDL_GetAudioDeviceName(i, 0))));
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = m_out_rate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    // SDL_QueueAudio() works on a device opened without a callback.
    want.callback = nullptr;
    SDL_AudioSpec have;
    // The last 0 allows no change of format: SDL converts to the hardware itself, so the device
    // accepts exactly what was asked for and the byte counts below hold. The null name picks the
    // default device.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0)
        return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: Open device :: ") + QString::fromUtf8(SDL_GetError()),
                    QStringLiteral("Audio stream error :  Open device"));
    logLine(QStringLiteral("[INFO] Audio Streamdecoder :: Device open :: ") + QString::number(m_device));
    m_device_open = true;
    // One stereo 16-bit sample takes 4 bytes. Live: 48000 * 4 / 1000 = 192 bytes per ms, times 500
    // ms gives 96000 bytes. A URL at 44100 Hz: 176 after the integer division, times 2000 ms gives
    // 352000.
    m_queue_limit = m_out_rate * 4 / 1000 * (url_mode ? url_queue_ms : live_queue_ms);
    // SDL opens a device paused; 0 starts it. Until samples are queued it plays silence.
    SDL_PauseAudioDevice(m_device, 0);
    // Probing and opening the device took time that must not count against the first packet.
    m_last_packet_ns = now_ns();

    // decode_and_play_data() keeps reading until the stream ends, fails or is stopped. It returns
    // false just when m_stop is set, so each outcome leaves the loop after its first pass.
    for (;;) {
        const bool r = m_decoding ? decode_and_play_data() : false;
        msleep(100);
        if (m_stop)
            return r;
        if (r)
            return true;
    }
}

// Converts m_frame and queues it, with two answers to a full queue. A URL waits, since skipping
// would cut holes into the sound; a live stream drops the frame, since waiting would let playback
// fall behind. False means that the output buffer could not be allocated.
bool ff_audio_decoder_sdl_player::queue_frame()
{
    // An upper bound that includes samples the resampler still holds back. 160 samples at 8000 Hz
    // become 960 at 48000 Hz, plus such a remainder.
    const int wanted = swr_get_out_samples(m_resampler, m_frame->nb_samples);
    if (wanted > m_out->nb_samples) {
        // The output frame grows once to the largest conversion and is reused.
        av_frame_unref(m_out);
        // av_frame_unref() reset these fields, and av_frame_get_buffer() needs them to size the
        // buffer.
        m_out->sample_rate = m_out_rate;
        av_channel_layout_default(&m_out->ch_layout, 2);
        m_out->format = AV_SAMPLE_FMT_S16;
        m_out->nb_samples = wanted;
        if (av_frame_get_buffer(m_out, 0) < 0) {
            // With 0 the next frame finds the buffer too small and tries the allocation again.
            m_out->nb_samples = 0;
            return false;
        }
    }
    const int capacity = m_out->nb_samples;
    const int converted = swr_convert(m_resampler, m_out->data, capacity,
                                      const_cast<const uint8_t **>(m_frame->extended_data), m_frame->nb_samples);
    // No output yet, or a failed conversion: this frame is passed over and playback goes on.
    if (converted <= 0)
        return true;
    // Two channels of 2 bytes: 960 samples make 3840 bytes, which is 20 ms at 48 kHz. The live
    // limit of 96000 bytes thus holds 25 such frames.
    const Uint32 bytes = Uint32(converted) * 2 * 2;
    if (m_url_mode) {
        while (!m_stop && SDL_GetQueuedAudioSize(m_device) > Uint32(m_queue_limit))
            SDL_Delay(10);
        // Waiting for the queue to drain is not silence from the server, so the time spent here
        // must not trigger the read timeout.
        m_last_packet_ns = now_ns();
    } else if (SDL_GetQueuedAudioSize(m_device) > Uint32(m_queue_limit)) {
        // Logged once per run of dropped frames; m_dropping falls back as soon as the queue has
        // room again.
        if (!m_dropping)
            logText("[WARN] Audio Streamdecoder :: decode and play data :: queue full, audio dropped");
        m_dropping = true;
        return true;
    }
    m_dropping = false;
    if (SDL_QueueAudio(m_device, m_out->data[0], bytes) < 0) {
        logLine(QStringLiteral("[ERROR] Audio Streamdecoder :: decode and play data :: SDL_QueueAudio ")
                + QString::fromUtf8(SDL_GetError()));
        std::printf(" %s\n", SDL_GetError());
    } else if (m_first_queue_ns == 0) {
        m_first_queue_ns = steady_ns();
    }
    return true;
}

// Reads and plays until something ends it. The one packet is reused for every read and freed on
// each way out. True means that the stream is over or has failed, false that a stop was noticed
// after a successful read.
bool ff_audio_decoder_sdl_player::decode_and_play_data()
{
    m_timed_out = 0;
    AVPacket *packet = av_packet_alloc();
    if (!packet) {
        logText("[ERROR] Audio Streamdecoder :: decode and play data :: av_packet_alloc failed");
        return true;
    }
    for (;;) {
        // End of stream, a read error and an interrupted read all arrive here as a negative value
        // and are treated alike.
        if (av_read_frame(m_input, packet) < 0) {
            av_packet_free(&packet);
            m_decoding = false;
            logText("[INFO] Audio Streamdecoder :: audio interrupted return true");
            return true;
        }
        // The flags can go up while a read still succeeds; that packet is then discarded unplayed.
        if (m_stop || m_timed_out) {
            av_packet_free(&packet);
            m_decoding = false;
            if (m_timed_out) {
                logText("[INFO] Audio Streamdecoder :: audio interrupted return true");
                return true;
            }
            return false;
        }
        m_last_packet_ns = now_ns();
        // Counted before the type check, so packets of other streams are part of the throughput
        // too.
        m_received.fetch_add(packet->size);
        if (m_input->streams[packet->stream_index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            // The reference must be dropped before the next av_read_frame() fills the same packet.
            av_packet_unref(packet);
            continue;
        }
        // The inner loop below drains the decoder after each packet, so it has room for this one.
        if (avcodec_send_packet(m_decoder, packet) < 0) {
            av_packet_free(&packet);
            return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: decode and play data :: Error submitting the packet to the decoder"),
                        QStringLiteral("Audio stream error :  Error decode frame."));
        }
        // Every frame the packet gives, until the decoder asks for more.
        for (;;) {
            const int ret = avcodec_receive_frame(m_decoder, m_frame);
            // EAGAIN is the normal way out: the decoder wants another packet. One packet may give
            // no frame or several.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                break;
            if (ret < 0) {
                av_packet_free(&packet);
                return fail(QStringLiteral("[ERROR] Audio Streamdecoder :: decode and play data :: Error during decoding"),
                            QStringLiteral("Audio stream error :  Error decode frame."));
            }
            queue_frame();
            av_frame_unref(m_frame);
        }
        av_packet_unref(packet);
    }
}

// These calls accept null and set the pointers back to null, so a half-built chain and a second
// call are both fine.
void ff_audio_decoder_sdl_player::free_codec()
{
    av_frame_free(&m_frame);
    av_frame_free(&m_out);
    swr_free(&m_resampler);
    avcodec_free_context(&m_decoder);
    m_bundle = false;
}

// May be called repeatedly, as each part is released just while its flag or pointer is set. It
// must not run while the worker still decodes, which is why the destructor waits for the thread
// first.
void ff_audio_decoder_sdl_player::close()
{
    logText("[INFO] Audio Streamdecoder :: close");
    if (m_device_open) {
        logLine(QStringLiteral("[INFO] Audio Streamdecoder :: SDL close audio device :: ") + QString::number(m_device));
        SDL_CloseAudioDevice(m_device);
        m_device_open = false;
    }
    if (m_input)
        avformat_close_input(&m_input);
    // After the demuxer: it reads through this context up to its close.
    m_curl_input.reset();
    if (m_bundle)
        free_codec();
}
