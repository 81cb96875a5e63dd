#pragma once

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include "sendfoldersearch.h"
#include "wz_transcode_queues.h"

class ExternalServer;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class WZ_Transcode_presentation_form;
class WZFile_dialog;
class WZFile_presentation_widget;
class Wz_transcode_presentation_model;
class Wz_transcode_presentation_treeproxy_model;

// The window that queues transcodes and transmissions of recordings: the file
// explorer, the send list with the destination fields, the progress panels.
// The queues, their journal and their jobs are the engine's
// (WZ_Transcode_queues); the window asks the user, hands the engine what
// was chosen and shows the engine's reports on its rows.
class WZ_Transcode_presentation : public QWidget
{
    Q_OBJECT
public:
    using Destination = WZ_Transcode_queues::Destination;

    explicit WZ_Transcode_presentation(QWidget *parent = nullptr);
    ~WZ_Transcode_presentation() override;

    void set_geometry(QRect rect);
    // Asks every transcode and transmission to stop; waits for nothing.
    void close();
    // Whether a name is part of a queued path (day folder names never are).
    bool check_file_already_in_list(const QString &name) const;
    void init_treeview();

    WZ_Transcode_presentation_form *form() const { return ui; }
    WZ_Transcode_queues *engine() const { return p_queues; }
    // The search of the folders given to the send list; its listed() comes
    // once the window has shown what it found.
    SendFolderSearch *folder_search() const { return p_folder_search; }
    Wz_transcode_presentation_model *model() const { return p_model; }
    Wz_transcode_presentation_treeproxy_model *proxy_model() const { return p_proxy_model; }
    QList<QFileInfo> selected_files() const { return p_selected_fileinfo_list; }
    QList<QWidget *> file_widgets() const { return p_file_widget_list; }
    // The progress bar of a job's row, by its key.
    QProgressBar *transcode_bar(const QString &key) const { return p_transcode_progressbar_hash.value(key); }

    // Server and port from the form; with_defaults also cleans an "https://"
    // or "http://" prefix out of the server text.
    Destination resolve_form_destination(bool with_defaults);

    // Queued with the video preset the window shows.
    void transcode_file(QString path, QString server, QString port, QString code, QString datetime);
    void transcode_dir(QString path, QString server, QString port, QString code, QString camera_id,
                       QString first_timestamp, QString last_timestamp);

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
    void retry_transcode();
    void stop_transcode();

    void pause_transmit();
    void stop_transmit();
    void retry_transmit();

private slots:
    // The engine's reports on the rows of the two panels.
    void show_transcode_added(const QString &key, const QString &text);
    void show_transcode_failed(const QString &key);
    void show_transcode_retried(const QString &key, const QString &text);
    void show_transcode_done(const QString &key);
    void show_transcodes_stopped();
    void show_transcode_count(int waiting);
    void show_upload_added(const QString &key, const QString &text);
    void show_upload_refused(const QString &key);
    void show_upload_done(const QString &key);
    void show_upload_failed(const QString &key);
    void show_upload_retried(const QString &key, const QString &text);
    void show_uploads_stopped();
    void show_upload_count(int waiting);
    // A folder's search on the send list: the question, then its cards.
    void show_folder(const SendFolderContent &content);

private:
    struct PendingPath
    {
        QString path;
        bool dropped = false;
    };
    // Paths are taken in the order given; a folder's search holds the later ones.
    void queue_path(const QString &path, bool dropped);
    void take_pending();
    void take_path(const QString &path, bool dropped);
    void add_chosen(const WZFile_dialog &dialog, const SendFolderContent &content);
    void show_drop_title();
    void connect_engine();
    void add_card(WZFile_presentation_widget *card);
    void add_file(const QFileInfo &file);
    int card_width() const;
    QString video_quality() const;
    void set_send_busy(bool busy);
    QProgressBar *add_progress_row(QVBoxLayout *layout, const QString &format);
    static void remove_row(QVBoxLayout *layout, QProgressBar *bar);
    void add_retry_button(QWidget *row, const QString &key, void (WZ_Transcode_presentation::*slot)());
    static void clear_layout(QVBoxLayout *layout);

    WZ_Transcode_presentation_form *ui = nullptr;
    WZ_Transcode_queues *p_queues = nullptr;
    Wz_transcode_presentation_model *p_model = nullptr;
    Wz_transcode_presentation_treeproxy_model *p_proxy_model = nullptr;
    QHash<QString, QProgressBar *> p_transcode_progressbar_hash;
    QHash<QString, QProgressBar *> p_transmit_progressbar_hash;
    QList<ExternalServer *> externalserver_list;
    QList<QFileInfo> p_selected_fileinfo_list;
    QList<QWidget *> p_file_widget_list;
    QStringList p_video_filters;
    QStringList p_wzvideo_filters;
    QStringList p_image_filters;
    SendFolderSearch *p_folder_search = nullptr;
    QList<PendingPath> p_pending_paths;
    // From a folder's search until its question is answered.
    bool p_folder_busy = false;
    bool p_folder_dropped = false;
    bool p_wait_cursor = false;
};
