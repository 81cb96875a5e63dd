#pragma once

#include "localminute.h"
#include "wzframe.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTime>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

struct AVBufferRef;
class AudioOutput;
class QTimer;
class VideoDecoder;
class WZAudioFilePlayer;

// The local player's playback engine: shows the recorded video of one camera
// stream frame by frame at a rate and direction, moves from one minute file to
// the next by itself and keeps the recorded sound in step through the video
// clock. Everything runs on the thread that owns it (the GUI thread), paced by
// its own timer; only the neighbouring files' seek indexes are read ahead on
// the global thread pool. The thread of the QThread base is never started.
//
// Each picture goes out with one new reference on its first buffer
// (set_display_frame), followed by release_display_buf with the same
// reference: the receiver releases it once.
class WZStreamReadAndControl : public QThread
{
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit WZStreamReadAndControl(QObject *parent = nullptr);
    ~WZStreamReadAndControl() override;

    // Opening and continuing (the controller's entry points).
    bool init_displayer(const QFileInfo &seek_file, const QString &stream, const QStringList &camera_files);
    bool init_displayer(const QFileInfo &seek_file, const QString &stream, const QList<QFileInfo> &camera_files);
    bool continue_read(const QString &data_path, const QString &stream, bool start, const QString &direction);
    void read_forward();
    void read_backward();
    void toggle_pause();
    void stop();

    // Accessors: copies, never shared with the prefetch tasks.
    QString stream_id() const { return m_stream; }
    QFileInfo current_seek_file() const { return m_seek_file; }
    QList<QFileInfo> seek_files() const { return m_seek_files; }

    // State for the host and its tests.
    int rate() const { return m_rate; }
    double fps() const { return m_fps; }
    double speed() const { return m_speed; }
    int index() const { return m_index; }
    int last_read() const { return m_last_read; }
    int frame_count() const { return int(m_frames.size()); }
    QList<WZFrame> frames() const { return m_frames; }
    qint64 video_clock() const { return m_video_clock_ms; }
    // The pacing timer's interval, or -1 without a timer; whether it runs.
    int timer_interval() const;
    bool is_reading() const;
    WZAudioFilePlayer *audio_player() const { return m_audio_player; }
    // Whether a read-ahead of the next (previous) file has its list ready.
    bool next_prefetch_finished() const { return m_next_prefetch.isValid() && m_next_prefetch.isFinished(); }
    bool previous_prefetch_finished() const { return m_prev_prefetch.isValid() && m_prev_prefetch.isFinished(); }
    // The decoder of the current codec; its last decoded picture is the one shown.
    const VideoDecoder *decoder() const { return m_decoder; }
    // Pictures decoded, and pictures converted for display, since construction.
    int decodedPictureCount() const { return m_decoded_pictures; }
    int convertedPictureCount() const { return m_converted_pictures; }

    // Seams: the clock that paces backward reading (system clock by default),
    // and whether a recording's sound is played (on by default).
    void set_clock(Clock clock);
    void set_audio_enabled(bool enabled) { m_audio_enabled = enabled; }
    // The output the audio file player is given when it is made.
    void set_audio_output_factory(std::function<AudioOutput *()> factory) { m_audio_output_factory = std::move(factory); }

    // The seek index reader: the records of wanted_stream in the index of a data
    // or seek file (video or audio); detected_stream is set to the index's first
    // stream when wanted_stream is not in it. Touches no member: safe on any
    // thread. Emits send_available_videostream with the index's streams.
    QList<WZFrame> read_seek_file(const QFileInfo &file, const QString &wanted_stream, QString &detected_stream);
    // The same, given up at once when *stop is set: then nothing is emitted and
    // the list is empty.
    QList<WZFrame> read_seek_file(const QFileInfo &file, const QString &wanted_stream, QString &detected_stream,
                                  const std::atomic_bool *stop);

    // Frames per second of a frame list: frames over the changes of second.
    static double estimate_fps(const QList<WZFrame> &frames);
    // Milliseconds since the epoch of a "yyyyMMddHHmmsszzz" local time, -1 when it does not read.
    static qint64 timestamp_ms(QStringView timestamp);
    // timestamp_ms of every record's stamp, in order.
    static QList<qint64> stamp_times(const QList<WZFrame> &frames);
    // Frames shown behind the due time before the pacing starts again from the shown frame,
    // and the hole in the time stamps beyond which the pacing starts again.
    static constexpr int MaxCatchUp = 12;
    static constexpr int GapMs = 2000;
    // Interval of the pacing timer for a rate and a frame rate, and whether only
    // key frames are read at that rate.
    static int interval_for(int rate, double fps, int *divisor = nullptr, bool *keyframes_only = nullptr);

public slots:
    void set_read_timestamp(QString timestamp);
    void read_and_display_next_frame(bool step);
    void read_and_display_next_frame() { read_and_display_next_frame(false); }
    void read_and_display_previous_frame(bool step);
    void read_and_display_previous_frame() { read_and_display_previous_frame(false); }
    void change_rate(double rate);
    void setup_fps(double fps);
    void slider_pressed();
    void pause_read();
    void set_display_size(int box_w, int box_h, bool aspect_ratio);

signals:
    void set_display_frame(uint8_t *frame, int linesize, int width, int height, QString timestamp,
                           QString drawoverlay, bool isUnwrapped, int frame_id, double fps, bool is_keyframe,
                           AVBufferRef *held_buf);
    void release_display_buf(AVBufferRef *buf);
    void video_clock_ms(qlonglong ms);
    void slidervalue(int index, QString timestamp);
    void setTime(QTime time);
    void send_available_videostream(QStringList streams);
    // An ExportOutcome: no record to read.
    void error(int code);
    void set_next_file();
    void set_previous_file();
    void parsing_finished();

private:
    // Reading (wzstreamreadandcontrol.cpp).
    bool read_frame(bool decode_only, int index, const QString &stream);
    bool open_frame_file(const QString &path);
    void close_data_file();
    bool init_decoder(const QString &codec);
    void apply_display_size();
    bool init_audio(const QFileInfo &seek_file);
    void release_audio_player();
    void report_position(int index);
    void catch_up(int key, int target);
    void new_timer(bool forward);
    void drop_timer();
    int first_keyframe_from(int from) const;
    int last_keyframe_before(int before) const;
    bool is_keyframe(int index) const;
    void after_move();
    void set_frames(QList<WZFrame> frames);
    // A list let go on a seek's way is freed once the event loop is back.
    void retire(QList<WZFrame> frames);
    void retire(QFuture<QList<WZFrame>> &task);
    qint64 time_of(int index) const { return m_times.value(index, -1); }
    // Timestamp pacing: the video time due now, from the anchor.
    qint64 due_ms(qint64 velocity);
    void anchor_at(int index);
    std::chrono::system_clock::time_point now() const;

    // Index and positioning (wzstreamreadandcontrol_seek.cpp).
    QList<WZFrame> load_frame_list(const QList<QFileInfo> &seek_files, QString &stream);
    bool init_stream(const QString &stream);
    // Frame list, decoder and a first decoded key frame of m_seek_file.
    bool open_stream_file(const QString &stream);
    // Whether a key frame of the frame list decodes (nothing is shown).
    bool showable_frames();
    void log_skipped(const QFileInfo &seek_file);
    // A minute taken by continue_read is proven by its first key picture read;
    // before a tick reads it, it is proven here. False when it shows nothing
    // and no usable minute follows in the reading direction.
    bool prove_minute(bool forward);
    // The minute whose key picture did not decode gives way to the nearest
    // usable one in the reading direction; false when there is none (the
    // frame list is then empty).
    bool give_way(bool forward);
    void set_index(int index);
    // The read position is index, whose picture is on screen and the
    // decoder's last: reading forward goes on after it without showing it again.
    void shown_at(int index);

    // Prefetch and file switching (wzstreamreadandcontrol_files.cpp).
    void triggerPrefetch(const QString &stream);
    void triggerPrefetchPrev(const QString &stream);
    void reset_forward_prefetch();
    void reset_backward_prefetch();
    bool check_next_prefetch(const QFileInfo &expected) const;
    bool check_previous_prefetch(const QFileInfo &expected) const;
    qsizetype current_file_index() const { return file_index(m_seek_file); }
    // Where `file` stands in the camera's list: by its path, else by the file it names; -1 when absent.
    qsizetype file_index(const QFileInfo &file) const;
    QFileInfo next_file_in_list() const;
    QFileInfo previous_file_in_list() const;
    // Takes a neighbouring file's frame list and goes on reading it, timer-driven
    // or step by step, from the event loop.
    void move_to_file(const QFileInfo &file, QList<WZFrame> frames, bool forward, bool stepping, const QString &log);
    // The nearest entry from `from` on, in the reading direction, whose index
    // gives frames of the stream (once retried with the file's own stream);
    // -1 when none does.
    qsizetype find_usable_file(qsizetype from, bool forward, QList<WZFrame> &records);
    void switch_to_next_file();
    void switch_to_previous_file();
    void step_past_end();
    void step_before_start();
    void no_keyframe_forward();
    void no_keyframe_backward();

    int m_decoded_pictures = 0;
    int m_converted_pictures = 0;
    // The minute continue_read took has shown no picture yet; one of its key
    // pictures failed to decode while so.
    bool m_unproven = false;
    bool m_unusable = false;
    bool m_way_forward = true;

    QList<QFileInfo> m_seek_files;
    QFileInfo m_seek_file;
    QList<WZFrame> m_frames;
    QTimer *m_timer = nullptr;
    // The pacing timer while no reading goes on, and the way the timer reads.
    QTimer *m_idle_timer = nullptr;
    bool m_reading_forward = true;
    VideoDecoder *m_decoder = nullptr;
    bool m_decoder_open = false;
    WZAudioFilePlayer *m_audio_player = nullptr;
    QFuture<QList<WZFrame>> m_next_prefetch;
    // Set by a reset: a task whose list is dropped stops parsing.
    std::shared_ptr<std::atomic_bool> m_next_stop;
    QFileInfo m_next_target;
    QString m_next_stream;
    QList<WZFrame> m_next_frames;
    QFuture<QList<WZFrame>> m_prev_prefetch;
    std::shared_ptr<std::atomic_bool> m_prev_stop;
    QFileInfo m_prev_target;
    QString m_prev_stream;
    QString m_stream;
    int m_rate = 1;
    double m_fps = -1.0;
    double m_speed = -1.0;
    int m_index = 0;
    int m_last_read = 0;
    bool m_resync = true;
    bool m_on_screen = false;
    bool m_busy = false;
    // The data file the frames are read from, and its path.
    int m_data_fd = -1;
    QString m_data_path;
    int m_backward_interval_ms = 40;
    qint64 m_video_clock_ms = -1;
    int m_box_width = 0;
    int m_box_height = 0;
    bool m_keep_aspect = true;
    Clock m_clock;
    bool m_audio_enabled = true;
    QList<qint64> m_times;
    QList<QList<WZFrame>> m_retired;
    LocalMinute m_local;
    QByteArray m_bytes;
    bool m_pace_valid = false;
    std::chrono::system_clock::time_point m_pace_wall{};
    qint64 m_pace_video_ms = 0;
    std::function<AudioOutput *()> m_audio_output_factory;
};
