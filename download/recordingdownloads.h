#pragma once

#include "downloadfilerecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class WZDownload_encode_data;

// The recording downloads that the page bridge starts through the download
// manager: the archive list request and its reply, the single data file and
// the time-range export. It never transfers a file and never shows anything:
// it hands what the download window needs to build its rows to whoever listens.
class RecordingDownloads : public QObject
{
    Q_OBJECT
public:
    explicit RecordingDownloads(QObject *parent = nullptr);

    // A network access object with the program's TLS policy (see set_network_factory).
    static QNetworkAccessManager *create_network(QObject *parent);
    // Network access objects for the server's downloads (the program hands in
    // its TLS policy); each lives as long as this object, so items and replies
    // given one never outlive it.
    using NetworkFactory = std::function<QNetworkAccessManager *(QObject *parent)>;
    static void set_network_factory(NetworkFactory factory);

    // Sees every call of download_archive, download_encode_data and
    // download_wzdata with its arguments, in order; when it answers true the
    // call ends there. None by default.
    using EntrySink = std::function<bool(const QString &entry_point, const QVariantList &arguments)>;
    static void set_entry_sink(EntrySink sink);

    // The current network access object (none before the first use).
    QNetworkAccessManager *network() const { return m_network; }
    // Replaces the network access object with a new one and returns it.
    QNetworkAccessManager *renew_network();

    void download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format,
                          QString dvd_size, bool is_download_binary, QHash<QString, QString> download_binary_list,
                          QHash<QString, QString> download_binary_sha256);
    // The archive list reply, read once it has finished.
    void archive_reply_finished(QNetworkReply *reply);
    void download_wzdata(QString server_url, QString url, QString directory, QString file_name);
    void download_encode_data(QString url_scheme, QString url_host, QString url_port, QString session_id,
                              QString start_time, QString register_filepath, QString video_format,
                              QString video_stream_id, QString cam_name, int cam_id, int pre_export,
                              int time_overlay, int export_time, QString export_file_name,
                              QString archive_file_name, QString descriptor_file_name,
                              QString descriptor_file_content64);

signals:
    // One archive item for the records,
    void archive_item_ready(QList<DownloadFileRecord> records, QString archive_path, qint64 full_datasize);
    // or one single-file item per record (already journalled; packages carry no record),
    void single_items_ready(QNetworkAccessManager *network, QList<DownloadFileRecord> records, QList<bool> packages);
    // or one data file whose name the user chose.
    void wzdata_item_ready(QNetworkAccessManager *network, QString url, QString path);
    // One export thread (not started) for a row showing file_name; the
    // receiver owns it. Without a receiver the thread is deleted at once.
    void encode_item_ready(WZDownload_encode_data *thread, QString file_name);
    // The archive reply was not a JSON object: the informative text of the
    // "Erreur" box that the user is shown.
    void archive_reply_failed(QString informative);

private:
    static bool to_entry_sink(const QString &entry_point, const QVariantList &arguments);

    QNetworkAccessManager *m_network = nullptr;
};
