#pragma once

#include "ui_raw_download_presentation.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QProgressBar;
class QPushButton;

class Raw_download;
class Raw_download_files;

// The raw download window of one recorder: server address, system id and
// status, the recorded days with their sizes to tick, the target folder, and
// a row per queued day with its bar and "Stop" button; two days download at
// a time, in the order they were queued. Only days that are real calendar
// days are offered, and the system id names a sub-folder only when it is a
// plain folder name.
class Raw_download_presentation : public QWidget, public Ui::Raw_download_presentation
{
    Q_OBJECT
public:
    Raw_download_presentation();
    // The download stays the creator's.
    explicit Raw_download_presentation(Raw_download *download);
    ~Raw_download_presentation() override;

    void set_raw_download(Raw_download *download) { m_download = download; }
    void set_geometry(const QRect &rect);

    // Asks for a folder (title, start folder); empty: cancelled. Default: a
    // directories-only file dialog.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
    static void set_folder_chooser(FolderChooser chooser);

    QStringList queued() const { return queued_days; }
    QStringList queued_day_sizes() const { return queued_sizes; }
    QStringList running() const { return running_days; }
    Raw_download_files *job(const QString &day) const { return day_jobs.value(day); }
    // The folder the days go into, as shown.
    QString export_directory() const;

public slots:
    void update_frame();
    void set_export_directory();
    void do_export();
    void register_selected_days();
    void set_export(QStringList days, QStringList sizes);
    void has_stopped(QString day, QWidget *row);

private:
    void build();
    QWidget *new_day_row(const QString &day, QProgressBar **bar, QPushButton **stop);

    Raw_download *m_download = nullptr;
    QStringList queued_days;
    QStringList queued_sizes;
    QStringList running_days;
    QMap<QString, Raw_download_files *> day_jobs;
    bool m_connected = false;
};
