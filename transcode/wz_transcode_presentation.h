#pragma once

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QStringList>
#include <QWidget>

class ExternalServer;
class QProgressBar;
class QThread;
class QPushButton;
class QVBoxLayout;
class WZ_Transcode;
class WZ_Transcode_presentation_form;
class WZ_Transmitter;
class WZFile_presentation_widget;
class Wz_transcode_presentation_model;
class Wz_transcode_presentation_treeproxy_model;

// The window that queues transcodes and transmissions of recordings: the file
// explorer, the send list with the destination fields, the progress panels.
class WZ_Transcode_presentation : public QWidget
{
    Q_OBJECT
public:
    explicit WZ_Transcode_presentation(QWidget *parent = nullptr);
    ~WZ_Transcode_presentation() override;

    void set_geometry(QRect rect);
    // Asks every transcode and transmission to stop; waits for nothing.
    void close();
    // Whether a name is part of a queued path (day folder names never are).
    bool check_file_already_in_list(const QString &name) const;
    void init_treeview();

    WZ_Transcode_presentation_form *form() const { return ui; }
    Wz_transcode_presentation_model *model() const { return p_model; }
    Wz_transcode_presentation_treeproxy_model *proxy_model() const { return p_proxy_model; }
    QList<QFileInfo> selected_files() const { return p_selected_fileinfo_list; }
    QList<QWidget *> file_widgets() const { return p_file_widget_list; }
    QStringList &transcode_waiting_list() { return p_filename_waiting_list; }
    QStringList &transmit_waiting_list() { return p_wzvideo_filename_waiting_list; }
    QStringList transcode_error_list() const { return p_filename_error_list; }
    QStringList transmit_error_list() const { return p_wzvideo_filename_error_list; }
    QThread *transcode_job(const QString &key) const { return p_transcode_thread_hash.value(key); }
    WZ_Transmitter *transmitter(const QString &key) const { return p_transmitter_hash.value(key); }
    bool transmit_paused() const { return p_transmit_paused; }

    // Where a send goes: server, port and transmission code.
    struct Destination
    {
        QString server;
        QString port;
        QString code;
        bool complete() const { return !server.isEmpty() && !port.isEmpty() && !code.isEmpty(); }
    };
    // Server and port from the form; with_defaults also cleans an "https://"
    // or "http://" prefix out of the server text.
    Destination resolve_form_destination(bool with_defaults);

    enum class CardKind { Video, Recording, ImageToConvert, ImageToSend, Directory, Other };
    // What the send action does with a file: a directory first, then its own suffix.
    static CardKind classify(const QFileInfo &file, bool convert_images);

    void transcode_file(QString path, QString server, QString port, QString code, QString datetime);

    // The listing of a directory card (the entries a day card considers).
    QList<QFileInfo> get_day_fileinfos_list(const QString &path) const;
    QList<QFileInfo> get_dir_fileinfos_list(const QString &path) const;
    QList<QFileInfo> get_subdir_fileinfos_list(const QString &path) const;
    static bool dir_has_no_wzvideo(const QString &path);
    void transcode_dir(QString path, QString server, QString port, QString code, QString camera_id,
                       QString first_timestamp, QString last_timestamp);
    // The JPEG file a conversion writes for source at the given size.
    static QString converted_jpeg_path(const QString &source, const QSize &size);

public slots:
    void tree_clicked(QModelIndex index);
    void tree_entered(QModelIndex index);
    void tree_doubleclicked(QModelIndex index);
    void get_drop_event(QString event_text);
    void insert_into_transmit_list(QString path);
    void delete_wzfile_presentation(QString path);
    void clear_wzfile_presentation();

    void transcode_test_connection();
    void transcode_data();
    void display_error_message(QString message, QString filename);
    void transcode_finished(QString filename, QWidget *widget);
    void transcode_error(QString filename, QWidget *widget);
    void transcode_minute_finished(QString originvideo_filename, QString wzvideo_filename, QWidget *widget);
    void retry_transcode();
    void stop_transcode();

    void transmit_data(QString video_origin_filename, QString filename_fullpath, QString file_datetime);
    void transmit_data(QString video_origin_filename, QString filename_fullpath, QString server, QString port,
                       QString transmit_code, QString file_datetime);
    void transmit_jpeg_data(QString jpeg_origin_filename, QString filename_fullpath, QString server, QString port,
                            QString transmit_code, QString file_datetime);
    void transmit_finished(QString video_origin_filename, QString wzvideo_file, QWidget *widget);
    void transmit_error(QString video_origin_filename, QString wzvideo_file, QWidget *widget);
    void pause_transmit();
    void stop_transmit();
    void retry_transmit();

    void convert_jpeg(QString video_origin_filename, QString filename_fullpath, QString file_datetime,
                      QString convert);
    QByteArray convert_HEIC_to_JPEG(QString filename_fullpath);
    void check_app_log();

private:
    void add_card(WZFile_presentation_widget *card);
    void add_file(const QFileInfo &file);
    int card_width() const;

    // A queued transcode: what it was asked, so that a retry asks it again.
    struct TranscodeJob
    {
        Destination destination;
        QString datetime;
        QString quality;
    };
    void queue_transcode(const QString &path, const Destination &destination, const QString &datetime,
                         const QString &quality);
    WZ_Transcode *make_transcoder(const QString &key, const TranscodeJob &job);
    void start_transcode_head();
    void transcode_queue_advance();
    void set_send_busy(bool busy);
    // The upload of a file whose destination is known: thumbnails skipped,
    // images to the JPEG queue, the rest as a recording pair.
    void route_upload(const QString &origin, const QString &path, const Destination &destination,
                      const QString &datetime);
    void convert_jpeg_to(const QString &origin, const QString &path, const QString &datetime,
                         const QString &convert, const Destination &destination);
    void transcode_dir_to(const QString &path, const Destination &destination, const QString &camera_id,
                          const QString &first_timestamp, const QString &last_timestamp);
    QProgressBar *add_progress_row(QVBoxLayout *layout, const QString &format);
    void add_retry_button(QWidget *row, const QString &key, void (WZ_Transcode_presentation::*slot)());
    // The progress row of a new upload, driven by its transmitter.
    QProgressBar *add_upload_row(WZ_Transmitter *transmitter, const QString &name);
    // Puts an upload at the tail of the queue under its key; starts it when it
    // is the only one.
    void enqueue_upload(const QString &key, WZ_Transmitter *transmitter, QProgressBar *bar, const QString &size_log);
    void start_transmit_head();
    void update_transmit_title();
    static void clear_layout(QVBoxLayout *layout);

    WZ_Transcode_presentation_form *ui = nullptr;
    Wz_transcode_presentation_model *p_model = nullptr;
    Wz_transcode_presentation_treeproxy_model *p_proxy_model = nullptr;
    QStringList p_filename_waiting_list;
    QStringList p_filename_error_list;
    QHash<QString, QThread *> p_transcode_thread_hash;
    QStringList p_wzvideo_filename_waiting_list;
    QStringList p_wzvideo_filename_error_list;
    QHash<QString, WZ_Transmitter *> p_transmitter_hash;
    QHash<QString, QProgressBar *> p_transcode_progressbar_hash;
    QHash<QString, QProgressBar *> p_transmit_progressbar_hash;
    bool p_transmit_paused = false;
    QList<ExternalServer *> externalserver_list;
    QList<QFileInfo> p_selected_fileinfo_list;
    QList<QWidget *> p_file_widget_list;
    QStringList p_video_filters;
    QStringList p_wzvideo_filters;
    QStringList p_image_filters;
    QHash<QString, TranscodeJob> p_transcode_jobs;
};
