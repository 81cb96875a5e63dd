#pragma once

#include "rawdaydownload.h"

#include <QPointer>
#include <QString>
#include <QThread>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;

// The raw download of one recorded day as its row shows it: the day's
// RawDayDownload asks for the file list from this job's thread and fetches
// the entries into the day folder, while the day's bar tells the count, the
// rate and the time left. The day ends finished, empty or stopped, each told
// once by stop_download; the thread then ends and the job deletes itself.
//
// The object lives on the GUI thread; only the list request runs on its thread.
class Raw_download_files : public QThread
{
    Q_OBJECT
public:
    Raw_download_files();
    Raw_download_files(const QString &key, const QString &server_url, QProgressBar *bar, QPushButton *stop,
                       QWidget *row, const QString &day, const QString &day_size, const QString &target_folder);
    ~Raw_download_files() override;

    // The manager of the days request; only its VPN marker is read.
    void set_manager(QNetworkAccessManager *manager);

    QString day() const { return m_day; }
    int done() const { return m_download ? m_download->done() : 0; }
    int file_count() const { return m_download ? m_download->file_count() : 0; }
    bool stopped() const { return m_download && m_download->stopped(); }
    bool ended() const { return m_ended; }
    QString current_folder() const { return m_download ? m_download->current_folder() : QString(); }
    // Stops the day without a word (the window is going away) and waits for the thread.
    void shutdown();

signals:
    void stop_download(QString day, QWidget *row);
    void no_next_download();

public slots:
    void get_response(QNetworkReply *reply);
    void next_download();
    void update_progressbar(int rate);
    void stop_button_pressed();

protected:
    void run() override;

private:
    void listed(int count);
    void day_ended(RawDayDownload::End end);
    void end_day();
    void set_bar(const QString &text);
    QString progress_text() const;

    RawDayDownload *m_download = nullptr;
    QString m_day;
    QPointer<QProgressBar> m_bar;
    QPointer<QPushButton> m_stop;
    QPointer<QWidget> m_row;
    QString m_rate_text;
    QString m_estimate_text;
    QString m_day_size;
    bool m_ended = false;
};
