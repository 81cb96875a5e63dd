#include "audiostream.h"

#include "ff_audio_decoder_sdl_player.h"
#include "logger.h"
#include "pagetext.h"

AudioStream::AudioStream(const QString &scheme_, const QString &address_, const QString &uri_,
                         const QString &port_, const QString &codec_, bool autoplay)
    : codec(codec_), uri(uri_), scheme(scheme_), address(address_), port(port_)
{
    logLine(QStringLiteral("[INFO] AudioStream :: ip         : ") + address);
    logLine(QStringLiteral("[INFO] AudioStream :: url        : ") + PageText::for_log(uri));
    logLine(QStringLiteral("[INFO] AudioStream :: autoplay   : ") + QString::number(autoplay ? 1 : 0));
    if (autoplay)
        begin_stream();
}

AudioStream::~AudioStream()
{
    logText("[INFO] AudioStream Plugin :: destroy stream ");
    stop_stream();
    // Owners delete it after finished(); a thread still running here would
    // use freed members, so it is waited for.
    wait();
}

void AudioStream::set_parameters(const QString &scheme_, const QString &address_, const QString &uri_,
                                 const QString &port_, const QString &codec_)
{
    QMutexLocker l(&lock);
    scheme = scheme_;
    address = address_;
    uri = uri_;
    port = port_;
    codec = codec_;
}

QString AudioStream::get_url() const
{
    QMutexLocker l(&lock);
    return uri;
}

void AudioStream::begin_stream()
{
    start(QThread::InheritPriority);
}

void AudioStream::stop_stream()
{
    QMutexLocker l(&lock);
    logLine(QStringLiteral("[INFO] AudioStream Plugin :: stop stream ") + QString::number(decoder ? 1 : 0));
    if (stopping)
        return;
    stopping = true;
    if (decoder)
        decoder->stop_stream();
    logText("[INFO] AudioStream Plugin :: stop stream :: no audio message");
}

void AudioStream::request_stop()
{
    QMutexLocker l(&lock);
    logText("[INFO] AudioStream Plugin :: request_stop (asynchrone)");
    stopping = true;
    if (decoder)
        decoder->stop_stream();
    quit();
}

void AudioStream::set_message(const QString &, const QString &text)
{
    emit send_mesg(QJsonObject{{QStringLiteral("mesg_type"), QStringLiteral("audio_playing")},
                               {QStringLiteral("state"), text}});
}

void AudioStream::set_buffer_level(int channel_count, int level_id, double level_value)
{
    emit send_mesg(QJsonObject{{QStringLiteral("mesg_type"), QStringLiteral("audio_buffer_level")},
                               {QStringLiteral("channel_count"), channel_count},
                               {QStringLiteral("level_id"), level_id},
                               {QStringLiteral("level_value"), level_value}});
}

void AudioStream::hide_stopped_message()
{
    set_message(QStringLiteral("WHITE"), QString());
}

void AudioStream::decoder_is_finished()
{
    logText("[INFO] AudioStream Plugin :: decoder is finished");
    set_message(QStringLiteral("WHITE"), QStringLiteral("no audio."));
    exit(0);
}

void AudioStream::run()
{
    logText("[INFO] AudioStream Plugin :: begin_stream ");
    ff_audio_decoder_sdl_player *d = nullptr;
    {
        QMutexLocker l(&lock);
        // A stop asked before the thread got here holds: the run ends at once.
        // stopping is cleared when a run ends, so a restart begins afresh.
        if (stopping) {
            logText("[INFO] AudioStream Plugin :: begin_stream :: stopped before start");
            stopping = false;
            return;
        }
        d = new ff_audio_decoder_sdl_player(scheme, address, uri, port, codec);
        connect(d, &ff_audio_decoder_sdl_player::send_message, this, &AudioStream::set_message);
        connect(d, &ff_audio_decoder_sdl_player::send_buffer_level, this, &AudioStream::set_buffer_level);
        // Direct, on the decoder's thread: the run ends even while the GUI
        // thread is busy, and only this run's decoder ends this run's loop.
        connect(d, &QThread::finished, d, [this, d]() {
            QMutexLocker l(&lock);
            if (decoder == d) {
                l.unlock();
                decoder_is_finished();
            }
        }, Qt::DirectConnection);
        decoder = d;
        d->start(QThread::InheritPriority);
    }
    exec();
    // A stop ends this loop before the decoder's thread: wait for it while it is
    // still this run's decoder, so its end is told to the page either way.
    d->stop_stream();
    d->wait();
    {
        QMutexLocker l(&lock);
        decoder = nullptr;
    }
    delete d;
    stopping = false;
}
