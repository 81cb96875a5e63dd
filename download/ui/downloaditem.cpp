#include "downloaditem.h"

#include "downloadmanager.h"
#include "enginewebdownload.h"
#include "logger.h"
#include "maskquery.h"
#include "recordingdownloads.h"
#include "ui_downloaditem.h"
#include "webdownloadsource.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStandardPaths>

#include <climits>
#include <cmath>

namespace {
const QString kHtmlAnswer = QStringLiteral("Rien n'a été enregistré : le serveur a répondu par une page web.");
const QString kNoFileName = QStringLiteral("Rien n'a été enregistré : aucun nom de fichier.");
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

void DownloadItem::init()
{
    logText("[INFO] DownloadItem :: Init");
    if (!m_reply)
        return;
    markStarted();
    m_sourceUrl = m_reply->url();
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadItem::downloadReadyRead);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadItem::error);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadItem::downloadProgress);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &DownloadItem::metaDataChanged);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadItem::finished);
    setInfo(QString());
    ui->progressBar->setValue(0);
    m_clock.start();
    if (m_reply->error() != QNetworkReply::NoError) {
        error(m_reply->error());
        finished();
    } else if (m_reply->isFinished()) {
        // Handed over after its end: what it holds is written now.
        downloadReadyRead();
        finished();
    }
    logText("[INFO] DownloadItem :: Init Done");
}

void DownloadItem::init_for_web()
{
    logText("[INFO] DownloadItem :: Init for web");
    if (!m_webRequest)
        return;
    markStarted();
    m_sourceUrl = QUrl(m_webRequest->url().toDisplayString());
    if (!m_targetPath.isEmpty() && !m_output.isOpen()) {
        logLine(QStringLiteral("[INFO] DownloadItem :: init_for_web :: output set filename ") + m_targetPath);
        m_output.setFileName(m_targetPath);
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
    if (!m_webRequest || m_reply)
        return;
    logText("[INFO] DownloadItem ::  start downloading item from web");
    m_webRequest->accept();
    init_for_web();
}

bool DownloadItem::isHtmlReply() const
{
    return m_reply && m_reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("html"));
}

void DownloadItem::downloadReadyRead()
{
    if (!m_reply)
        return;
    // An HTML answer (a login or error page) is never written to disk.
    if (isHtmlReply()) {
        if (ui->stopButton->isEnabled()) {
            setInfo(kHtmlAnswer);
            stop();
            setInfo(kHtmlAnswer);
        }
        return;
    }
    // Nor is the body of a failure answer: its error follows.
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
        return;
    if (!m_targetPath.isEmpty() && !m_output.isOpen()) {
        logLine(QStringLiteral("[INFO] DownloadItem :: download read :: m_output set filename ") + m_targetPath);
        m_output.setFileName(m_targetPath);
        ui->fileNameLabel->setText(QFileInfo(m_targetPath).fileName());
    }
    if (m_askFileName && m_output.fileName().isEmpty()) {
        // Nobody will name the file: stop rather than keep the body in memory.
        if (ui->stopButton->isEnabled()) {
            stop();
            setInfo(kNoFileName);
        }
        return;
    }
    if (!m_output.isOpen()) {
        logText("[INFO] DownloadItem :: download read :: m_output not open");
        // A target path given by the creator is kept.
        if (!m_askFileName && m_output.fileName().isEmpty())
            getFileName();
        logText("[INFO] DownloadItem :: download read :: m_output WILL open");
        if (!m_output.open(QIODevice::WriteOnly)) {
            logText("[INFO] DownloadItem :: download read :: m_output ERROR opening");
            setInfo(QStringLiteral("Error opening save file: %1").arg(m_output.errorString()));
            const QString text = infoText();
            ui->stopButton->click();
            setInfo(text);
            emit statusChanged();
            return;
        }
        emit statusChanged();
    }
    m_wroteNothing = false;
    const QByteArray bytes = m_reply->readAll();
    if (m_output.write(bytes) == -1) {
        const QString text = QStringLiteral("Error saving: %1").arg(m_output.errorString());
        setInfo(text);
        ui->stopButton->click();
        setInfo(text);
    } else if (!bytes.isEmpty()) {
        // The reply's own progress signal is throttled and may miss the
        // last bytes before a pause: the row counts what it wrote.
        bool known = false;
        const qint64 total = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        downloadProgress(m_output.size(), known ? total : -1);
    }
    emit statusChanged();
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
    m_output.setFileName(uniqueFileName(folder));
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
            text = sizeText(double(QFileInfo(m_output.fileName()).size()));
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
    if (!m_webRequest || m_reply)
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

void DownloadItem::metaDataChanged() {}

void DownloadItem::finished()
{
    // What arrived before the row listened is written too.
    if (m_reply && m_reply->bytesAvailable() > 0 && ui->stopButton->isEnabled())
        downloadReadyRead();
    ui->progressBar->hide();
    ui->stopButton->setEnabled(false);
    ui->stopButton->hide();
    QString failure;
    if (m_reply && !ui->tryAgainButton->isVisible() && m_reply->error() == QNetworkReply::NoError) {
        if (isHtmlReply()) {
            failure = kHtmlAnswer;
        } else if (m_total > 0 && m_received < m_total) {
            // A connection closed before the announced length can end without an error: the file is cut.
            failure = QStringLiteral("Network Error: connexion fermée après %1 octets sur %2")
                          .arg(m_received)
                          .arg(m_total);
        } else if (m_askFileName && m_output.fileName().isEmpty() && m_targetPath.isEmpty()) {
            failure = kNoFileName;
        } else if (m_wroteNothing && !m_output.isOpen()) {
            // An empty body still makes its (empty) file.
            if (!m_targetPath.isEmpty())
                m_output.setFileName(m_targetPath);
            else if (!m_askFileName && m_output.fileName().isEmpty())
                getFileName();
            if (!m_output.open(QIODevice::WriteOnly))
                failure = QStringLiteral("Error opening save file: %1").arg(m_output.errorString());
        }
    }
    m_output.close();
    markFinished();
    if (!failure.isEmpty())
        offerRetry();
    // A failed row keeps the text that says why.
    if (ui->tryAgainButton->isHidden())
        updateInfoLabel();
    if (!failure.isEmpty())
        setInfo(failure);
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
    // A reply that already failed ends by itself.
    if (m_reply && m_reply->isRunning() && m_reply->error() == QNetworkReply::NoError)
        m_reply->abort();
    else if (!m_reply && m_webRequest && m_webRequest->state() == WebDownloadSource::InProgress)
        m_webRequest->cancel();
}

void DownloadItem::error(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::OperationCanceledError)
        return;
    logText("[INFO] DownloadItem :: error");
    ui->tryAgainButton->setEnabled(true);
    ui->tryAgainButton->show();
    stop();
    setInfo(QStringLiteral("Network Error: %1").arg(m_reply ? m_reply->errorString() : QString()));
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
    QNetworkReply *reply = m_networkManager->get(QNetworkRequest(m_sourceUrl));
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    if (m_webRequest)
        m_webRequest->disconnect(this);
    m_output.close();
    if (!m_output.fileName().isEmpty() && m_output.exists())
        m_output.remove();
    m_reply = reply;
    m_received = 0;
    m_total = 0;
    m_wroteNothing = true;
    init();
    emit statusChanged();
}

void DownloadItem::open()
{
    const QString path = QFileInfo(m_output).absoluteFilePath();
    logLine(QStringLiteral("[INFO] DownloadItem :: open + ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DownloadItem::openRep()
{
    const QString path = QFileInfo(m_output).absoluteFilePath();
    logLine(QStringLiteral("[INFO] DownloadItem :: open + ") + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
