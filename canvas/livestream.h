#pragma once

#include "streamaddress.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/buffer.h>
}

class DisplayThreadHandback;
class Frame;
class WZScaler;
class new_display_thread;
struct AVFrame;

// The live stream of one view, without widgets: it owns one display thread at a
// time (which owns the stream reader), takes the pictures it hands over into
// one of two buffers, and counts what it kept and let go. Each picture kept is
// announced by picture(); stream errors by error(); the stream's state by
// status(). A picture arrives with a counted buffer reference, which is let go
// in the release that follows. It never waits for a display thread to finish:
// a thread still busy when it is dropped is handed to a reaper that deletes it
// once it has ended. GUI thread only.
class LiveStream : public QObject
{
    Q_OBJECT
public:
    // What a stream is opened with.
    struct Settings
    {
        StreamAddress address;
        QString codec;
        bool loop = false;
        bool motion = false;
        int buffer_ms = 0;
        QString proxy_host;
        QString proxy_port;
        bool use_proxy = false;
        QString token;
        int video_quality = -1;
    };
    // What recreate() leaves to its caller.
    enum class Recreate { Skipped, Deferred, OpenNow };
    // Decides before a picture is kept: has data, width, height, timestamp, frame id.
    using Gate = std::function<bool(bool, int, int, const QString &, int)>;

    explicit LiveStream(QObject *parent = nullptr);
    ~LiveStream() override;

    // The view's name in the log lines, as it is at each line.
    void set_log_name(std::function<QString()> name) { log_name = std::move(name); }
    // Without a gate every picture with data is kept.
    void set_gate(Gate gate) { accept = std::move(gate); }

    // Makes a display thread and wires it; without run() it stays idle, for a
    // player that feeds the pictures itself.
    void open(const Settings &settings);
    // Starts the stream reader of the opened thread at the display size (none
    // when empty); the buffer in effect (0: direct, as for MJPEG) is returned.
    int run(QSize display, int zoom);
    // Opens a new stream unless the running one reads the same source already
    // (then only its display size changes). A running one is stopped first:
    // restart_due() follows once it has gone.
    Recreate recreate(const Settings &settings, QSize display, int zoom);
    void stop_and_delete();
    void delete_display_thread();

    static QString source_key(const Settings &settings);
    QString get_source_key() const { return key; }
    new_display_thread *get_display_thread() const;
    bool is_running() const;
    void set_display_size(QSize display, int zoom);

    // Sent to the display thread that run() started.
    void pause();
    void resume();
    void stop();
    void shown();
    void hidden(bool paused);
    void report_duration(qlonglong duration);
    void replay_displayed();
    void unlock_display();

    // The picture kept for the next paint: a converted one in the current
    // buffer, or a decoded one at its own size (held_source) converted as it is painted.
    QMutex *picture_mutex() { return &mutex; }
    QImage current_image() const;
    const AVBufferRef *held_source() const { return source; }
    QSize shown_size() const;
    WZScaler *source_converter(const AVFrame *picture);
    // The held decoded picture becomes a converted one.
    void materialize_source();
    void set_frame(const uint8_t *data, int linesize, int width, int height, AVBufferRef *held_buf = nullptr);
    void reset_buffers();
    void count_source_paint() { ++source_paints; }
    QString buffer_diagnostics(int zones) const;

    quint32 get_frames_deleted() const { return frames_deleted; }
    quint32 get_buffers_released() const { return buffers_released; }
    quint64 get_frames_accepted() const { return frames_accepted; }
    // Pictures converted straight into the window as they were painted.
    quint64 get_source_paints() const { return source_paints; }
    int get_streams_created() const { return streams_created; }
    int get_streams_skipped() const { return streams_skipped; }

signals:
    void picture(QString timestamp, QString drawoverlay, int frame_id, double fps, bool is_keyframe);
    // A picture that passed the gate but was not kept.
    void refused();
    void error(QString error, QString error_message, bool is_opacity);
    void status(QString message);
    // The reader ended without a picture to show.
    void no_frame();
    void restart_due();
    void codec_size(int width, int height);
    void dewarp_size(int width, int height);
    void speed(double bytes_per_second);
    void buffering(bool is_buffering, double percentage);
    void buffering_stopped();

public slots:
    void take_frame(uint8_t *frame, int linesize, int width, int height, QString timestamp, QString drawoverlay,
                    bool isUnwrapped, int frame_id, double fps, bool is_keyframe, AVBufferRef *held_buf);
    void take_source(AVBufferRef *held, QString timestamp, QString drawoverlay, int frame_id, double fps,
                     bool is_keyframe, int scale_flags);
    void release_buf(AVBufferRef *buf);
    void delete_frame(Frame *frame);

private:
    void log_info(const QString &step) const;
    void log_warn(const QString &step) const;
    bool passes(bool has_data, int width, int height, const QString &timestamp, int frame_id) const;
    bool adopt_buffer(const uint8_t *data, int linesize, int width, int height, AVBufferRef *held_buf);
    void drop_source();
    void clear_locked();
    void on_destroyed();

    std::function<QString()> log_name = [] { return QString(); };
    Gate accept;
    // Clears itself when the display thread deletes itself.
    QPointer<new_display_thread> display;
    // Hands the display thread's frames and buffers back, also after this object is gone.
    QPointer<DisplayThreadHandback> handback;
    Settings opened;
    // run() wired the opened thread: the controls reach it.
    bool controlled = false;
    QString key;
    bool recreate_pending = false;
    int streams_created = 0;
    int streams_skipped = 0;

    mutable QMutex mutex;
    QImage buffers[2];
    // The buffer shows a counted picture buffer of the converter without a copy.
    bool adopted[2] = {false, false};
    int index = 0;
    // A decoded picture kept at its own size (new_display_thread::source_picture).
    AVBufferRef *source = nullptr;
    int source_flags = -1;
    WZScaler *source_scaler = nullptr;
    int source_scaler_flags = -1;

    quint64 source_paints = 0;
    quint64 alloc_failures = 0;
    quint32 frames_deleted = 0;
    quint32 buffers_released = 0;
    quint64 frames_accepted = 0;
};
