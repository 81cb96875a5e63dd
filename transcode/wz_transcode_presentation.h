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

public slots:
    void tree_clicked(QModelIndex index);
    void tree_entered(QModelIndex index);
    void tree_doubleclicked(QModelIndex index);
    void get_drop_event(QString event_text);
    void insert_into_transmit_list(QString path);
    void delete_wzfile_presentation(QString path);
    void clear_wzfile_presentation();

private:
    void add_card(WZFile_presentation_widget *card);
    void add_file(const QFileInfo &file);
    int card_width() const;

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
};
