#pragma once

#include "archivecontext.h"
#include "downloadfilerecord.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QVariantList>

#include <functional>

class DownloadItem;
class DownloadModel;
class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineDownloadRequest;
class RecordingDownloads;
class WZDownload_encode_data;
class Ui_DownloadDialog;
class WebDownloadSource;

// The one download manager of the process: the "Downloads" dialog with one
// row per tab download (at most two web downloads run at a time), and the
// entry points of the recording downloads, whose rows go to the download window.
// The recording downloads' work is done by RecordingDownloads, which shows
// nothing; the manager shows its errors.
class DownloadManager : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(RemovePolicy removePolicy READ removePolicy WRITE setRemovePolicy)
public:
    enum RemovePolicy { Never = 0, Exit = 1, SuccessFullDownload = 2 };
    Q_ENUM(RemovePolicy)

    explicit DownloadManager(QWidget *parent = nullptr);
    ~DownloadManager() override;

    RemovePolicy removePolicy() const { return m_removePolicy; }
    void setRemovePolicy(RemovePolicy policy);

    // Rows started and not finished, and rows whose stop button is enabled.
    int runningCount() const;
    int countStoppable() const;
    QList<DownloadItem *> items() const { return m_items; }
    QString itemCountText() const;
    bool cleanupEnabled() const;

    // A URL as log lines show it: the query replaced by "?<query>".
    static QString maskQuery(const QString &url);
    // Shows "Erreur" with its informative text (tests answer in its place).
    using ErrorPresenter = std::function<void(const QString &informative)>;
    static void set_error_presenter(ErrorPresenter presenter);

    QNetworkAccessManager *network() const;

    // The recording downloads behind the entry points below: their network
    // factory and entry sink, and the signals that hand their rows over.
    RecordingDownloads *recordingDownloads() const { return m_recordings; }

public slots:
    void download(QNetworkRequest request, bool requestFileName = false);
    void download(QUrl url, bool requestFileName = false);
    void download(QNetworkRequest request, QString filename, bool requestFileName = false);
    void download(QWebEngineDownloadRequest *download, QString filename, bool requestFileName = false);
    void handleUnsupportedContent(QNetworkReply *reply, QString filename, bool requestFileName = false);
    void download_from_web(QWebEngineDownloadRequest *download, QString filepath);
    void download_from_web(WebDownloadSource *download, QString filepath);
    void cleanup();
    void updateRow();

    void download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format, QString dvd_size,
                          bool is_download_binary, QHash<QString, QString> download_binary_list);
    void download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format, QString dvd_size,
                          bool is_download_binary);
    // The packages' expected SHA-256 texts, keyed as download_binary_list.
    void download_archive(QString server_url, QString url, QString archive_name, bool is_dvd_format, QString dvd_size,
                          bool is_download_binary, QHash<QString, QString> download_binary_list,
                          QHash<QString, QString> download_binary_sha256);
    void json_archive_finished();
    void download_wzdata(QString server_url, QString url, QString directory, QString file_name);
    // A time-range export of one camera into register_filepath, with the
    // archive and descriptor files that the two names give.
    void download_encode_data(QString url_scheme, QString url_host, QString url_port, QString session_id,
                              QString start_time, QString register_filepath, QString video_format,
                              QString video_stream_id, QString cam_name, int cam_id, int pre_export,
                              int time_overlay, int export_time, QString export_file_name,
                              QString archive_file_name, QString descriptor_file_name,
                              QString descriptor_file_content64);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class DownloadModel;
    void renew_network();
    void connect_recordings();
    void show_archive_error(const QString &informative);
    void addRow(DownloadItem *row);
    void addWebRow(DownloadItem *row);
    void refreshItemCount();

    Ui_DownloadDialog *ui = nullptr;
    DownloadModel *m_model = nullptr;
    // Owns the network access object of reply downloads.
    RecordingDownloads *m_recordings = nullptr;
    QList<DownloadItem *> m_items;
    RemovePolicy m_removePolicy = Never;
    int m_resizeSteps = -1;
};

// Forgets the last download folder (group "downloadmanager").
void clear_download_manager_settings();
