#include "downloadencodeitem_presentation.h"

#include "export_error.h"
#include "exportoutcome.h"
#include "logger.h"
#include "wzdownload_encode_data.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStyle>

namespace {
QDateTime read_time(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

QString tr_encode(const char *text)
{
    return QCoreApplication::translate("DownloadEncodeItem_Presentation", text);
}

const char *const kBarStyle =
    "QProgressBar {    border: 1px solid grey; border-radius: 5px; text-align: center;color:white; font: 14px;"
    "background-color: rgba(255,255,255,0.2);padding-top:3px;padding-bottom:3px;}";
}

DownloadEncodeItem_Presentation::DownloadEncodeItem_Presentation(QObject *parent, QString file_name)
    : m_fileName(std::move(file_name))
{
    Q_UNUSED(parent);
    logText("[INFO] Download Encode Item Presentation :: construct");
    setupRow();
    connect(stopButton, &QPushButton::clicked, this, &DownloadEncodeItem_Presentation::stop_button);
    fileNameLabel->setText(m_fileName);
    progressBar->hide();
    stopButton->setEnabled(false);
    stopButton->hide();
    openButton->setEnabled(true);
    openButton->setVisible(true);
    openRepButton->setEnabled(true);
    openRepButton->setVisible(true);
    fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    fileNameLabel->setStyleSheet(QStringLiteral("color: white;"));
    downloadInfoLabel->setStyleSheet(QStringLiteral("color: white;"));
    progressBar->setStyleSheet(QString::fromLatin1(kBarStyle));
}

DownloadEncodeItem_Presentation::~DownloadEncodeItem_Presentation()
{
    // The thread object joins its thread when it goes.
    delete m_thread.data();
}

void DownloadEncodeItem_Presentation::set_download_encode(WZDownload_encode_data *thread)
{
    m_thread = thread;
    m_connected = false;
}

WZDownload_encode_data *DownloadEncodeItem_Presentation::take_download_encode()
{
    WZDownload_encode_data *thread = m_thread;
    if (thread) {
        thread->disconnect(this);
        disconnect(this, nullptr, thread, nullptr);
    }
    m_thread = nullptr;
    m_connected = false;
    return thread;
}

void DownloadEncodeItem_Presentation::set_stopped(bool stopped)
{
    m_stopped = stopped;
    openButton->setEnabled(false);
    openButton->hide();
    openRepButton->setEnabled(false);
    openRepButton->hide();
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
}

void DownloadEncodeItem_Presentation::reset_state()
{
    m_finished = false;
    m_started = false;
    m_stopped = false;
}

QString DownloadEncodeItem_Presentation::information() const
{
    return downloadInfoLabel->text();
}

void DownloadEncodeItem_Presentation::init()
{
    logText("[INFO] Download Encode Item Presentation :: init");
}

void DownloadEncodeItem_Presentation::setFinished()
{
    logText("[INFO] Download Encode Item Presentation :: setFinished");
    m_stopped = false;
    Presentation_Interface::setFinished();
}

void DownloadEncodeItem_Presentation::setStarted()
{
    logText("[INFO] Download Encode Item Presentation :: setStarted");
    Presentation_Interface::setStarted();
}

void DownloadEncodeItem_Presentation::start_downloading_item()
{
    logText("[INFO] Download Encode Item Presentation :: start_downloading_item");
    if (m_connected && m_thread && m_thread->isRunning())
        return; // the thread asked again for the start it is running
    setStarted();
    showRunning();
    if (!m_thread) {
        logText("[ERROR] Download Encode Item Presentation :: download_encode object not allocated");
        return;
    }
    m_done = false;
    m_failed = false;
    m_totalSeconds = -1;
    m_writeCause.clear();
    WZDownload_encode_data *thread = m_thread;
    if (!m_connected) {
        m_connected = true;
        connect(thread, &WZDownload_encode_data::start_download, this,
                &DownloadEncodeItem_Presentation::start_downloading_item);
        connect(thread, &WZDownload_encode_data::finished, this, &DownloadEncodeItem_Presentation::finished);
        connect(thread, &WZDownload_encode_data::error, this, &DownloadEncodeItem_Presentation::error);
        connect(thread, &WZDownload_encode_data::write_failed, this, &DownloadEncodeItem_Presentation::write_failed);
        connect(thread, &WZDownload_encode_data::frame_downloaded_encoded, this,
                &DownloadEncodeItem_Presentation::frame_downloaded_encoded);
        connect(thread, &WZDownload_encode_data::generic_message, this,
                &DownloadEncodeItem_Presentation::generic_message);
        connect(this, &DownloadEncodeItem_Presentation::stop_button_pressed, thread,
                &WZDownload_encode_data::set_stop_from_user);
    }
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: download encode object is finished ")
            + QString::number(thread->isFinished()));
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: download encode object is running  ")
            + QString::number(thread->isRunning()));
    logText("[INFO] Download Encode Item Presentation :: start download encode object");
    if (!thread->isRunning())
        thread->start(QThread::currentThread()->priority());
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::stop_button()
{
    logText("[INFO] Download Encode Item Presentation :: stop button");
    downloadInfoLabel->setText(tr_encode("%1").arg(export_outcome_text(ExportOutcome::UserStop)));
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    // The thread ends its run and reports the stop, which ends the row.
    if (m_thread)
        emit stop_button_pressed();
    stopButton->setEnabled(false);
    stopButton->hide();
    m_stopped = true;
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::stop()
{
    logText("[INFO] Download Encode Item Presentation :: stop");
    WZDownload_encode_data *thread = take_download_encode();
    if (thread) {
        thread->set_stop();
        // Deleted once: at once when it has ended, else when its run ends.
        if (thread->isRunning())
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        else
            delete thread;
    }
    stopButton->setEnabled(false);
    stopButton->hide();
    if (!m_done) {
        m_done = true;
        emit statusChanged();
    }
}

void DownloadEncodeItem_Presentation::finished()
{
    logText("[INFO] Download Encode Item Presentation :: finished");
    m_done = true;
    progressBar->setValue(progressBar->maximum());
    showDone();
    setFinished();
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: finished :: downloadInfoLabel :: ")
            + downloadInfoLabel->text());
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::end_with_error(const QString &text)
{
    downloadInfoLabel->setText(text);
    tryAgainButton->setEnabled(true);
    tryAgainButton->setVisible(true);
    stopButton->setEnabled(false);
    stopButton->hide();
    progressBar->hide();
    m_done = true;
    m_failed = true;
    m_stopped = true;
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::error(int code)
{
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: error ") + QString::number(code));
    // The thread stays with the row: a retry from the failed list runs it again.
    const QString text = m_writeCause.isEmpty() ? export_error::error_text(code)
                                                : export_error::write_error_text(m_writeCause);
    m_writeCause.clear();
    end_with_error(tr_encode("%1").arg(text));
}

void DownloadEncodeItem_Presentation::write_failed(QString cause)
{
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: write failed :: ") + cause);
    m_writeCause = cause;
}

void DownloadEncodeItem_Presentation::tryAgain()
{
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation ::tryAgain ") + QString::number(m_stopped));
    if (m_stopped) {
        logText("[INFO] Download Encode Item Presentation :: tryAgain :: tryAgainFromError");
        emit tryAgainFromError(getType());
        return;
    }
    m_started = true;
    m_finished = false;
    if (!tryAgainButton->isEnabled())
        return;
    tryAgainButton->setEnabled(false);
    tryAgainButton->hide();
    stopButton->setEnabled(true);
    stopButton->setVisible(true);
    openRepButton->setEnabled(false);
    openRepButton->hide();
    progressBar->setVisible(true);
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::open()
{
    const QString path = QFileInfo(m_fileName).absoluteFilePath();
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: open rep ") + path);
    open_on_desktop(QUrl::fromLocalFile(path));
}

void DownloadEncodeItem_Presentation::openRep()
{
    const QString path = QFileInfo(m_fileName).absolutePath();
    logLine(QStringLiteral("[INFO] Download Encode Item Presentation :: open rep ") + path);
    open_on_desktop(QUrl::fromLocalFile(path));
}

void DownloadEncodeItem_Presentation::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    logText("[INFO] Download Encode Item Presentation :: downloadProgress");
    if (bytesTotal == -1) {
        progressBar->setValue(0);
        progressBar->setMaximum(0);
    } else {
        progressBar->setMaximum(int(qMin<qint64>(bytesTotal, INT_MAX)));
        progressBar->setValue(int(qMin<qint64>(bytesReceived, INT_MAX)));
    }
}

void DownloadEncodeItem_Presentation::updateInfoLabel()
{
    logText("[INFO] Download Encode Item Presentation :: updateInfoLabel");
}

void DownloadEncodeItem_Presentation::frame_downloaded_encoded(QString current_timestamp, QString end_timestamp)
{
    ++m_frames;
    const QDateTime current = read_time(current_timestamp);
    const QDateTime end = read_time(end_timestamp);
    const qint64 left = current.isValid() && end.isValid() ? current.secsTo(end) : 0;
    if (m_totalSeconds < 0) {
        // The first report fixes the scale.
        m_totalSeconds = qMax<qint64>(0, left);
        progressBar->setMaximum(int(qMin<qint64>(m_totalSeconds, INT_MAX)));
    }
    downloadInfoLabel->setText(
        tr_encode("Téléchargement / encodage en cours [ %1 > %2 ]").arg(current_timestamp, end_timestamp));
    progressBar->setValue(int(qBound<qint64>(0, m_totalSeconds - left, m_totalSeconds)));
}

void DownloadEncodeItem_Presentation::generic_message(QString message)
{
    downloadInfoLabel->setText(message);
}
