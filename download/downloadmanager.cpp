#include "downloadmanager.h"

#include "logger.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSettings>
#include <QWebEngineDownloadRequest>

DownloadManager::DownloadManager(QWidget *parent) : QDialog(parent), m_network(new QNetworkAccessManager(this))
{
    setWindowTitle(QStringLiteral("Téléchargements"));
    resize(600, 400);
}

void DownloadManager::download(QWebEngineDownloadRequest *download, QString filepath, bool requestFileName)
{
    Q_UNUSED(requestFileName);
    if (!download)
        return;
    const QFileInfo target(filepath);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    logLine(QStringLiteral("[INFO] DownloadManager :: download :: ") + target.fileName());
}

void DownloadManager::download(QNetworkRequest request, QString filename, bool requestFileName)
{
    Q_UNUSED(requestFileName);
    if (request.url().isEmpty())
        return;
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, filename] { save_reply(reply, filename); });
}

void DownloadManager::save_reply(QNetworkReply *reply, const QString &filename)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        logLine(QStringLiteral("[WARN] DownloadManager :: download failed :: ") + reply->errorString());
        return;
    }
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly) || file.write(reply->readAll()) < 0 || !file.commit())
        logLine(QStringLiteral("[WARN] DownloadManager :: write failed :: ") + QFileInfo(filename).fileName());
}

void clear_download_manager_settings()
{
    QSettings settings(QStringLiteral("downloadmanager"), QStringLiteral("downloadmanager"));
    settings.remove(QStringLiteral("downloadmanager"));
}
