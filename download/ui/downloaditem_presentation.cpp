#include "downloaditem_presentation.h"

#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "pagetext.h"
#include "wzdownload_log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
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
    m_transfer = new FileTransfer(m_path, FileTransfer::Policy(), this);
    connect(m_transfer, &FileTransfer::opened, this, &DownloadItem_Presentation::opened);
    connect(m_transfer, &FileTransfer::progress, this, &DownloadItem_Presentation::downloadProgress);
    connect(m_transfer, &FileTransfer::ended, this, &DownloadItem_Presentation::ended);
    emit statusChanged();
}

DownloadItem_Presentation::DownloadItem_Presentation(QString fileName) : m_path(std::move(fileName))
{
    setupSingleRow();
    fileNameLabel->setText(m_path);
    m_finished = true;
    showDone();
    fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    fileNameLabel->setStyleSheet(QStringLiteral("color: white;"));
    downloadInfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    progressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
}

DownloadItem_Presentation::~DownloadItem_Presentation()
{
    // The transfer goes first: a running one leaves no temporary file.
    delete m_transfer;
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
    if (m_network)
        begin();
}

void DownloadItem_Presentation::begin()
{
    m_transfer->set_expected_sha256(m_hasRecord ? m_record.get_sha256() : m_expectedSha);
    m_transferred = true;
    m_transfer->start(m_network, QNetworkRequest(m_url));
    init();
}

void DownloadItem_Presentation::init()
{
    logText("[INFO] DownloadItem_Presentation::Init");
    if (!m_transfer || !m_transfer->running())
        return;
    m_stopped = false;
    setStarted();
    downloadInfoLabel->clear();
    progressBar->setValue(0);
    progressBar->setMaximum(0);
    progressBar->setMinimum(0);
    progressBar->setValue(0);
    m_bytesReceived = 0;
    m_actualSha.clear();
    m_elapsed.start();
    logText("[INFO] DownloadItem_Presentation::Init Done");
}

void DownloadItem_Presentation::opened()
{
    logLine(QStringLiteral("[INFO] DownloadItem_Presentation::m_output set filename ") + m_path);
    fileNameLabel->setText(QFileInfo(m_path).fileName());
    emit statusChanged();
    logText("DownloadItem_Presentation::m_output not open");
    logText("[INFO] DownloadItem_Presentation::m_output WILL open");
    emit statusChanged();
}

void DownloadItem_Presentation::fail(const QString &text)
{
    m_stopped = true;
    downloadInfoLabel->setVisible(true);
    downloadInfoLabel->setText(text);
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    stop();
}

void DownloadItem_Presentation::ended(const TransferOutcome &outcome)
{
    using K = TransferOutcome::Kind;
    m_outcome = outcome;
    switch (outcome.kind) {
    case K::PageAnswer:
        // A page in place of the file: the row says what the answer was, the
        // log keeps the page's own text.
        logLine(QStringLiteral("[INFO] DownloadItem_Presentation :: page answer :: ") + PageText::for_log(outcome.page));
        fail(outcome.text());
        finished();
        emit statusChanged();
        return;
    case K::CodeAnswer:
        logLine(QStringLiteral("[INFO] DownloadItem_Presentation :: WZRETURN_CODE + ") + PageText::for_log(outcome.cause));
        fail(outcome.text());
        finished();
        emit statusChanged();
        return;
    case K::NetworkError:
        logText("[ERROR] DownloadItem_Presentation::error");
        fail(outcome.text());
        finished();
        return;
    case K::OpenFailed:
        logLine(QStringLiteral("[INFO] DownloadItem_Presentation::m_output set filename ") + m_path);
        logText("DownloadItem_Presentation::m_output not open");
        logText("[INFO] DownloadItem_Presentation::m_output WILL open");
        logText("[ERROR] DownloadItem_Presentation::m_output ERROR opening");
        downloadInfoLabel->setText(outcome.text());
        stopButton->click();
        finished();
        emit statusChanged();
        return;
    case K::WriteFailed:
        downloadInfoLabel->setText(outcome.text());
        stopButton->click();
        finished();
        return;
    default:
        finished();
        return;
    }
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
    if (m_transfer)
        m_transfer->stop();
}

void DownloadItem_Presentation::finished()
{
    using K = TransferOutcome::Kind;
    progressBar->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    const K kind = m_outcome.kind;
    if (!m_stopped && kind == K::ErrorStatus) {
        // An error page that announced no html: never the file.
        fail(m_outcome.text());
        emit statusChanged();
        setFinished();
        emit statusChanged();
        return;
    }
    if (!m_stopped && (kind == K::Empty || kind == K::Incomplete || kind == K::RenameFailed || kind == K::DigestMismatch)) {
        if (kind == K::Empty)
            logLine(QStringLiteral("[ERROR] DownloadItem_Presentation::finished :: réponse vide, aucun fichier :: ")
                    + m_path);
        else if (kind == K::Incomplete)
            logLine(QStringLiteral("[ERROR] DownloadItem_Presentation::finished :: fichier incomplet :: ") + m_path);
        else if (kind == K::RenameFailed)
            logLine(QStringLiteral("[ERROR] DownloadItem_Presentation::finished :: rename failed :: ") + m_path);
        else
            logLine(QStringLiteral("[ERROR] DownloadItem_Presentation :: sha different de celui annonce :: ") + m_path
                    + QStringLiteral(" (annonce ") + m_outcome.expected + QStringLiteral(", disque ")
                    + m_outcome.sha256 + QStringLiteral(")"));
        // A file that failed its check never stays under its name.
        if (kind == K::RenameFailed || kind == K::DigestMismatch)
            QFile::remove(m_path);
        downloadInfoLabel->setText(m_outcome.text());
        tryAgainButton->setEnabled(true);
        tryAgainButton->setVisible(true);
        m_stopped = true;
        setFinished();
        WZDownload_log::set_video_downloading(m_path, false);
        emit statusChanged();
        return;
    }
    if (kind == K::Complete)
        m_actualSha = m_outcome.sha256;
    if (m_stopped)
        QFile::remove(m_path); // a failed file never stays under its name
    openButton->setEnabled(true);
    openButton->setVisible(true);
    openRepButton->setEnabled(true);
    openRepButton->setVisible(true);
    setFinished();
    recordFileHash();
    WZDownload_log::set_video_downloading(m_path, false);
    if (m_transferred) {
        m_transferred = false;
        if (kind == K::Complete && !m_stopped)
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
    if (!m_network || !m_transfer)
        return;
    if (m_url.isEmpty())
        m_url = QUrl(m_urlText, QUrl::TolerantMode);
    begin();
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
