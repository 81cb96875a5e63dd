/*
 * Asks where a page's download should be saved and passes it to the program's download manager.
 */
#include "tabdownloads.h"

#include "browserapplication.h"
#include "downloadmanager.h"
#include "http_singleton.h"
#include "logger.h"
#include "tabwidget.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QWebEngineDownloadRequest>

TabDownloads::TabDownloads(TabWidget *tabs) : QObject(tabs), m_tabs(tabs)
{
    // Keeps this window out of the count Qt makes when it decides whether the last window has
    // closed and the program should quit.
    m_downloadsList.setAttribute(Qt::WA_QuitOnClose, false);
}

void TabDownloads::downloadRequested(QWebEngineDownloadRequest *download)
{
    if (!download || Http_singleton::instance()->is_kiosk_mode())
        return;
    logLine(QStringLiteral("[INFO] TabWidget :: download Requested :: ") + QString::number(download->id()));
    // Only a request still waiting for a decision is handled; one already started, finished or
    // cancelled is left as it is.
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;

    // The dialog blocks, and an empty result means the user dismissed it, in which case the
    // request is cancelled explicitly.
    const QString chosen = QFileDialog::getSaveFileName(
        m_tabs, QStringLiteral("Sauvegarder le fichier"),
        download->downloadDirectory() + QLatin1Char('/') + download->suggestedFileName());
    if (chosen.isEmpty()) {
        logText("[INFO] TabWidget :: download Requested :: cancel");
        download->cancel();
        return;
    }
    const QUrl address = download->url();
    const QString shown = address.toDisplayString();
    const QFileInfo file(chosen);
    // Qt takes a new name and folder only before the download is accepted, so both are set ahead
    // of the manager. Choosing /tmp/a.pdf gives the name a.pdf and the folder /tmp.
    download->setDownloadFileName(file.fileName());
    download->setDownloadDirectory(file.absolutePath());
    logLine(QStringLiteral("[INFO] TabWidget :: download Requested :: selected : ") + file.absolutePath()
            + QLatin1Char('/') + file.fileName());
    const QString target = file.absolutePath() + QLatin1Char('/') + file.fileName();

    DownloadManager *manager = BrowserApplication::getDownloadManager();
    // The word may stand anywhere in the address. On a match the manager gets a new network
    // request for it; otherwise it gets the web engine's own download object.
    if (shown.contains(QLatin1String("wzdownload")))
        manager->download(QNetworkRequest(address), target, true);
    else
        manager->download(download, target, true);
    manager->show();
}
