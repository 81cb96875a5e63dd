#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QThread>

#include "streameduploadbody.h"
#include "wzframe.h"

#include <atomic>

class NetworkAccessManager;
class QTimer;
class WZ_Transcode_test_connection;

// Uploads one recording (a .wzvideo with its .wzseek index), minute by minute,
// or one image to a destination's import interface. The thread reads the index
// and checks the destination; the posts and their answers run on the thread
// the object belongs to (the GUI thread). Reports its progress as a value and
// a text, and ends each job with finished or error. A journal write that
// fails ends the job (journal_failed, then error): without it a restart could
// send the same bytes twice.
class WZ_Transmitter : public QThread
{
    Q_OBJECT
public:
    WZ_Transmitter();
    ~WZ_Transmitter() override;

    void set_destination(const QString &server, const QString &port, const QString &code);
    void set_files(const QString &data_path, const QString &seek_path, const QString &image_path);
    void set_origin(const QString &origin) { origin_file = origin; }
    void set_datetime(const QString &text) { file_datetime = text; }

    bool is_running() const { return running_flag; }
    QString video_path() const { return data_path; }
    QString image_path() const { return picture_path; }
    QString job_log_dir() const { return log_dir; }
    QString get_datetime() const { return file_datetime; }

    void stop();
    void pause();

    // Time without upload progress before a post is repeated, and how many
    // repeats a post gets before the job fails.
    void set_watchdog_interval(int ms) { watchdog_ms = ms; }
    static constexpr int WatchdogMs = 30000;
    static constexpr int MaxRepeats = 3;

    static QString format_size(double value, bool bits);
    // " - N unit restant", or " - — restant" when the speed says nothing.
    static QString time_left_text(double seconds);
    // Percentage of the progress bar after a progress event.
    static int progress_value(int next_index, int records, qint64 sent, qint64 total);
    // Lines of a seek index that hold anything but blanks.
    static int index_line_count(const QByteArray &index);
    static QByteArray boundary() { return QByteArrayLiteral("---------------------------193971182219750"); }
    // The image upload's payload: the picture encoded as JPEG with its time
    // stamp; empty when the picture does not decode.
    static QByteArray image_payload(const QString &path, const QString &datetime);

signals:
    void set_progress(int value);
    void finished(QString origin, QString file);
    void error(QString origin, QString file);
    void update_status(double value);
    // The progress's maximum and its text.
    void progress_maximum(int maximum);
    void progress_text(QString text);
    // The destination refused the upload at its check.
    void destination_refused();
    void journal_failed();

public slots:
    void slot_uploadProgress(qlonglong sent, qlonglong total);
    void slot_jpeg_uploadProgress(qlonglong sent, qlonglong total);
    void slot_finished();
    void slot_jpeg_finished();
    void send_frames_finished();
    void slot_transfer_timeout();
    void slot_error(QNetworkReply::NetworkError code);
    void update_progressbar(double) {}
    void transmit_data(bool is_vpn_exception);
    void display_error_message(const QString &message, const QString &file);

protected:
    void run() override;

private:
    bool readSeek(const QString &path);
    void send_next_minute();
    void send_frame(int first, int count, const QString &minute);
    void finish_recording();
    // Posts the image's envelope held in memory, or the batch streamed from the data file.
    void post(const QNetworkRequest &request, bool image);
    QNetworkReply *send_post(const QNetworkRequest &request, bool image);
    void connect_reply(bool image);
    void arm_watchdog();
    void drop_watchdog();
    // After a certificate question: the watchdog of a post still on its way.
    void resume_watchdog();
    bool destination_complete();
    static QByteArray field_part(const QByteArray &name, const QByteArray &value);
    static QByteArray envelope(const QByteArray &file_head, const QByteArray &payload,
                               const QList<QPair<QByteArray, QByteArray>> &fields);
    QNetworkRequest upload_request(qint64 size) const;
    void check_datetime_for_wzalarm();
    // True when this picture's upload was on its way when the program stopped.
    bool image_sent_before();
    void send_jpeg();
    // Ends the job: optional signal, files closed, network released, loop left.
    enum class End { Silent, Finished, Error };
    void end_job(End how);
    void fail(const QString &bar_text, const QString &log_line);
    void show(const QString &text);
    // A journal write of this job did not reach the disk.
    void journal_lost(const QString &file_line);
    void remove_generated(const QString &path, const QString &label);
    QString shown_name() const;
    // What the bar counts against: the index's lines, or more when the data
    // goes on past the index's end.
    int frames_expected() const;
    QString duration_text() const;
    QString masked(const QString &text) const;
    void release_network();

    QList<WZFrame> records;
    QList<qint64> offsets;
    // Lines of the seek index: more than records when a bad line ended the list.
    int index_lines = 0;
    int broken_line = 0;
    bool data_short = false;
    // Bytes of the data file that the index covers, and the data file's size:
    // an index that ends early leaves data that is never sent.
    qint64 indexed_bytes = 0;
    qint64 data_bytes = 0;
    std::atomic_bool stop_flag{false};
    std::atomic_bool pause_flag{false};
    std::atomic_bool running_flag{false};
    NetworkAccessManager *network = nullptr;
    QPointer<QNetworkReply> current_reply;
    int next_index = 0;
    QFile data_file;
    QString server;
    QString port;
    QString code;
    QString log_dir;
    QString data_path;
    QString seek_path;
    QString picture_path;
    QString origin_file;
    QString file_datetime;
    QString current_minute;
    QString first_minute;
    QString start_time;
    bool vpn_exception = false;
    bool image_job = false;
    QTimer *watchdog = nullptr;
    int watchdog_ms = WatchdogMs;
    int repeats = 0;
    QNetworkRequest last_request;
    QByteArray last_body;
    StreamedUploadBody::Layout last_layout;
    bool last_is_image = false;
    // The batch goes through the network access object alone, not libcurl.
    bool manager_only = false;
    bool network_error = false;
    qint64 bytes_sent = 0;
    qint64 bytes_total = 0;
    double speed_sum = 0;
    int speed_samples = 0;
    int last_progress = 0;
    double image_speed = 0;
    QByteArray jpeg_payload;
    QString jpeg_digest;
    QElapsedTimer batch_timer;
    QElapsedTimer job_timer;
    bool job_ended = false;
};
