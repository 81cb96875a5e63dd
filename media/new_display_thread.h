#pragma once

#include "displayscaling.h"
#include "frame.h"
#include "framequeue.h"
#include "lastpicture.h"
#include "paceclock.h"
#include "pacestats.h"
#include "paintgate.h"
#include "showntimes.h"
#include "streamaddress.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

class WZStreamParser;

// The per-view thread between a stream reader and the widget that paints.
// Direct mode (buffer 0): the reader calls forward_direct_picture
// with a scaled picture (or get_streamparser_source_decoded with a decoded one
// the view converts itself) and it is forwarded at once, gated by the view's
// paint report. Paced mode (buffer > 0): the reader queues Frames, and run() releases
// each one when the wall clock says it is due, so the video plays with a
// constant delay equal to the buffer. It owns the reader and drives its life.
//
// Ownership: a Frame taken from the queue is destroyed here when dropped, or
// handed to the view with delete_consumed_frame, whose receiver destroys it. A
// picture emitted with set_display_frame carries a counted buffer reference;
// the same reference follows in release_display_buf, whose receiver unrefs it.
// It never sleeps on the GUI thread and never blocks it for long at teardown.
class new_display_thread : public QThread
{
    Q_OBJECT
public:
    new_display_thread();
    ~new_display_thread() override;

    // The width and height of a placeholder: a call with no picture, that only
    // passes the time text on.
    static constexpr int PlaceholderSize = -99;
    // The frame id of the marker a looped recording queues at its end ("REPLAY").
    static constexpr int ReplayMarkerId = -99;

    void set_view_name(const QString &name);
    void set_buffer(int ms) { m_buffer = ms; }
    void set_video_quality(int flags) { m_scaling.set_video_quality(flags); }
    bool is_stopped() const { return m_stopped.load(); }

    void init_stream_parser(const StreamAddress &address, const QString &codec, bool loop,
                            const QString &proxy_host, const QString &proxy_port, bool use_proxy,
                            const QString &token);

    void set_display_size(int width, int height, bool keep_aspect, int zoom);
    // The paint handshake with the view; the reader asks it in direct mode.
    PaintGate &paint_gate() { return m_gate; }
    // Direct mode: the view converts pictures kept at their size itself, as it
    // paints them (set_display_source instead of set_display_frame).
    void set_deferred_conversion(bool on) { m_deferred_conversion.store(on); }
    bool defers_conversion() const { return m_deferred_conversion.load(); }
    // The decoded picture a set_display_source reference holds.
    static const AVFrame *source_picture(const AVBufferRef *held)
    {
        return held ? reinterpret_cast<const AVFrame *>(held->data) : nullptr;
    }
    static AVBufferRef *hold_source_picture(const AVFrame *picture);
    // Paced mode: false when a frame of time `time_value`, queued now, will surely
    // be dropped as too late, so that the reader leaves it unconverted. Reader thread.
    bool paced_frame_wanted(qint64 time_value);
    // What the pacing did with the frames it took.
    using PaceCounts = PaceStats::Counts;
    PaceCounts pace_counts() const { return m_stats.counts(); }
    QString get_diagnostics();
    int ref_last_frame(AVFrame *dst) { return m_last.ref_last_frame(dst); }
    // The last decoded picture, which the reader sets in direct mode.
    LastPicture &last_picture() { return m_last; }
    void set_first_frame(bool first) { m_first_frame.store(first); }

    // Seams: the wall clock (ms since the epoch) and the wait of the pacing
    // loop; a test replaces both with a simulated clock.
    void set_clock(std::function<qint64()> now, std::function<void(int)> wait)
    {
        m_clock.set_clock(std::move(now), std::move(wait));
    }
    // A frame was queued: the pacing looks at its queue at once. Reader thread.
    void frame_queued() { m_clock.wake(); }
    // Watchdogs: no progress of the frame times (10 s), no picture sent (30 s).
    void set_watchdogs(int stale_ms, int no_image_ms) { m_watch.set_limits(stale_ms, no_image_ms); }

    // One step of the pacing loop and the queue trimming (run() repeats them).
    void wallclock_step();
    void trim_queue();

    // The frame queue that the reader fills in paced mode.
    FrameQueue &queue() { return m_queue; }
    WZStreamParser *parser() const { return m_parser.load(); }
    // The time texts of the pictures given to the view.
    const ShownTimes &shown_times() const { return m_times; }

    QString log_tag() const;

signals:
    void send_buffering(bool buffering, double percentage);
    void set_display_frame(uint8_t *frame, int linesize, int width, int height, QString timestamp,
                           QString drawoverlay, bool isUnwrapped, int frame_id, double fps,
                           bool is_keyframe, AVBufferRef *held_buf);
    // A decoded picture, unconverted, that keeps its size on the view: `held`
    // holds it (source_picture), released like a frame's buffer.
    void set_display_source(AVBufferRef *held, QString timestamp, QString drawoverlay, int frame_id, double fps,
                            bool is_keyframe, int scale_flags);
    void release_display_buf(AVBufferRef *buf);
    void delete_consumed_frame(Frame *f);
    void error();
    void can_delete();
    void set_codec_size(int width, int height);
    void send_displayError(QString error_overlay, QString error_message, bool is_opacity);
    void send_streamparser_speed(double speed);
    void send_streamparser_scaler_dewrap(int width, int height);
    void send_streamparser_stop_buffering();
    void send_status_message(QString message);

public slots:
    void setup_scaler(int w, int h, AVPixelFormat origin_pix_fmt);
    void security_unlock_display();
    void get_duration(qlonglong duration);
    void get_replay_frame_displayed();
    void set_stop();
    void set_pause();
    void start_stream_parser();
    void recover_stream_parser();
    void delete_stream_parser();
    void get_streamparser_codecSize(int width, int height);
    // Direct mode: a converted picture (or a placeholder) passes the gate to the view.
    void forward_direct_picture(uint8_t *_frame, int _linesize, QString _timestamp, QString _drawoverlay,
                                bool isUnwrapped, int frame_id, int width, int height, double fps, QString _frametag,
                                bool is_keyframe, AVBufferRef *held_buf);
    void get_streamparser_source_decoded(const AVFrame *picture, QString timestamp, QString drawoverlay,
                                         int frame_id, double fps, QString frametag, bool is_keyframe,
                                         int scale_flags);
    void get_streamparser_displayError(QString error_overlay, QString error_message, bool is_opacity);
    void get_streamparser_speed(double speed);
    void get_streamparser_scaler_dewrap(int width, int height);
    void get_streamparser_stop_buffering();
    void get_display_hidden(bool hidden);
    void get_display_show();

protected:
    void run() override;

private:
    bool pass_direct_gate(const QString &timestamp, bool is_keyframe, bool placeholder);
    void send_direct_tag(const QString &timestamp, const QString &frametag);
    void buffering_calculation();
    void set_stop_and_restart_parser();
    void anchor_clock(qint64 t);
    void send_frame(Frame *F, AVFrame *picture, int width, int height, AVPixelFormat pix_fmt, bool is_keyframe);
    void uninit_frames();
    void stop_reader(bool wait_for_it);
    void dispose_parser(WZStreamParser *parser);
    void log(const char *level, const QString &step) const;
    void get_replay_frame_displayed_now();

    QString m_view_name;
    int m_instance = 0;
    std::atomic<int> m_buffer{0};

    FrameQueue m_queue;
    // Read on the display thread, replaced on the GUI thread; a replaced reader is
    // deleted only once neither thread can be using it (dispose_parser).
    std::atomic<WZStreamParser *> m_parser{nullptr};
    int m_send_error_count = 0;
    int m_duplicate_count = 0;

    PaceClock m_clock;
    StallWatch m_watch;
    PaceStats m_stats;
    qint64 m_last_raw_time_value = -1;
    qint64 m_replay_marker_time = 0;
    qint64 m_last_buffering_report = 0;
    std::atomic<bool> m_buffering{true};
    PaintGate m_gate;
    int m_inflight_wait_count = 0;
    double m_network_fps = -1.0;

    std::atomic<bool> m_first_frame{true};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_deferred_conversion{false};
    std::atomic<bool> m_replay_wait{false};
    std::atomic<bool> m_hidden{false};
    bool m_parser_deleted = false;

    ShownTimes m_times;

    DisplayScaling m_scaling;
    LastPicture m_last;
};
