#pragma once

#include "camerasfordateresult.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>

#include <functional>

class Canvas;
class ExportController;
class IntegrityCheck;
class IntegrityDialog;
class PlayerPrompter;
class WZIndexController;
class WZStreamReadAndControl;

// The one object through which the player's QML scenes act on recordings
// (published as `videoController` and `videoWidget`). It holds the selection
// (root, day, camera, stream), the day's file lists from the day index, the
// playback state and the last shown time; it finds the minute file of a time
// and drives the playback engine, which it owns, on the window's canvas,
// which it borrows. Everything runs on the GUI thread; the camera list of a
// day is read on the global pool and only the newest request's result is
// applied. Modal messages go through a PlayerPrompter (tests answer there).
class VIVezozuInferfaceController : public QObject
{
    Q_OBJECT
public:
    // The parent is not taken: the window deletes the controller itself.
    explicit VIVezozuInferfaceController(QObject *parent = nullptr);
    ~VIVezozuInferfaceController() override;

    WZStreamReadAndControl *reader() const { return m_reader; }
    void set_canvas(Canvas *canvas) { m_canvas = canvas; }
    Canvas *canvas() const { return m_canvas; }
    ExportController *export_controller() const { return m_export_controller; }
    WZIndexController *index_controller() const { return m_index_controller; }
    IntegrityDialog *integrity_dialog() const { return m_integrity_dialog; }
    IntegrityCheck *integrity_check() const { return m_integrity_check; }

    // Null restores the standard message boxes.
    void set_prompter(PlayerPrompter *prompter);

    int play_state() const { return m_play_state; }
    void set_play_state(int state);
    double playback_rate() const { return m_playback_rate; }
    int selected_camera_id() const { return m_selected_camera_id; }
    QString root_directory() const { return m_root_directory; }
    QString current_file() const { return m_current_file; }
    QString current_read_time() const { return m_current_read_time; }
    QHash<int, QString> camera_table() const { return m_hash_camera_id_name; }
    int cameras_request_id() const { return m_cameras_request_id; }

    QList<QFileInfo> day_video_files() const { return m_day_video_files; }
    QList<QFileInfo> day_audio_files() const { return m_day_audio_files; }
    static bool file_name_in_list(const QList<QFileInfo> &list, const QString &name);

    // -1 for an empty path, 1 when the folder holds no ".wzvideo" file, else 0.
    static int check_timeline_type(const QString &folder);
    // The ".wznfo" files of every sub-folder of a folder.
    static QList<QFileInfo> wznfo_with_multiple_directory(const QString &folder);

    QList<QFileInfo> camera_files_for_selected_date() const;
    void change_camera(const QFileInfo &file);
    bool timeline_get_datetime(const QString &timestamp, int camera_id, int tolerance);
    void set_file(const QString &direction);

    // The time stamp "yyyyMMddHHmmss" that a reading argument stands for:
    // "yyyyMMddHHmmss" as it is, a number as milliseconds since midnight of
    // the day, empty as the day's first video file. time_of_day reads a
    // six-digit text as "HHmmss" instead (the controller's own read time).
    QString timestamp_for(const QString &argument, bool time_of_day) const;

    // The cameras of a day, read from the day folder (run on a pool thread;
    // touches no member). ask_reindex is called when the day index is stale.
    static CamerasForDateResult get_cameras_for_date(const QString &date, const QString &root,
                                                     const std::function<void()> &ask_reindex);
    // Fills the five lists from the day index when it is current; otherwise
    // leaves them empty and calls ask_reindex.
    static void init_day_video_list(const QString &day_folder, QList<QFileInfo> *videos, QList<QFileInfo> *alarms,
                                    QList<QFileInfo> *tags, QList<QFileInfo> *audios, QList<QFileInfo> *previews,
                                    const std::function<void()> &ask_reindex);

    Q_INVOKABLE QStringList get_available_days(QString root_directory);
    Q_INVOKABLE QString selected_date() const { return m_selected_date; }
    Q_INVOKABLE QString selected_camera() const { return m_selected_camera; }
    Q_INVOKABLE void get_cameras_for_date_async(QString date);
    Q_INVOKABLE void set_selected_camera(QString camera);
    Q_INVOKABLE void set_selected_date(QString date) { m_selected_date = date; }
    Q_INVOKABLE QList<qint64> day_timestamp_list() const;
    Q_INVOKABLE QVariantList day_alarm_list_string() const;
    Q_INVOKABLE QVariantList day_tags_list_string() const;
    Q_INVOKABLE QStringList day_audio_list_string() const;
    Q_INVOKABLE QVariantList day_preview_list_string() const;
    Q_INVOKABLE void set_wzstream_reader_read_timestamp(QString timestamp);
    Q_INVOKABLE int get_current_read_time_is_ms() const;
    Q_INVOKABLE void pause_button();
    Q_INVOKABLE void start_button();
    Q_INVOKABLE void snapshot_full_button();
    Q_INVOKABLE void snapshot_button();
    Q_INVOKABLE void previous_frame_button();
    Q_INVOKABLE void next_frame_button();
    Q_INVOKABLE void set_playback_rate(int playback);
    Q_INVOKABLE void check_integrity();
    Q_INVOKABLE void video_export();
    Q_INVOKABLE QString get_alarm_thumbnail_path(QString datetime) const;
    Q_INVOKABLE QStringList get_videostreams_list() const { return m_videostreams; }
    Q_INVOKABLE void set_selected_videostream(int idstream);
    Q_INVOKABLE void open_alarm_popup(QString image_path);
    Q_INVOKABLE void regenerate_index();
    Q_INVOKABLE void regenerate_index_for_current_date();
    Q_INVOKABLE bool is_korvane_directory(QString directory) const;

signals:
    void dataChanged();
    void timeChanged();
    void startRead();
    void stopRead();
    void startIndexGeneration();
    void indexGenerated();
    void indexFailed();
    void updateStreams();
    void camerasForDateReady(QStringList cameras);
    void camerasForDateError(QString message);
    void openExportRequested();

public slots:
    void set_next_file();
    void set_previous_file();
    void setTime(QTime time);
    void recv_available_videostream(QStringList list);
    void integrity_check_done();
    void video_export_end();

private:
    // After a seek: the minute that plays, when the one asked for showed nothing.
    void follow_played_file();
    void read_at(const QString &argument, bool time_of_day);
    void apply_cameras_result(int request_id, const CamerasForDateResult &result);
    void ensure_index_controller(bool for_current_date);
    void index_run_finished(bool for_current_date);
    void show_index_failure(const QStringList &messages, bool for_current_date);
    void open_snapshot(bool full);
    PlayerPrompter *prompter() const;

    WZStreamReadAndControl *m_reader = nullptr;
    Canvas *m_canvas = nullptr;
    int m_play_state = 0;
    WZIndexController *m_index_controller = nullptr;
    IntegrityDialog *m_integrity_dialog = nullptr;
    IntegrityCheck *m_integrity_check = nullptr;
    ExportController *m_export_controller = nullptr;
    QList<QFileInfo> m_day_video_files;
    QList<QFileInfo> m_day_alarm_files;
    QList<QFileInfo> m_day_tag_files;
    QList<QFileInfo> m_day_audio_files;
    QList<QFileInfo> m_day_preview_files;
    QStringList m_videostreams;
    QHash<int, QString> m_hash_camera_id_name;
    int m_cameras_request_id = 0;
    int m_file_duration_s = 60;
    QString m_selected_date;
    QString m_selected_camera;
    int m_selected_camera_id = -1;
    int m_selected_videostream = 1;
    QString m_root_directory;
    QString m_current_file;
    QString m_current_read_time;
    int m_playback_rate = 1;

    PlayerPrompter *m_prompter = nullptr;
    // Re-indexing messages: those of the run under way, then per finished run
    // until its one box is shown (never a box inside another).
    QStringList m_index_failures;
    QList<QStringList> m_index_reports;
    bool m_index_box_open = false;
};
