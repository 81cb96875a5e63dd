#include "downloadencodeitem_presentation.h"

#include "export_error.h"
#include "logger.h"
#include "wzdownload_encode_data.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
QDateTime read_time(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    time.setTimeSpec(Qt::UTC);
    return time;
}
}

DownloadEncodeItem_Presentation::DownloadEncodeItem_Presentation(QObject *parent, QString file_name)
    : m_fileName(std::move(file_name))
{
    Q_UNUSED(parent);
    auto *layout = new QGridLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(m_fileName);
    layout->addWidget(m_label, 0, 0);
    m_stopButton = new QPushButton(QStringLiteral("Arrêter"), this);
    layout->addWidget(m_stopButton, 0, 1);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    layout->addWidget(m_progress, 1, 0, 1, 2);
    m_info = new QLabel(this);
    m_info->setTextFormat(Qt::PlainText);
    layout->addWidget(m_info, 2, 0, 1, 2);
    connect(m_stopButton, &QPushButton::clicked, this, &DownloadEncodeItem_Presentation::stop_button_pressed);
}

DownloadEncodeItem_Presentation::~DownloadEncodeItem_Presentation()
{
    // The thread object joins its thread when it goes.
    delete m_thread.data();
}

void DownloadEncodeItem_Presentation::set_download_encode(WZDownload_encode_data *thread)
{
    m_thread = thread;
}

QString DownloadEncodeItem_Presentation::information() const
{
    return m_info->text();
}

void DownloadEncodeItem_Presentation::start_downloading_item()
{
    if (!m_thread) {
        logText("[ERROR] Download Encode Item Presentation :: download_encode object not allocated");
        return;
    }
    if (m_started)
        return;
    m_started = true;
    WZDownload_encode_data *thread = m_thread;
    connect(thread, &WZDownload_encode_data::start_download, this,
            &DownloadEncodeItem_Presentation::start_downloading_item);
    connect(thread, &WZDownload_encode_data::finished, this, &DownloadEncodeItem_Presentation::finished);
    connect(thread, &WZDownload_encode_data::error, this, &DownloadEncodeItem_Presentation::error);
    connect(thread, &WZDownload_encode_data::frame_downloaded_encoded, this,
            &DownloadEncodeItem_Presentation::frame_downloaded_encoded);
    connect(thread, &WZDownload_encode_data::generic_message, this, &DownloadEncodeItem_Presentation::generic_message);
    connect(this, &DownloadEncodeItem_Presentation::stop_button_pressed, thread,
            &WZDownload_encode_data::set_stop_from_user);
    thread->start(QThread::currentThread()->priority());
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::stop()
{
    WZDownload_encode_data *thread = m_thread;
    if (!thread)
        return;
    thread->disconnect(this);
    disconnect(this, nullptr, thread, nullptr);
    thread->set_stop();
    m_thread = nullptr;
    if (thread->isRunning())
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    else
        delete thread;
    if (!m_done) {
        m_done = true;
        m_stopButton->setEnabled(false);
        emit statusChanged();
    }
}

void DownloadEncodeItem_Presentation::finished()
{
    m_done = true;
    m_stopButton->setEnabled(false);
    m_progress->setValue(m_progress->maximum());
    m_info->setText(QStringLiteral("Export terminé : %1 images").arg(m_frames));
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::error(int code)
{
    m_done = true;
    m_failed = true;
    m_stopButton->setEnabled(false);
    m_info->setText(export_error::error_text(code));
    logLine(QStringLiteral("[ERROR] Download Encode Item Presentation :: ") + QString::number(code));
    emit statusChanged();
}

void DownloadEncodeItem_Presentation::frame_downloaded_encoded(QString current_timestamp, QString end_timestamp)
{
    ++m_frames;
    const QDateTime current = read_time(current_timestamp);
    const QDateTime end = read_time(end_timestamp);
    if (!m_first.isValid())
        m_first = current;
    if (m_first.isValid() && end.isValid() && current.isValid()) {
        const qint64 span = m_first.msecsTo(end);
        const qint64 done = m_first.msecsTo(current);
        m_progress->setValue(span > 0 ? int(qBound<qint64>(0, done * 1000 / span, qint64(1000))) : 1000);
    }
    m_info->setText(QStringLiteral("%1 images :: %2").arg(m_frames).arg(current_timestamp));
}

void DownloadEncodeItem_Presentation::generic_message(QString message)
{
    m_info->setText(message);
}
