#pragma once

#include "exportoutcome.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>

class Frame;
class WZStreamParser;
class WZStreamEncoder;

// One time-range export of a camera: reads the recorder's playback stream and
// either re-encodes its frames into the output file or, for a "raw" format,
// copies the undecoded frames and remuxes them; then writes the optional
// descriptor and zip archive. Failures end with an export error code. The
// first write that fails ends the export: write_failed(cause), then error()
// with ExportOutcome::WriteFailed,
// and nothing of it is left, under its name or a temporary one.
class WZDownload_encode_data : public QThread
{
    Q_OBJECT
public:
    WZDownload_encode_data();
    WZDownload_encode_data(QString url_scheme, QString url_host, QString url_port, QString request_path);
    WZDownload_encode_data(QString url_scheme, QString url_host, QString url_port, QString session_id,
                           QString start_time, QString register_filepath, QString video_format,
                           QString video_stream_id, QString cam_name, int cam_id, int pre_export, int time_overlay,
                           int export_time);
    ~WZDownload_encode_data() override;

    void set_archive_file_name(const QString &name) { archive_file_name = name; }
    QString get_archive_file_name() const { return archive_file_name; }
    void set_descriptor(const QString &content64, const QString &file_name);

    QString get_request_path() const { return request_path; }
    QString get_end_timestamp() const { return end_timestamp; }
    // The video file as written (a remux writes blanks of its name as "_").
    QString get_register_filepath() const { return register_filepath; }

    // Polls of an empty queue before the export gives up (500 ms and 200 ms
    // by default; tests shorten them).
    static void set_poll_intervals(int encode_ms, int remux_ms);

    ArchiveOutcome write_descriptor();
    ArchiveOutcome create_archive();

public slots:
    void set_stop();
    void set_stop_from_user();
    void get_error();

signals:
    void start_download();
    void frame_downloaded_encoded(QString current_timestamp, QString end_timestamp);
    void generic_message(QString message);
    void finished();
    // An ExportOutcome, or the remuxer's own result 1.
    void error(int code);
    // Just before error(): the export could not be written, and why (the system's text).
    void write_failed(QString cause);

protected:
    void run() override;

private:
    void start_parser(bool raw);
    void end_parser();
    Frame *head();
    void pop_head();
    void run_encode();
    void run_remux();
    ArchiveOutcome finish_files(bool descriptor_failure_ends);
    QString temporary_path(const char *suffix) const;
    // The remuxer's output, hidden beside the export: renamed, never copied.
    QString remux_output_path() const;
    void end_write_failed(const QString &cause);
    void fail(ExportOutcome outcome) { emit error(int(outcome)); }

    WZStreamParser *parser = nullptr;
    QMutex queue_mutex;
    std::deque<Frame *> frame_queue;
    QString url_host;
    QString url_port;
    QString request_path;
    QString url_scheme;
    QString start_text;
    QString end_timestamp;
    QString register_filepath;
    QString video_format;
    QString cam_name;
    QString descriptor_file_content64;
    QString descriptor_file_name;
    QString archive_file_name;
    qint32 time_overlay = -1;
    qint32 export_time = -1;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> stopped_by_user{false};
    // Temporaries of this export only, in WZDOWNLOAD.
    QString m_tmpName;
};
