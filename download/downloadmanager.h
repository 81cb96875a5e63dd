#pragma once

#include "archivecontext.h"
#include "downloadfilerecord.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QNetworkRequest>
#include <QString>

#include <functional>

class DownloadItem;
class DownloadModel;
class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineDownloadRequest;
class Ui_DownloadDialog;
class WebDownloadSource;

// The one download manager of the process: the "Downloads" dialog with one
// row per tab download (at most two web downloads run at a time), and the
// entry points of the recording downloads, whose rows go to the download window.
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
    // A network access object with the program's TLS policy (see set_network_factory).
    static QNetworkAccessManager *create_network(QObject *parent);

    // Network access objects for the server's downloads (the program hands in
    // its TLS policy); each lives as long as the manager, so items and replies
    // given one never outlive it.
    using NetworkFactory = std::function<QNetworkAccessManager *(QObject *parent)>;
    static void set_network_factory(NetworkFactory factory);
    // Shows "Erreur" with its informative text (tests answer in its place).
    using ErrorPresenter = std::function<void(const QString &informative)>;
    static void set_error_presenter(ErrorPresenter presenter);

    QNetworkAccessManager *network() const { return m_networkManager; }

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
    void json_archive_finished();
    void download_wzdata(QString server_url, QString url, QString directory, QString file_name);

signals:
    // The download window builds the items: one archive item for the records,
    void archive_item_ready(QList<DownloadFileRecord> records, QString archive_path, qint64 full_datasize);
    // or one single-file item per record (already journalled; packages carry no record),
    void single_items_ready(QNetworkAccessManager *network, QList<DownloadFileRecord> records, QList<bool> packages);
    // or one data file whose name the user chose.
    void wzdata_item_ready(QNetworkAccessManager *network, QString url, QString path);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class DownloadModel;
    void renew_network();
    void addRow(DownloadItem *row);
    void refreshItemCount();

    Ui_DownloadDialog *ui = nullptr;
    DownloadModel *m_model = nullptr;
    QNetworkAccessManager *m_networkManager = nullptr;
    QList<DownloadItem *> m_items;
    RemovePolicy m_removePolicy = Never;
    int m_resizeSteps = -1;
};

// Forgets the last download folder (group "downloadmanager").
void clear_download_manager_settings();
