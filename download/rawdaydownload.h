#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class Raw_video_files;
class RawFileDownload;

// The raw download of one recorded day: the day's file list, then its entries
// one after another into the target folder, each a RawFileDownload through one
// network access object. Entries that would leave the folder are refused and,
// like files that fail, count as done. The day ends once, told by ended():
// every entry done, no entry (an empty or unreadable list, a day that is no
// calendar day) or stopped; after that nothing changes. Lives on the thread
// it was made on; only the list request may go out from another one.
class RawDayDownload : public QObject
{
    Q_OBJECT
public:
    enum class End { Finished, Empty, Stopped };
    Q_ENUM(End)

    // vpn: the VPN form of the requests.
    RawDayDownload(const QString &server_url, const QString &key, bool vpn, const QString &day,
                   const QString &target_folder, QObject *parent = nullptr);
    ~RawDayDownload() override;

    void set_vpn(bool vpn) { m_vpn = vpn; }

    // Run on the thread that carries the list request, whose event loop then
    // runs until the reply came: makes the target folder if missing and sends
    // the request, unless stopped, through a network access object made on
    // that thread, which the caller keeps as long. The list is read on this
    // object's thread. A day that is no calendar day asks for nothing.
    std::unique_ptr<QNetworkAccessManager> request_list();
    // Reads a file list reply as the list request's own.
    void read_list(QNetworkReply *reply);
    // Ends the day as stopped and stops the file in transfer.
    void stop();

    QString day() const { return m_day; }
    int done() const { return m_done; }
    int file_count() const;
    bool stopped() const { return m_stopped; }
    bool has_ended() const { return m_ended; }
    // The target folder, then the day folder once the list came.
    QString current_folder() const { return m_current_folder; }

signals:
    // The list came with that many entries.
    void listed(int count);
    // One more entry is done (fetched, failed or refused).
    void file_done(int done);
    // Bytes per second of the file in transfer.
    void rate(int bytes_per_second);
    void ended(RawDayDownload::End end);

private slots:
    void list_received(const QByteArray &body);

private:
    void fetch_from_index();
    void file_ended();
    void end(End end);
    QNetworkAccessManager *network();

    const QString m_server_url;
    const QString m_key;
    bool m_vpn = false;
    const QString m_vpn_domain;
    const QString m_day;
    const QString m_target_folder;
    QString m_current_folder;
    Raw_video_files *m_video_files = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<RawFileDownload> m_file;
    int m_index = 0;
    int m_done = 0;
    std::atomic<bool> m_stopped{false};
    bool m_ended = false;
};
