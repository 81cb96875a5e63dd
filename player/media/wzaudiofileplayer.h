#pragma once

#include "audiopullsource.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTime>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct SwrContext;
class AudioOutput;
class AudioPullDevice;
class QThread;
class QTimer;
class WZAudioVideoFileReader;

// Plays the sound of a recording's .wzaudio file in step with its video. Runs
// on a thread of its own: a 20 ms pump decodes the index's blocks (each a short
// MPEG transport stream) into 48 kHz stereo S16 and queues about one second of
// it; the output pulls through read_pcm, which picks the audio of the video
// clock the engine pushes (late audio dropped or skipped, early audio held back
// behind silence, silence in every gap). It keeps no time of its own.
class WZAudioFilePlayer : public QObject, public AudioPullSource
{
    Q_OBJECT
public:
    using OutputFactory = std::function<AudioOutput *()>;

    struct PcmChunk
    {
        qint64 start_ms = 0;
        QByteArray pcm;
    };

    static constexpr int BytesPerMs = 192;
    static constexpr int WindowMs = 200;
    static constexpr int ReanchorMs = 500;
    static constexpr int AheadMs = 1000;
    static constexpr int PumpIntervalMs = 20;
    static constexpr int StopWaitMs = 5000;

    explicit WZAudioFilePlayer(const QString &filepath, QObject *parent = nullptr);
    ~WZAudioFilePlayer() override;

    // Seam: the output made on the audio thread (a Qt Multimedia sink by default).
    void set_output_factory(OutputFactory factory) { output_factory = std::move(factory); }

    void start();
    QThread *audio_thread() const { return thread; }

    // Fills the whole buffer (silence where nothing fits the clock) and returns
    // length; 0 for a null buffer or a length of 0 or less. Any thread.
    qint64 read_pcm(char *data, qint64 length);
    qint64 pull(char *data, qint64 length) override { return read_pcm(data, length); }

    // For tests and the host: the queue as it is now.
    void push_pcm(const char *bytes, qint64 length, qint64 start_ms);
    qint64 queued_ms() const;
    int queued_chunks() const;
    // A copy of the queue (tests).
    std::deque<PcmChunk> queued() const;
    qint64 clock() const { return video_clock.load(); }
    int next_block() const { return current_block; }
    int blocks() const { return block_count; }
    bool has_output() const { return output != nullptr; }

    // A block's time from its "yyyyMMddHHmmsszzz" text (local), -1 when it does not read.
    static qint64 block_time(const QString &timestamp);

public slots:
    void set_video_clock_ms(qlonglong video_clock_ms);
    void seek(qlonglong video_clock_ms);
    void change_wzaudio_file(QString filepath);
    void pause();
    void resume();
    void request_stop();
    void on_thread_started();
    void decode_pump();

signals:
    void parsing_finished();
    void slidervalue(int index, QString timestamp);
    void send_settime(QTime time);

private:
    void open_reader(const QString &path);
    void open_output();
    void close_output();
    void decode_block(int index);
    bool ensure_decoder(const AVCodecParameters *parameters);
    void free_decoder();
    void flush();
    int block_for_clock(qint64 clock) const;
    void release_all();

    QThread *thread = nullptr;
    AudioOutput *output = nullptr;
    AudioPullDevice *pull_device = nullptr;
    QTimer *decode_timer = nullptr;
    WZAudioVideoFileReader *reader = nullptr;
    int current_block = 0;
    int block_count = 0;
    bool finished = false;
    AVCodecContext *decoder = nullptr;
    AVCodecParameters *decoder_parameters = nullptr;
    SwrContext *resampler = nullptr;
    AVFrame *decoded = nullptr;
    AVFrame *converted = nullptr;
    qint64 anchor_ms = -1;
    qint64 samples_out = 0;
    std::deque<PcmChunk> queue;
    mutable QMutex queue_mutex;
    qint64 front_offset = 0;
    QString file_path;
    std::atomic_bool stop_requested{false};
    std::atomic<qint64> video_clock{0};
    OutputFactory output_factory;
    int stop_wait_ms = StopWaitMs;
};
