#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class ff_audio_decoder_sdl_player;

// The page's live audio stream: a thread whose run() owns one decoder thread
// (ff_audio_decoder_sdl_player in live mode) and turns its status texts into
// "audio_playing" messages for the page. It can be started again; each run
// builds a new decoder from the parameters of that moment. Its owner deletes
// it only after finished().
class AudioStream : public QThread
{
    Q_OBJECT
public:
    AudioStream(const QString &scheme, const QString &address, const QString &uri, const QString &port,
                const QString &codec, bool autoplay);
    ~AudioStream() override;

    void set_parameters(const QString &scheme, const QString &address, const QString &uri, const QString &port,
                        const QString &codec);
    QString get_url() const;
    // A stop was asked for the current or the next run (cleared when a run ends).
    bool is_stop_requested() const { return stopping; }
    // Stops without waiting and ends the thread's event loop at once.
    void request_stop();

signals:
    void send_mesg(const QJsonObject &message);

public slots:
    void begin_stream();
    void stop_stream();
    void set_message(const QString &colour, const QString &text);
    void set_buffer_level(int channel_count, int level_id, double level_value);
    void hide_stopped_message();
    void decoder_is_finished();

protected:
    void run() override;

private:
    std::atomic_bool stopping{false};
    mutable QMutex lock;  // the decoder pointer and the parameters
    ff_audio_decoder_sdl_player *decoder = nullptr;
    QString codec;
    QString uri;
    QString scheme;
    QString address;
    QString port;
};
