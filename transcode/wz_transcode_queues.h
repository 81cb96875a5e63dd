#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <functional>

class WZ_Transcode;
class WZ_Transmitter;

// The transcode queue and the transmission queue of the transcode tab: one
// transcode and one upload at a time, their retries and their stop, the
// folders and images they are given, and the work taken up again from the
// transmission journal, which they keep. Each job is known by its key (the
// path of its source, or of the file it uploads); its row's texts, progress
// and outcome are reported by key, and nothing here touches a widget or asks
// a question. A journal write that does not reach the disk stops both queues:
// what runs is stopped, nothing more starts, and journal_failed says so.
class WZ_Transcode_queues : public QObject
{
    Q_OBJECT
public:
    // Where a send goes: server, port and transmission code.
    struct Destination
    {
        QString server;
        QString port;
        QString code;
        bool complete() const { return !server.isEmpty() && !port.isEmpty() && !code.isEmpty(); }
    };

    enum class CardKind { Video, Recording, ImageToConvert, ImageToSend, Directory, Other };
    // What the send action does with a file: a directory first, then its own suffix.
    static CardKind classify(const QFileInfo &file, bool convert_images);
    static const QStringList &video_filters();
    static const QStringList &wzvideo_filters();
    static const QStringList &image_filters();
    // The JPEG file a conversion writes for source at the given size.
    static QString converted_jpeg_path(const QString &source, const QSize &size);
    // The text shown to the operator when the journal could not be saved.
    static QString journal_error_text();

    explicit WZ_Transcode_queues(QObject *parent = nullptr);
    ~WZ_Transcode_queues() override;

    // The destination typed in the window, for a file whose own is not known.
    void set_form_destination(std::function<Destination()> form) { p_form_destination = std::move(form); }

    // Transcode queue. A path that holds "//" is queued under the path with
    // single slashes; a path already queued is left alone.
    void transcode_file(const QString &path, const Destination &destination, const QString &datetime,
                        const QString &quality);
    void retry_transcode(const QString &key);
    // Every transcode cancelled, its journal entry dropped.
    void stop_transcode();

    // Transmission queue.
    void transmit_data(QString video_origin_filename, QString filename_fullpath, QString file_datetime);
    void transmit_data(QString video_origin_filename, QString filename_fullpath, QString server, QString port,
                       QString transmit_code, QString file_datetime);
    void transmit_jpeg_data(QString jpeg_origin_filename, QString filename_fullpath, QString server, QString port,
                            QString transmit_code, QString file_datetime);
    // The upload of a file whose destination is known: thumbnails skipped,
    // images to the JPEG queue, the rest as a recording pair.
    void route_upload(const QString &origin, const QString &path, const Destination &destination,
                      const QString &datetime);
    // A recording of the store (base path without suffix), sent as it is.
    void transmit_recording(const QString &base, const Destination &destination, const QString &datetime);
    void retry_transmit(const QString &key);
    // Pauses the running uploads, or starts the queue again; true when an
    // upload was paused.
    bool pause_transmit();
    // Every upload cancelled, its journal entries dropped, the minute pairs
    // the program made deleted.
    void stop_transmit();

    // Images converted to JPEG, then queued for upload; an incomplete
    // destination is looked up as for any upload.
    void convert_jpeg(const QString &origin, const QString &path, const QString &datetime, const QString &convert,
                      const Destination &destination = Destination());
    static QByteArray convert_HEIC_to_JPEG(const QString &filename_fullpath);

    // Folders of the send list: a recordings day by camera and period, or any folder whole.
    void transcode_dir(const QString &path, const Destination &destination, const QString &camera_id,
                       const QString &first_timestamp, const QString &last_timestamp, const QString &quality);
    QList<QFileInfo> get_day_fileinfos_list(const QString &path) const;
    QList<QFileInfo> get_dir_fileinfos_list(const QString &path) const;
    QList<QFileInfo> get_subdir_fileinfos_list(const QString &path) const;
    static bool dir_has_no_wzvideo(const QString &path);

    // The journal's unfinished work queued again.
    void check_app_log();
    // Asks every queued transcode and upload to stop; waits for nothing and
    // leaves the queues, the journal and the files for the next start.
    void close();

    QStringList &transcode_waiting_list() { return p_filename_waiting_list; }
    QStringList &transmit_waiting_list() { return p_wzvideo_filename_waiting_list; }
    QStringList transcode_error_list() const { return p_filename_error_list; }
    QStringList transmit_error_list() const { return p_wzvideo_filename_error_list; }
    WZ_Transcode *transcode_job(const QString &key) const { return p_transcode_thread_hash.value(key); }
    WZ_Transmitter *transmitter(const QString &key) const { return p_transmitter_hash.value(key); }
    // True once a journal write failed: nothing starts any more.
    bool halted() const { return p_halted; }

signals:
    // Rows of the transcode queue, by key.
    void transcode_added(QString key, QString text);
    void transcode_progress(QString key, int frames);
    void transcode_progress_maximum(QString key, int maximum);
    void transcode_progress_text(QString key, QString text);
    void transcode_failed(QString key);
    void transcode_retried(QString key, QString text);
    // The job is done; its row goes.
    void transcode_done(QString key);
    // Every row goes.
    void transcodes_stopped();
    void transcode_count(int waiting);

    // Rows of the transmission queue, by key. A key added again replaces its row.
    void upload_added(QString key, QString text);
    void upload_progress(QString key, int value);
    void upload_progress_maximum(QString key, int maximum);
    void upload_progress_text(QString key, QString text);
    // The destination refused the upload at its check.
    void upload_refused(QString key);
    void upload_done(QString key);
    void upload_failed(QString key);
    void upload_retried(QString key, QString text);
    void uploads_stopped();
    void upload_count(int waiting);

    // The journal could not be saved: both queues are stopped.
    void journal_failed(QString message, QString journal_path);

private slots:
    void transcode_finished(const QString &filename);
    void transcode_error(const QString &filename);
    void transcode_minute_finished(const QString &originvideo_filename, const QString &wzvideo_filename);
    void transmit_finished(const QString &video_origin_filename, const QString &wzvideo_file);
    void transmit_error(const QString &video_origin_filename, const QString &wzvideo_file);

private:
    // A queued transcode: what it was asked, so that a retry asks it again.
    struct TranscodeJob
    {
        Destination destination;
        QString datetime;
        QString quality;
    };
    WZ_Transcode *make_transcoder(const QString &key, const TranscodeJob &job);
    bool journal_transcode(const QString &key, const TranscodeJob &job);
    void start_transcode_head();
    void transcode_queue_advance();
    void transcode_count_changed();
    WZ_Transmitter *make_transmitter(const QString &key);
    // Puts an upload at the tail of the queue under its key; starts it when it
    // is the only one.
    void enqueue_upload(const QString &key, WZ_Transmitter *transmitter, const QString &text,
                        const QString &size_log);
    void start_transmit_head();
    void upload_count_changed();
    // ok, passed through; a false one stops both queues.
    bool saved(bool ok);
    void halt();

    QStringList p_filename_waiting_list;
    QStringList p_filename_error_list;
    QHash<QString, WZ_Transcode *> p_transcode_thread_hash;
    QHash<QString, TranscodeJob> p_transcode_jobs;
    QStringList p_wzvideo_filename_waiting_list;
    QStringList p_wzvideo_filename_error_list;
    QHash<QString, WZ_Transmitter *> p_transmitter_hash;
    bool p_transmit_paused = false;
    bool p_halted = false;
    std::function<Destination()> p_form_destination;
};
