// The Downloads dialog side of the manager: its rows, their scheduling and
// its clean-up.
#include "downloadmanager.h"

#include "downloaditem.h"
#include "downloadmodel.h"
#include "logger.h"
#include "maskquery.h"
#include "recordingdownloads.h"
#include "ui_downloaddialog.h"
#include "ui_downloaditem.h"
#include "webdownloadsource.h"
#include "wzdownload_log.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStyle>
#include <QWebEngineDownloadRequest>

#include <algorithm>

namespace {
const int kMaxRunning = 2;
}

DownloadManager::DownloadManager(QWidget *parent) : QDialog(parent), ui(new Ui_DownloadDialog)
{
    logText(" [INFO] DownloadManager:: Create instance");
    m_model = new DownloadModel(this, this);
    m_recordings = new RecordingDownloads(this);
    connect_recordings();
    ui->setupUi(this);
    ui->downloadsView->setShowGrid(true);
    ui->downloadsView->horizontalHeader()->hide();
    ui->downloadsView->verticalHeader()->hide();
    ui->downloadsView->horizontalHeader()->setStretchLastSection(true);
    ui->downloadsView->setModel(m_model);
    connect(ui->cleanupButton, &QPushButton::clicked, this, &DownloadManager::cleanup);
}

DownloadManager::~DownloadManager()
{
    logText(" [INFO] DownloadManager:: Destroy instance");
    delete ui;
}

QString DownloadManager::maskQuery(const QString &url)
{
    return ::maskQuery(url);
}

void DownloadManager::setRemovePolicy(RemovePolicy policy)
{
    if (m_removePolicy != policy)
        m_removePolicy = policy;
}

int DownloadManager::runningCount() const
{
    int count = 0;
    for (const DownloadItem *row : m_items)
        count += row->isRunning() ? 1 : 0;
    return count;
}

int DownloadManager::countStoppable() const
{
    int count = 0;
    for (const DownloadItem *row : m_items)
        count += row->canStop() ? 1 : 0;
    return count;
}

QString DownloadManager::itemCountText() const
{
    return ui->itemCount->text();
}

bool DownloadManager::cleanupEnabled() const
{
    return ui->cleanupButton->isEnabled();
}

void DownloadManager::download(QNetworkRequest request, bool requestFileName)
{
    download(std::move(request), QString(), requestFileName);
}

void DownloadManager::download(QUrl url, bool requestFileName)
{
    download(QNetworkRequest(url), QString(), requestFileName);
}

void DownloadManager::download(QNetworkRequest request, QString filename, bool requestFileName)
{
    if (request.url().isEmpty())
        return;
    if (!network())
        renew_network();
    handleUnsupportedContent(network()->get(request), filename, requestFileName);
}

void DownloadManager::download(QWebEngineDownloadRequest *download, QString filename, bool requestFileName)
{
    Q_UNUSED(requestFileName);
    download_from_web(download, filename);
}

void DownloadManager::handleUnsupportedContent(QNetworkReply *reply, QString filename, bool requestFileName)
{
    if (!reply || reply->url().isEmpty())
        return;
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length == 0)
        return;
    logLine(QStringLiteral("[INFO] DownloadManager :: handleUnsupportedContent") + maskQuery(reply->url().toString())
            + QStringLiteral(" requestFileName ") + QString::number(requestFileName ? 1 : 0));
    addRow(new DownloadItem(reply, requestFileName, this, filename));
}

void DownloadManager::download_from_web(QWebEngineDownloadRequest *download, QString filepath)
{
    if (!download)
        return;
    logLine(QStringLiteral("[INFO] DownloadManager :: download from web to ") + filepath);
    addWebRow(new DownloadItem(download, false, this, filepath));
}

void DownloadManager::download_from_web(WebDownloadSource *download, QString filepath)
{
    if (!download)
        return;
    logLine(QStringLiteral("[INFO] DownloadManager :: download from web to ") + filepath);
    addWebRow(new DownloadItem(download, false, this, filepath));
}

namespace {

// 100 pixels, or more when the buttons the row shows need it (a running row
// shows three): a button is never cut by the next row.
int row_height(QWidget *row)
{
    return std::max(100, row->sizeHint().height());
}

} // namespace

// A web row starts at once while fewer than two run; otherwise it waits its turn.
void DownloadManager::addWebRow(DownloadItem *row)
{
    if (runningCount() < kMaxRunning)
        row->start_downloading_item();
    addRow(row);
}

void DownloadManager::addRow(DownloadItem *row)
{
    connect(row, &DownloadItem::statusChanged, this, &DownloadManager::updateRow);
    const int n = int(m_items.size());
    m_model->beginInsertRows(QModelIndex(), n, n);
    m_items.append(row);
    m_model->endInsertRows();
    refreshItemCount();
    if (n == 0)
        show();
    ui->downloadsView->setIndexWidget(m_model->index(n, 0), row);
    row->form()->fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    ui->downloadsView->setRowHeight(n, row_height(row));
    emit row->statusChanged();
    ui->downloadsView->update();
    m_resizeSteps = 1;
}

void DownloadManager::updateRow()
{
    auto *row = qobject_cast<DownloadItem *>(sender());
    const int index = int(m_items.indexOf(row));
    if (!row || index < 0)
        return;
    row->form()->fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    ui->downloadsView->setRowHeight(index, row_height(row));
    if (row->succeeded()) {
        WZDownload_log::set_video_downloading(row->targetPath(), false);
        logLine(QStringLiteral("[INFO] DownloadManager :: STOPPED FILE        ") + row->targetPath());
        logLine(QStringLiteral("[INFO] DownloadManager :: download count     ") + QString::number(m_items.size()));
    }
    if (isVisible())
        ui->cleanupButton->setEnabled(m_items.size() > countStoppable());
    if (runningCount() < kMaxRunning) {
        for (int i = 0; i < m_items.size(); ++i) {
            DownloadItem *waiting = m_items.at(i);
            if (waiting->isFinished() || waiting->isStarted())
                continue;
            logLine(QStringLiteral("[INFO] DownloadManager :: START NEW DOWNLOAD ") + QString::number(i));
            waiting->start_downloading_item();
            break;
        }
    }
    if (m_resizeSteps > 0) {
        resize(width() + 1, height() + 1);
        --m_resizeSteps;
    } else if (m_resizeSteps == 0) {
        resize(width() - 1, height() - 1);
        --m_resizeSteps;
    }
}

void DownloadManager::cleanup()
{
    if (m_items.isEmpty())
        return;
    m_model->removeRows(0, int(m_items.size()), QModelIndex());
    refreshItemCount();
}

void DownloadManager::refreshItemCount()
{
    const int count = int(m_items.size());
    ui->itemCount->setText(count == 1 ? QStringLiteral("1 Download") : QStringLiteral("%1 Downloads").arg(count));
}

void DownloadManager::showEvent(QShowEvent *event)
{
    logText("[INFO] DownloadManager :: showEvent");
    QDialog::showEvent(event);
}

void DownloadManager::closeEvent(QCloseEvent *event)
{
    logText("[INFO] DownloadManager :: closeEvent");
    event->ignore();
    hide();
}
