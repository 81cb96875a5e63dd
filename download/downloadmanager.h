#pragma once

#include <QDialog>
#include <QNetworkRequest>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineDownloadRequest;

// The one download manager of the process: takes over the downloads that the
// pages start and fetches the server's own download addresses itself.
class DownloadManager : public QDialog
{
    Q_OBJECT
public:
    explicit DownloadManager(QWidget *parent = nullptr);

    // The engine's request is written to filepath.
    void download(QWebEngineDownloadRequest *download, QString filepath, bool requestFileName);
    // Fetched with the manager's own network access object into filename;
    // an empty address does nothing.
    void download(QNetworkRequest request, QString filename, bool requestFileName);

private:
    void save_reply(QNetworkReply *reply, const QString &filename);

    QNetworkAccessManager *m_network = nullptr;
};

// Forgets the last download folder (group "downloadmanager").
void clear_download_manager_settings();
