#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdio>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
class WZStreamEncoder;

// Transcodes one video file, on its own thread, into one-minute recording pairs
// (.wzvideo data with its .wzseek index) in H.264 at a quality preset. Reports
// its progress as a count and texts, its pairs and its end by the input path.
class WZ_Transcode : public QThread
{
    Q_OBJECT
public:
    WZ_Transcode();
    ~WZ_Transcode() override;

    void set_filename(const QString &path) { filename = path; }
    void append_output_path(const QString &sub_path) { output_dir += sub_path; }
    void set_file_datetime(const QString &text) { file_datetime = text; }
    void set_quality(const QString &text) { quality = text; }
    QString get_filename() const { return filename; }
    QString get_output_dir() const { return output_dir; }
    QString get_error_message() const { return error_message; }
    int get_fps() const { return fps; }
    void stop() { run_flag = false; }

    // "1_yyyyMMdd_HHmm00" for the minute of t.
    static QString minute_base_name(const QDateTime &t);

signals:
    void set_progress(int frames);
    void finished(QString input);
    void minute_finished(QString input, QString minute_base);
    void error(QString input);
    // The progress's maximum (the frame total) and its text.
    void progress_maximum(int maximum);
    void progress_text(QString text);

protected:
    void run() override;

private:
    bool transcode();
    bool packet_step(AVPacket *packet);
    bool encode_picture(AVFrame *picture);
    bool minute_change();
    bool open_pair(const QDateTime &t);
    // False when a file did not reach the disk whole (its last bytes or its close failed).
    bool close_pair(bool log_video_first);
    // What a failed or stopped run wrote of the pair not announced yet goes,
    // and the job log says why.
    void discard_open_pair(const QString &job_log_line);
    void release();
    bool fail(const QString &log_line, const QString &message);
    QString ffmpeg_error(int code) const;

    WZStreamEncoder *encoder = nullptr;
    QString filename;
    QString output_dir;
    int stream_index = -1;
    AVFrame *decoded_frame = nullptr;
    AVRational avg_frame_rate{0, 1};
    QString file_datetime;
    QDateTime start_time;
    QDateTime current_time;
    AVFormatContext *input_context = nullptr;
    AVCodecContext *decoder_context = nullptr;
    const AVCodec *decoder = nullptr;
    int frame_count = 0;
    AVFrame *encoder_frame = nullptr;
    FILE *video_file = nullptr;
    FILE *seek_file = nullptr;
    int fps = 0;
    int bitrate = 0;
    int height = 0;
    int width = 0;
    int codec_id = 27;
    QString quality;
    std::atomic_bool run_flag{true};
    QElapsedTimer timer;
    QString seek_path;
    QString video_path;
    QString current_base;
    QString error_message;
    qint64 frame_total = 0;
    QDateTime minute_mark;
    QDateTime write_start;
    qint64 first_ts = 0;
    bool have_first_ts = false;
    qint64 last_index = -1;
    // The open pair's files that this run created and has not announced.
    bool made_video = false;
    bool made_seek = false;
};
