#include "downloaditem.h"

#include "downloadmanager.h"
#include "enginewebdownload.h"
#include "filetransfer.h"
#include "logger.h"
#include "maskquery.h"
#include "recordingdownloads.h"
#include "ui_downloaditem.h"
#include "webdownloadsource.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>

#include <climits>
#include <cmath>

namespace {
const QString kHtmlAnswer = QStringLiteral("Rien n'a été enregistré : le serveur a répondu par une page web.");
const QString kNoFileName = QStringLiteral("Rien n'a été enregistré : aucun nom de fichier.");

// The file is written under its own name; a page is never written, any other
// answer is the file's data, an empty body is an empty file.
FileTransfer::Policy tab_policy()
{
    FileTransfer::Policy policy;
    policy.refuse_answers = false;
    policy.refuse_empty = false;
    policy.refuse_pages = true;
    policy.in_place = true;
    return policy;
}
}

DownloadItem::DownloadItem(QNetworkReply *reply, bool requestFileName, QWidget *parent, QString targetPath)
    : QWidget(parent), m_reply(reply), m_askFileName(requestFileName), m_targetPath(std::move(targetPath))
{
    setUp();
    init();
    emit statusChanged();
}

DownloadItem::DownloadItem(QWebEngineDownloadRequest *download, bool requestFileName, QWidget *parent,
                           QString targetPath)
    : DownloadItem(download ? new EngineWebDownload(download) : static_cast<WebDownloadSource *>(nullptr),
                   requestFileName, parent, std::move(targetPath))
{
    if (m_webRequest)
        m_webRequest->setParent(this);
}

DownloadItem::DownloadItem(WebDownloadSource *download, bool requestFileName, QWidget *parent, QString targetPath)
    : QWidget(parent), m_webRequest(download), m_askFileName(requestFileName), m_targetPath(std::move(targetPath))
{
    setUp();
    emit statusChanged();
}

DownloadItem::~DownloadItem()
{
    delete ui;
}

void DownloadItem::setUp()
{
    ui = new Ui_DownloadItem;
    ui->setupUi(this);
    ui->downloadInfoLabel->setTextFormat(Qt::PlainText);
    ui->fileNameLabel->setTextFormat(Qt::PlainText);
    ui->progressBar->setMaximum(0);
    ui->tryAgainButton->hide();
    ui->stopButton->hide();
    connect(ui->stopButton, &QPushButton::clicked, this, &DownloadItem::stop);
    connect(ui->openButton, &QPushButton::clicked, this, &DownloadItem::open);
    connect(ui->openRepButton, &QPushButton::clicked, this, &DownloadItem::openRep);
    connect(ui->tryAgainButton, &QPushButton::clicked, this, &DownloadItem::tryAgain);
    m_finished = false;
    m_started = false;
    m_received = 0;
    ui->fileNameLabel->setText(m_targetPath);
}

void DownloadItem::markStarted()
{
    m_started = true;
    m_finished = false;
    // A running transfer can be stopped.
    if (ui->stopButton->isEnabled())
        ui->stopButton->show();
}

void DownloadItem::markFinished()
{
    m_finished = true;
    m_started = false;
}

void DownloadItem::offerRetry()
{
    ui->stopButton->setEnabled(false);
    ui->stopButton->hide();
    ui->tryAgainButton->setEnabled(true);
    ui->tryAgainButton->show();
}

void DownloadItem::setInfo(const QString &text)
{
    ui->downloadInfoLabel->setText(text);
}

bool DownloadItem::succeeded() const
{
    return m_finished && ui->tryAgainButton->isHidden();
}

bool DownloadItem::canStop() const
{
    return ui->stopButton->isEnabled();
}

bool DownloadItem::canRetry() const
{
    return ui->tryAgainButton->isEnabled();
}

QString DownloadItem::infoText() const
{
    return ui->downloadInfoLabel->text();
}

QString DownloadItem::progressText() const
{
    return ui->progressBar->text();
}

void DownloadItem::prepare()
{
    markStarted();
    setInfo(QString());
    ui->progressBar->setValue(0);
    m_received = 0;
    m_total = 0;
    m_failure.clear();
    m_clock.start();
}

FileTransfer *DownloadItem::transfer()
{
    if (m_transfer)
        return m_transfer;
    if (m_outputPath.isEmpty())
        m_outputPath = m_targetPath;
    m_transfer = new FileTransfer(m_outputPath, tab_policy(), this);
    // A row that names its own file does so when the first bytes come.
    if (m_outputPath.isEmpty() && !m_askFileName)
        m_transfer->set_namer([this] {
            getFileName();
            return m_outputPath;
        });
    connect(m_transfer, &FileTransfer::opened, this, &DownloadItem::opened);
    connect(m_transfer, &FileTransfer::written, this, &DownloadItem::wrote);
    connect(m_transfer, &FileTransfer::ended, this, &DownloadItem::ended);
    return m_transfer;
}

void DownloadItem::init()
{
    logText("[INFO] DownloadItem :: Init");
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_sourceUrl = reply->url();
    prepare();
    transfer()->adopt(reply);
    logText("[INFO] DownloadItem :: Init Done");
}

void DownloadItem::init_for_web()
{
    logText("[INFO] DownloadItem :: Init for web");
    if (!m_webRequest)
        return;
    markStarted();
    m_sourceUrl = QUrl(m_webRequest->url().toDisplayString());
    if (!m_targetPath.isEmpty() && !m_transfer) {
        logLine(QStringLiteral("[INFO] DownloadItem :: init_for_web :: output set filename ") + m_targetPath);
        m_outputPath = m_targetPath;
        ui->fileNameLabel->setText(QFileInfo(m_targetPath).fileName());
    }
    connect(m_webRequest, &WebDownloadSource::totalBytesChanged, this, &DownloadItem::update_web_widget);
    connect(m_webRequest, &WebDownloadSource::receivedBytesChanged, this, &DownloadItem::update_web_widget);
    connect(m_webRequest, &WebDownloadSource::stateChanged, this, &DownloadItem::update_web_widget);
    setInfo(QString());
    ui->progressBar->setValue(0);
    m_clock.start();
    logText("[INFO] DownloadItem :: Init Done");
}

void DownloadItem::start_downloading_item()
{
    logText("[INFO] DownloadItem :: start_downloading_item");
    if (!m_webRequest || m_transfer)
        return;
    logText("[INFO] DownloadItem ::  start downloading item from web");
    m_webRequest->accept();
    init_for_web();
}

void DownloadItem::opening()
{
    if (!m_targetPath.isEmpty()) {
        logLine(QStringLiteral("[INFO] DownloadItem :: download read :: m_output set filename ") + m_targetPath);
        ui->fileNameLabel->setText(QFileInfo(m_targetPath).fileName());
    }
    logText("[INFO] DownloadItem :: download read :: m_output not open");
    logText("[INFO] DownloadItem :: download read :: m_output WILL open");
}

void DownloadItem::opened()
{
    opening();
    emit statusChanged();
}

void DownloadItem::wrote(qint64 bytes, qint64 announced)
{
    downloadProgress(bytes, announced);
    emit statusChanged();
}

void DownloadItem::ended(const TransferOutcome &outcome)
{
    using K = TransferOutcome::Kind;
    switch (outcome.kind) {
    case K::Complete:
    case K::Stopped:
        break;
    case K::NetworkError:
        logText("[INFO] DownloadItem :: error");
        m_failure = QStringLiteral("Network Error: %1").arg(outcome.cause);
        break;
    case K::PageAnswer:
        m_failure = kHtmlAnswer;
        break;
    case K::Unnamed:
        m_failure = kNoFileName;
        break;
    case K::OpenFailed:
        opening();
        logText("[INFO] DownloadItem :: download read :: m_output ERROR opening");
        m_failure = QStringLiteral("Error opening save file: %1").arg(outcome.cause);
        break;
    case K::WriteFailed:
        m_failure = QStringLiteral("Error saving: %1").arg(outcome.cause);
        break;
    case K::Incomplete:
        // A connection closed before the announced length can end without an error: the file is cut.
        m_failure = QStringLiteral("Network Error: connexion fermée après %1 octets sur %2")
                        .arg(outcome.bytes)
                        .arg(m_total);
        break;
    default:
        m_failure = outcome.text();
        break;
    }
    finished();
}

void DownloadItem::getFileName()
{
    logText("[INFO] DownloadItem :: getFileName");
    QSettings settings;
    settings.beginGroup(QStringLiteral("downloadmanager"));
    QString folder = settings
                         .value(QStringLiteral("downloadDirectory"),
                                QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                         .toString();
    settings.endGroup();
    if (!folder.isEmpty())
        folder += QLatin1Char('/');
    m_outputPath = uniqueFileName(folder);
}

QString DownloadItem::uniqueFileName(const QString &folder) const
{
    const QFileInfo info(m_sourceUrl.path(QUrl::FullyDecoded));
    QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    if (base.isEmpty())
        base = QStringLiteral("unnamed_download");
    QString name = folder + base + QLatin1Char('.') + suffix;
    for (int n = 1; QFile::exists(name); ++n)
        name = folder + base + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + suffix;
    return name;
}

void DownloadItem::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    m_received = bytesReceived;
    if (bytesTotal == -1) {
        ui->progressBar->setValue(0);
        ui->progressBar->setMaximum(0);
    } else {
        // The bar counts in KiB past what an int holds.
        // The maximum first: a value above the old maximum would be dropped.
        const bool large = bytesTotal > INT_MAX;
        ui->progressBar->setMaximum(int(large ? bytesTotal / 1024 : bytesTotal));
        ui->progressBar->setValue(int(large ? bytesReceived / 1024 : bytesReceived));
    }
    m_total = bytesTotal < 0 ? 0 : bytesTotal;
    // A failed row keeps the text that says why.
    if (ui->tryAgainButton->isHidden())
        updateInfoLabel();
}

void DownloadItem::updateInfoLabel()
{
    const qint64 total = m_total;
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    const double speed = elapsed > 0 ? double(m_received) * 1000.0 / double(elapsed) : 0.0;
    double remaining = speed > 0 ? double(total - m_received) / speed : 0.0;
    QString unit = QStringLiteral("seconds");
    if (remaining > 60) {
        remaining /= 60;
        unit = QStringLiteral("minutes");
    }
    remaining = std::floor(remaining);
    if (remaining <= 0)
        remaining = 1;

    QString text;
    if (succeeded()) {
        if (total == m_received)
            text = sizeText(double(QFileInfo(m_outputPath).size()));
        else
            text = QStringLiteral("%1 of %2 - Stopped").arg(sizeText(double(m_received)), sizeText(double(total)));
    } else {
        const QString remainingText =
            total == 0 ? QString() : QStringLiteral("- %4 %5 remaining").arg(QString::number(remaining), unit);
        text = QStringLiteral("%1 of %2 (%3/sec) %4")
                   .arg(sizeText(double(m_received)), total == 0 ? QStringLiteral("?") : sizeText(double(total)),
                        sizeText(std::floor(speed)), remainingText);
    }
    setInfo(text);
}

QString DownloadItem::sizeText(double bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(QString::number(qint64(bytes)), QStringLiteral("bytes"));
    if (bytes < 1048576)
        return QStringLiteral("%1 %2").arg(QString::number(qint64(bytes) / 1024), QStringLiteral("kB"));
    return QStringLiteral("%1 %2").arg(QString::number(qint64(bytes) / 1048576), QStringLiteral("MB"));
}

QString DownloadItem::webSizeText(double bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%L1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%L1 KiB").arg(bytes / 1024, 0, 'f', 2);
    if (bytes < 1073741824)
        return QStringLiteral("%L1 MiB").arg(bytes / 1048576, 0, 'f', 2);
    return QStringLiteral("%L1 GiB").arg(bytes / 1073741824, 0, 'f', 2);
}

void DownloadItem::update_web_widget()
{
    if (!m_webRequest || m_transfer)
        return;
    const double total = double(m_webRequest->totalBytes());
    const double received = double(m_webRequest->receivedBytes());
    const qint64 elapsed = m_clock.isValid() ? m_clock.elapsed() : 0;
    const double speed = elapsed > 0 ? received / double(elapsed) * 1000.0 : 0.0;
    QProgressBar *bar = ui->progressBar;
    switch (m_webRequest->state()) {
    case WebDownloadSource::InProgress:
        logLine(QStringLiteral("[INFO] DownloadItem :: update_web_widget :: DownloadInProgress ")
                + QString::number(total, 'g', 6));
        bar->setMaximum(100);
        if (total >= 0) {
            bar->setValue(total > 0 ? int(std::lround(received * 100.0 / total)) : 0);
            bar->setFormat(QStringLiteral("%p% - %1 of %2 downloaded - %3/s")
                               .arg(webSizeText(received), webSizeText(total), webSizeText(speed)));
        } else {
            bar->setValue(0);
            bar->setFormat(QStringLiteral("unknown size - %1 downloaded - %2/s")
                               .arg(webSizeText(received), webSizeText(speed)));
        }
        bar->setEnabled(true);
        break;
    case WebDownloadSource::Completed:
        bar->setMaximum(100);
        bar->setValue(100);
        bar->setEnabled(false);
        bar->setFormat(QStringLiteral("completed - %1 downloaded - %2/s").arg(webSizeText(received), webSizeText(speed)));
        logText("[INFO] DownloadItem :: update_web_widget :: DownloadCompleted");
        finished();
        return;
    case WebDownloadSource::Cancelled:
    case WebDownloadSource::Interrupted: {
        const bool cancelled = m_webRequest->state() == WebDownloadSource::Cancelled;
        bar->setMaximum(100);
        bar->setValue(0);
        bar->setEnabled(false);
        if (cancelled) {
            bar->setFormat(QStringLiteral("cancelled - %1 downloaded - %2/s").arg(webSizeText(received), webSizeText(speed)));
            logText("[INFO] DownloadItem :: update_web_widget :: DownloadCancelled");
        } else {
            bar->setFormat(QStringLiteral("interrupted: %1").arg(m_webRequest->interruptReasonString()));
            logText("[INFO] DownloadItem :: update_web_widget :: DownloadInterrupted");
        }
        // The transfer is over: the row no longer runs and offers a retry.
        if (!m_finished) {
            markFinished();
            offerRetry();
            emit statusChanged();
        }
        return;
    }
    case WebDownloadSource::Requested:
        return;
    }
}

void DownloadItem::finished()
{
    ui->progressBar->hide();
    ui->stopButton->setEnabled(false);
    ui->stopButton->hide();
    markFinished();
    if (!m_failure.isEmpty())
        offerRetry();
    // A failed row keeps the text that says why.
    if (ui->tryAgainButton->isHidden())
        updateInfoLabel();
    if (!m_failure.isEmpty())
        setInfo(m_failure);
    emit statusChanged();
}

void DownloadItem::stop()
{
    logText("[INFO] DownloadItem :: stop");
    setUpdatesEnabled(false);
    ui->stopButton->setEnabled(false);
    ui->stopButton->hide();
    ui->tryAgainButton->setEnabled(true);
    ui->tryAgainButton->show();
    setUpdatesEnabled(true);
    if (m_transfer)
        m_transfer->stop();
    else if (m_webRequest && m_webRequest->state() == WebDownloadSource::InProgress)
        m_webRequest->cancel();
}

void DownloadItem::tryAgain()
{
    logLine(QStringLiteral("[INFO] DownloadItem :: tryAgain + ") + maskQuery(m_sourceUrl.toString()));
    if (!ui->tryAgainButton->isEnabled())
        return;
    ui->tryAgainButton->setEnabled(false);
    ui->tryAgainButton->hide();
    ui->stopButton->setEnabled(true);
    ui->stopButton->show();
    ui->progressBar->show();
    if (!m_networkManager)
        m_networkManager = RecordingDownloads::create_network(this);
    if (m_webRequest)
        m_webRequest->disconnect(this);
    logText("[INFO] DownloadItem :: Init");
    prepare();
    // What the transfer before left on disk goes first.
    transfer()->start(m_networkManager, QNetworkRequest(m_sourceUrl));
    logText("[INFO] DownloadItem :: Init Done");
    emit statusChanged();
}

void DownloadItem::open()
{
    const QString path = QFileInfo(m_outputPath).absoluteFilePath();
    logLine(QStringLiteral("[INFO] DownloadItem :: open + ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DownloadItem::openRep()
{
    const QString path = QFileInfo(m_outputPath).absoluteFilePath();
    logLine(QStringLiteral("[INFO] DownloadItem :: open + ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
