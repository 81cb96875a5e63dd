#pragma once

#include "frame.h"
#include "readerconnection.h"
#include "readercounters.h"
#include "speedmeter.h"
#include "streamanswer.h"
#include "transferhandles.h"
#include "streamaddress.h"
#include "wzstreamframer.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>

extern "C" {
#include <libavutil/pixfmt.h>
}

class VideoDecoder;
class new_display_thread;

// Reads one server video stream (multipart, "--myboundary") with libcurl on
// its own thread and hands each part on: decoded, directly to its display
// thread (direct mode); decoded, as a Frame into its owner's queue (export
// mode); or undecoded into that queue, decoded when the pacing takes it
// (buffering mode). When a transfer ends it replays, stops, stays paused or
// reconnects after a back-off. Other threads only set its flags, wake it, or
// change its request between transfers.
class WZStreamParser : public QThread
{
    Q_OBJECT
public:
    WZStreamParser(const StreamAddress &address, const QString &codec, bool loop, new_display_thread *display);
    ~WZStreamParser() override;

    void set_name(const QString &name);
    void set_proxy(const QString &proxy_host, const QString &proxy_port, bool use_proxy)
    {
        m_connection.set_proxy(proxy_host, proxy_port, use_proxy);
    }
    void set_scale_flags(int flags) { m_scale_flags = flags; }
    // The size the view shows (0x0: the source size); direct mode converts to it.
    void set_output_size(int width, int height, bool keep_aspect)
    {
        m_out_width.store(width);
        m_out_height.store(height);
        m_out_aspect.store(keep_aspect);
    }
    void set_token(const QString &token) { m_connection.set_token(token); }
    void set_buffering_mode(bool on) { m_buffering_mode.store(on); }
    void set_export_mode(bool on) { m_export_mode = on; }
    void set_raw_mode(bool on) { m_raw_mode = on; }
    void set_max_list_size(int n) { m_max_list_size.store(n); }
    void set_frame_queue(std::deque<Frame *> *queue, QMutex *mutex);
    // Delays of the reconnection back-off, 1 by default; tests shorten them.
    void set_delay_scale(double scale) { m_delay_scale = scale; }

    bool is_stopped() const { return m_stop.load(); }
    void set_stream_error(bool on) { m_stream_error.store(on); }
    void force_libcurl_stop();
    void prepare_destroy();
    void replay_displayed() { m_replay_wait.store(false); }
    bool is_replay_waiting() const { return m_replay_wait.load(); }
    // The request (path and query) of the address; a new one is checked as the
    // address was and taken at the next transfer.
    QString get_request();
    void set_request(const QString &path);
    StreamAddress get_address();
    QString get_diagnostics();
    int get_attempts() const { return m_attempts.load(); }

    // Back-pressure and work statistics.
    const ReaderCounters &counters() const { return m_counters; }

    // Paced mode: the frames for a display thread are queued as packets, and the
    // pacing decodes each one as it takes it from the front of the queue, in the
    // stream's order: converted to the shown size (when one was told) if it is to
    // be `shown`, else only decoded (later frames refer to it). False when the
    // frame holds no packet or gave no picture. With `convert_later`, a shown
    // picture stays unconverted in the frame until convert_queued, called as
    // it is sent: the converter's buffers are free again by then. Display thread.
    bool decode_queued(Frame *frame, bool shown, bool convert_later = false);
    // Converts the picture decode_queued left in the frame; false when there
    // was none to convert. Display thread.
    bool convert_queued(Frame *frame);

    // The delay before reconnection attempt n+1 (n: attempts so far), 0 for none.
    static int backoff_delay(int attempts, bool error_page);
    // Readers alive: one closed while its thread still ends is deleted later.
    static int live_count();

    // Byte entry points of the transfer (libcurl's callbacks).
    size_t header_callback(const char *data, size_t size, size_t count);
    size_t write_callback(const char *data, size_t size, size_t count);
    void read_stream(const char *data, qsizetype length);

signals:
    void error();
    void stop_display_thread();
    void send_status_message(QString);
    void set_restart();
    void can_delete();

public slots:
    void threadStop(bool delete_after_reply);
    void threadPause();

protected:
    void run() override;

private:
    friend class WZStreamParserTransfer;
    int get_stream();
    void begin_connection();
    void stream_parsing_finished(bool *replay);
    void handle_part(const char *part, int size);
    // The decoder's picture size and scaling for a view of width × height.
    void set_decoder_output(int width, int height);
    void queued_delivery(const char *part, int size, const QString &time_text, qint64 time_value, double fps);
    void direct_delivery(const char *part, int size, const QString &time_text, double fps);
    void send_placeholder(const QString &time_text);
    void send_speed();
    void corrupted_frames_report();
    void error_page_block(const char *data, qsizetype length);
    void read_parts(const char *data, qsizetype length);
    void log(const char *level, const QString &step) const;
    bool keep_reading() const { return !m_stop.load() && !m_pause.load(); }

    std::deque<Frame *> *m_queue = nullptr;
    QMutex *m_queue_mutex = nullptr;
    QByteArray m_name;
    // Guards the display pointer and the owner's queue against detachment.
    mutable QMutex m_display_mutex;
    new_display_thread *m_display = nullptr;
    VideoDecoder *m_decoder = nullptr;
    // The decoder is used by the reader and, for queued packets, by the pacing.
    QMutex m_decoder_mutex;
    TransferHandles m_handles;
    QMutex m_request_mutex;
    StreamAddress m_address;
    QString m_codec;
    ReaderConnection m_connection;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::atomic<bool> m_buffering_mode{false};
    bool m_loop = false;
    bool m_decoder_open = false;
    std::atomic<bool> m_replay_wait{false};
    bool m_raw_mode = false;
    bool m_export_mode = false;
    bool m_connected = false;
    qint64 m_stream_start = 0;
    std::atomic<bool> m_stream_error{false};
    std::atomic<int> m_first_frame_delivered{0};
    std::atomic<int> m_attempts{0};
    int m_scale_flags = -1;
    std::atomic<int> m_out_width{0};
    std::atomic<int> m_out_height{0};
    std::atomic<bool> m_out_aspect{true};
    int m_codec_width = -1;
    int m_codec_height = -1;
    std::atomic<int> m_max_list_size{-1};
    ReaderCounters m_counters;
    QString m_last_tag;
    int m_tag_repeats = 0;
    std::atomic<bool> m_can_delete_sent{false};
    std::atomic<bool> m_delete_after_reply{false};
    StreamAnswer m_answer;
    int m_frame_id = 1;
    std::atomic<int> m_decode_errors{0};
    int m_error_limit = 100;
    SpeedMeter m_speed;
    double m_delay_scale = 1.0;
    WZStreamFramer m_framer;
};
