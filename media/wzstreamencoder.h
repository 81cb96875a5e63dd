#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QString>

#include <cstdio>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Encodes pictures into a video file (or, for the transcoder, into a data file
// with one seek-index line per packet), optionally with a time band on top.
class WZStreamEncoder : public QObject
{
    Q_OBJECT
public:
    WZStreamEncoder();
    ~WZStreamEncoder() override;

    void set_start_datetime(const QDateTime &start) { clock = start; }
    // Before initEncoder: the same pictures always give the same bytes. libx264's
    // macroblock-tree rate control reads memory it never wrote, so its output
    // follows whatever the heap held; this turns it off.
    void set_reproducible(bool on) { reproducible = on; }
    bool initEncoder(const QString &file_path, const QString &codec_name, int bit_rate, int fps, int width,
                     int height, bool time_overlay, const QString &text_size, AVPixelFormat source_format,
                     const AVCodecParameters *audio_parameters, int crf);
    bool encodeFrame(const AVFrame *picture, int width, int height, const QString &time_text,
                     const QString &label, int index, FILE *data_file = nullptr, FILE *index_file = nullptr,
                     QDateTime *clock_out = nullptr);
    bool write_audio_packet(AVPacket *packet, qint64 time_ms);
    // Drains the encoder and closes the file. In transcoder mode the drained
    // packets go to the caller's two files when they are given.
    bool end_encoding(FILE *data_file = nullptr, FILE *index_file = nullptr, QDateTime *clock_out = nullptr);

    int get_font_point_size() const { return font_point_size; }
    // The cause of the first write that failed (the system's text), empty
    // while every write went through. From that write on nothing more is
    // encoded or written: encodeFrame and write_audio_packet return false.
    QString write_error() const { return write_cause; }

    // "yyyyMMddHHmmsszzz" as "yyyy-MM-dd HH:mm:ss:zzz", with the label before it.
    static QString overlay_text(const QString &time_text, const QString &label);
    static int point_size_for(const QString &text_size, int current);

signals:
    // An ExportOutcome: the encoder or its file could not be set up.
    void error(int code);

private:
    bool setup_conversion(int src_width, int src_height, AVPixelFormat src_format);
    void free_conversion();
    bool paint_overlay(const AVFrame *picture, const QString &time_text, const QString &label);
    qint64 presentation_time(const QString &time_text, int index);
    bool receive_packets(AVPacket *packet, FILE *data_file, FILE *index_file, QDateTime *clock_out);
    void advance_clock(const AVPacket *packet);
    bool write_video_packet(AVPacket *packet);
    bool write_index_line(FILE *index_file, const AVPacket *packet);
    // Logs the first failed write with its cause; always false.
    bool write_failed(const char *step, const QString &cause);
    void close_output();

    const AVCodec *codec = nullptr;
    AVCodecContext *codec_context = nullptr;
    AVFormatContext *output_context = nullptr;
    AVStream *video_stream = nullptr;
    AVStream *audio_stream = nullptr;
    int audio_sample_rate = 0;
    int audio_frame_size = 1024;
    qint64 first_time_ms = -1;
    qint64 last_pts = -1;
    QDateTime clock;
    SwsContext *convert_context = nullptr;
    SwsContext *to_bgra_context = nullptr;
    SwsContext *from_bgra_context = nullptr;
    AVFrame *encoder_frame = nullptr;
    AVFrame *overlay_frame = nullptr;
    QString codec_name;
    QByteArray file_path;
    bool time_overlay = true;
    int font_point_size = -1;
    int bit_rate = -1;
    QFont font;
    int line_height = 0;
    int width = -1;
    int height = -1;
    int fps = -1;
    // Source geometry the conversions were built for.
    int conv_width = -1;
    int conv_height = -1;
    int conv_format = -1;
    // Index clock: decoding time of the previous packet in whole milliseconds.
    qint64 last_dts_ms = 0;
    bool clock_started = false;
    bool header_written = false;
    bool transcoder_mode = false;
    bool reproducible = false;
    bool finished = false;
    QString write_cause;
};
