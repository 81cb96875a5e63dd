#include "downloaditem_presentation.h"

#include "downloadheaders.h"
#include "downloaditemreply.h"
#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "pagetext.h"
#include "sha256digest.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStyle>

namespace {
const char *const kBarStyle =
    "QProgressBar {    border: 1px solid grey; border-radius: 5px; text-align: center;color:white; font: 14px;"
    "background-color: rgba(255,255,255,0.2);padding-top:3px;padding-bottom:3px;}";

QString tr_row(const char *text)
{
    return QCoreApplication::translate("DownloadItem_Presentation", text);
}

qint64 size_kib_bytes(const QString &sizeText)
{
    bool ok = false;
    const int kib = sizeText.toInt(&ok);
    return ok ? qint64(kib) * 1024 : 0;
}
}

DownloadItem_Presentation::DownloadItem_Presentation(QNetworkAccessManager *network, QString url, bool requestFileName,
                                                     QObject *owner, QString filepath, QString file_size)
    : m_network(network), m_urlText(std::move(url)), m_path(std::move(filepath)), m_sizeText(std::move(file_size))
{
    Q_UNUSED(requestFileName);
    Q_UNUSED(owner);
    setupSingleRow();
    fileNameLabel->setText(m_path);
    emit statusChanged();
}

DownloadItem_Presentation::DownloadItem_Presentation(QString fileName) : m_path(std::move(fileName))
{
    setupSingleRow();
    fileNameLabel->setText(m_path);
    m_finished = true;
    m_output.setFileName(m_path);
    showDone();
    fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    fileNameLabel->setStyleSheet(QStringLiteral("color: white;"));
    downloadInfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    progressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
}

DownloadItem_Presentation::~DownloadItem_Presentation()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_output.isOpen()) {
        m_output.close();
        m_output.remove();
    }
}

void DownloadItem_Presentation::setupSingleRow()
{
    setupRow();
    connect(stopButton, &QPushButton::clicked, this, &DownloadItem_Presentation::stop);
}

void DownloadItem_Presentation::set_file_record(const DownloadFileRecord &record)
{
    m_record = record;
    m_hasRecord = true;
}

void DownloadItem_Presentation::start_downloading_item()
{
    logLine(QStringLiteral("[INFO] DownloadItem_Presentation :: start downloading item :: from url :: ")
            + maskQuery(m_urlText));
    setStarted();
    showRunning();
    m_url = QUrl(m_urlText, QUrl::TolerantMode);
    if (m_network) {
        m_reply = m_network->get(QNetworkRequest(m_url));
        init();
    }
}

void DownloadItem_Presentation::init()
{
    logText("[INFO] DownloadItem_Presentation::Init");
    if (!m_reply)
        return;
    m_stopped = false;
    setStarted();
    m_url = m_reply->url();
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadItem_Presentation::downloadReadyRead);
    connect(m_reply, &QNetworkReply::errorOccurred, this,
            qOverload<QNetworkReply::NetworkError>(&DownloadItem_Presentation::error));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadItem_Presentation::downloadProgress);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &DownloadItem_Presentation::metaDataChanged);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadItem_Presentation::finished);
    downloadInfoLabel->clear();
    progressBar->setValue(0);
    progressBar->setMaximum(0);
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    m_bytesReceived = 0;
    m_actualSha.clear();
    m_elapsed.start();
    if (m_reply->error() != QNetworkReply::NoError) {
        error(m_reply->error());
        finished();
    }
    logText("[INFO] DownloadItem_Presentation::Init Done");
}

void DownloadItem_Presentation::fail(const QString &text)
{
    // Set before the abort, whose end runs at once and ends the row.
    m_stopped = true;
    downloadInfoLabel->setVisible(true);
    downloadInfoLabel->setText(tr_row("Erreur de téléchargement - %1").arg(text));
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    stop();
    emit statusChanged();
}

void DownloadItem_Presentation::downloadReadyRead()
{
    if (!m_reply)
        return;
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
    switch (DownloadItemReply::kind(type)) {
    case DownloadItemReply::Kind::Page: {
        // A page in place of the file: the row says what the answer was, the
        // log keeps the page's own text.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        logLine(QStringLiteral("[INFO] DownloadItem_Presentation :: page answer :: ")
                + PageText::for_log(DownloadItemReply::page_text(m_reply->readAll())));
        fail(DownloadHeaders::summary_of(status, type));
        return;
    }
    case DownloadItemReply::Kind::Code: {
        const QString code = DownloadItemReply::return_code(m_reply->readAll());
        logLine(QStringLiteral("[INFO] DownloadItem_Presentation :: WZRETURN_CODE + ") + PageText::for_log(code));
        fail(code);
        return;
    }
    case DownloadItemReply::Kind::Data:
        break;
    }
    if (m_path.isEmpty())
        return;
    if (!m_output.isOpen()) {
        // Written under a temporary name: a stop or a crash never leaves a
        // partial file under the real one.
        logLine(QStringLiteral("[INFO] DownloadItem_Presentation::m_output set filename ") + m_path);
        m_output.setFileName(part_path());
        fileNameLabel->setText(QFileInfo(m_path).fileName());
        emit statusChanged();
        logText("DownloadItem_Presentation::m_output not open");
        logText("[INFO] DownloadItem_Presentation::m_output WILL open");
        if (!m_output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            logText("[ERROR] DownloadItem_Presentation::m_output ERROR opening");
            downloadInfoLabel->setText(tr_row("Erreur à l'ouverture du fichier : %1").arg(m_output.errorString()));
            stopButton->click();
            emit statusChanged();
            return;
        }
        emit statusChanged();
    }
    if (m_output.write(m_reply->readAll()) == -1) {
        downloadInfoLabel->setText(tr_row("Erreur à l'enregistrement : %1").arg(m_output.errorString()));
        stopButton->click();
    }
}

void DownloadItem_Presentation::error(QNetworkReply::NetworkError code)
{
    if (code == QNetworkReply::OperationCanceledError)
        return;
    logText("[ERROR] DownloadItem_Presentation::error");
    downloadInfoLabel->setText(
        tr_row("Erreur réseau : %1").arg(m_reply ? m_reply->errorString() : QStringLiteral("<reply invalide>")));
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    m_stopped = true;
    stop();
}

void DownloadItem_Presentation::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // The report of the chunk that ended the row must not hide its text.
    if (m_stopped || isFinished())
        return;
    m_bytesReceived = bytesReceived;
    if (bytesTotal == -1) {
        progressBar->setValue(0);
        progressBar->setMaximum(0);
    } else {
        const qint64 maximum = m_sizeText.isEmpty() ? bytesTotal : size_kib_bytes(m_sizeText);
        // The bar holds ints: large files are shown in KiB.
        const int shift = maximum > INT_MAX ? 10 : 0;
        progressBar->setMaximum(int(qMin<qint64>(maximum >> shift, INT_MAX)));
        progressBar->setValue(int(qMin<qint64>(bytesReceived >> shift, progressBar->maximum())));
    }
    updateInfoLabel();
}

void DownloadItem_Presentation::updateInfoLabel()
{
    const qint64 maximum = m_sizeText.isEmpty() ? qint64(progressBar->maximum()) : size_kib_bytes(m_sizeText);
    const qint64 e = m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
    double speed = 0;
    double remaining = 1;
    QString unit = tr_row("secondes");
    if (e >= 1) {
        speed = double(m_bytesReceived) * 1000.0 / double(e);
        if (speed > 0) {
            remaining = double(maximum - m_bytesReceived) / speed;
            if (remaining > 60) {
                remaining /= 60;
                unit = tr_row("minutes");
            }
            remaining = std::floor(remaining);
            if (remaining == 0)
                remaining = 1;
        }
    }
    if (isSucceeded()) {
        if (maximum == m_bytesReceived)
            downloadInfoLabel->setText(sizeText(QFileInfo(m_path).size()));
        else
            downloadInfoLabel->setText(
                tr_row("%1 sur %2 - Arrêté").arg(sizeText(m_bytesReceived), sizeText(maximum)));
        return;
    }
    QString tail;
    if (maximum != 0 && speed > 0)
        tail = tr_row("- %4 %5 restantes").arg(QString::number(remaining, 'g', QLocale::FloatingPointShortest), unit);
    downloadInfoLabel->setText(tr_row("%1 sur %2 (%3/s) %4")
                                   .arg(sizeText(m_bytesReceived), maximum == 0 ? QStringLiteral("?") : sizeText(maximum),
                                        sizeText(qint64(speed)), tail));
}

void DownloadItem_Presentation::stop()
{
    logText("[INFO] DownloadItem_Presentation::stop");
    setUpdatesEnabled(false);
    showStopped();
    tryAgainButton->setEnabled(true);
    tryAgainButton->show();
    setUpdatesEnabled(true);
    if (m_reply)
        m_reply->abort();
}

// Renames the complete file to its real name and hashes it once.
bool DownloadItem_Presentation::complete_file()
{
    QFile::remove(m_path);
    if (!QFile::rename(part_path(), m_path)) {
        logLine(QStringLiteral("[ERROR] DownloadItem_Presentation::finished :: rename failed :: ") + m_path);
        return false;
    }
    m_actualSha = QString::fromLatin1(Sha256Digest::of_file(m_path));
    const QString expected = m_hasRecord ? m_record.get_sha256() : m_expectedSha;
    const QString announced = expected.simplified().remove(QLatin1Char(' ')).toLower();
    if (!announced.isEmpty() && announced != m_actualSha) {
        logLine(QStringLiteral("[ERROR] DownloadItem_Presentation :: sha different de celui annonce :: ") + m_path
                + QStringLiteral(" (annonce ") + announced + QStringLiteral(", disque ") + m_actualSha
                + QStringLiteral(")"));
        QFile::remove(m_path);
        return false;
    }
    return true;
}

void DownloadItem_Presentation::finished()
{
    progressBar->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    const bool wasOpen = m_output.isOpen();
    m_output.close();
    const bool replyOk = m_reply && m_reply->error() == QNetworkReply::NoError;
    const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    if (!m_stopped && replyOk && status >= 400) {
        // An error page that announced no html: never the file.
        m_output.remove();
        fail(tr_row("HTTP %1").arg(status));
        setFinished();
        emit statusChanged();
        return;
    }
    if (!m_stopped && replyOk && !m_path.isEmpty() && !QFileInfo(m_path).isDir()) {
        if (!wasOpen || m_output.size() == 0) {
            logLine(QStringLiteral("[ERROR] DownloadItem_Presentation::finished :: réponse vide, aucun fichier :: ")
                    + m_path);
            m_output.remove();
            downloadInfoLabel->setText(tr_row("Erreur de téléchargement - %1").arg(tr_row("Fichier vide")));
            tryAgainButton->setEnabled(true);
            tryAgainButton->setVisible(true);
            m_stopped = true;
            setFinished();
            WZDownload_log::set_video_downloading(m_path, false);
            emit statusChanged();
            return;
        }
        if (!complete_file()) {
            downloadInfoLabel->setText(tr_row("Erreur de téléchargement - %1").arg(tr_row("Empreinte différente")));
            tryAgainButton->setEnabled(true);
            tryAgainButton->setVisible(true);
            m_stopped = true;
            setFinished();
            WZDownload_log::set_video_downloading(m_path, false);
            emit statusChanged();
            return;
        }
    } else if (wasOpen || QFile::exists(part_path())) {
        // Stopped or failed: the partial file goes.
        QFile::remove(part_path());
    }
    if (m_stopped)
        QFile::remove(m_path); // a failed file never stays under its name
    openButton->setEnabled(true);
    openButton->setVisible(true);
    openRepButton->setEnabled(true);
    openRepButton->setVisible(true);
    setFinished();
    recordFileHash();
    WZDownload_log::set_video_downloading(m_path, false);
    if (m_reply) {
        m_reply->deleteLater();
        m_reply->disconnect(this);
        m_reply = nullptr;
        if (replyOk && !m_stopped)
            updateInfoLabel();
    }
    // The text may hold the server's answer.
    logLine(QStringLiteral("[INFO] DownloadItem_Presentation::finished :: downloadInfoLabel :: ")
            + PageText::for_log(downloadInfoLabel->text()));
    emit statusChanged();
}

void DownloadItem_Presentation::recordFileHash()
{
    if (m_stopped || !m_hasRecord || m_record.get_date().isEmpty() || m_actualSha.isEmpty())
        return;
    DownloadFileRecord record = m_record;
    record.set_sha256(m_actualSha);
    if (!JSONparser().log_file_hash(record))
        logLine(QStringLiteral("[ERROR] DownloadItem_Presentation :: echec du journal d empreinte :: ")
                + record.get_register_path());
}

void DownloadItem_Presentation::tryAgain()
{
    logLine(QStringLiteral("[INFO] DownloadItem_Presentation::tryAgain + ") + maskQuery(m_url.toString()));
    if (!tryAgainButton->isEnabled())
        return;
    tryAgainButton->setEnabled(false);
    tryAgainButton->hide();
    showRunning();
    if (!m_network)
        return;
    if (m_url.isEmpty())
        m_url = QUrl(m_urlText, QUrl::TolerantMode);
    QNetworkReply *reply = m_network->get(QNetworkRequest(m_url));
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
    }
    m_output.close();
    QFile::remove(part_path());
    m_reply = reply;
    init();
    emit statusChanged();
}

void DownloadItem_Presentation::open()
{
    const QString path = QFileInfo(m_path).absoluteFilePath();
    logLine(QStringLiteral("[INFO] DownloadItem_Presentation::open + ") + path);
    const QUrl url = QUrl::fromLocalFile(path);
    open_on_desktop(url);
}

void DownloadItem_Presentation::openRep()
{
    const QString path = QFileInfo(m_path).absoluteFilePath();
    logLine(QStringLiteral("[INFO] DownloadItem_Presentation::open + ") + path);
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    open_on_desktop(url);
}
