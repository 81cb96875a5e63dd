#pragma once

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class Raw_download_item;
class Raw_video_files;

// The raw download of one recorded day: its thread asks for the day's file
// list, then the entries are fetched one after another into the day folder
// while the day's bar tells the count, the rate and the time left. The day
// ends finished, empty or stopped, each told once by stop_download; the
// thread then ends and the job deletes itself. Entries that would leave the
// target folder are refused and count as done.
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
    int done() const { return m_done; }
    int file_count() const;
    bool stopped() const { return m_stopped; }
    bool ended() const { return m_ended; }
    QString current_folder() const { return m_current_folder; }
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

private slots:
    void list_received(const QByteArray &body);

private:
    void fetch_from_index();
    void end_day();
    void set_bar(const QString &text);
    QString progress_text() const;

    QString m_key;
    QString m_server_url;
    QNetworkAccessManager *m_manager = nullptr;
    Raw_video_files *m_video_files = nullptr;
    QString m_current_folder;
    QString m_day;
    int m_index = 0;
    int m_done = 0;
    QPointer<QProgressBar> m_bar;
    QPointer<QPushButton> m_stop;
    QPointer<QWidget> m_row;
    QString m_target_folder;
    QString m_rate_text;
    QString m_estimate_text;
    QString m_day_size;
    std::atomic<bool> m_stopped{false};
    bool m_vpn = false;
    QString m_vpn_domain;
    bool m_ended = false;
    QPointer<Raw_download_item> m_item;
};
