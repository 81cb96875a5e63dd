#include "downloaditem_presentation.h"

#include "jsonparser.h"
#include "logger.h"
#include "maskquery.h"
#include "wzdownload_log.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>

DownloadItem_Presentation::DownloadItem_Presentation(QNetworkAccessManager *network, QString url, bool requestFileName,
                                                     QObject *owner, QString filepath, QString file_size)
    : m_network(network), m_url(QUrl(url, QUrl::TolerantMode)), m_path(std::move(filepath))
{
    Q_UNUSED(requestFileName);
    Q_UNUSED(owner);
    auto *layout = new QHBoxLayout(this);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(m_path);
    layout->addWidget(m_label);
    m_progress = new QProgressBar(this);
    if (!file_size.isEmpty())
        m_progress->setMaximum(file_size.toInt());
    layout->addWidget(m_progress);
}

DownloadItem_Presentation::~DownloadItem_Presentation()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void DownloadItem_Presentation::set_file_record(const DownloadFileRecord &record)
{
    m_record = record;
    m_hasRecord = true;
}

void DownloadItem_Presentation::start()
{
    if (m_reply || m_done || !m_network)
        return;
    m_file.setFileName(m_path);
    m_reply = m_network->get(QNetworkRequest(m_url));
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadItem_Presentation::on_ready_read);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadItem_Presentation::on_finished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        m_progress->setValue(int(qMin<qint64>(received / 1024, m_progress->maximum())));
    });
}

void DownloadItem_Presentation::stop()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
    end(false);
}

void DownloadItem_Presentation::on_ready_read()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return; // an error text, never the file
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logLine(QStringLiteral("[ERROR] Download Item Presentation :: open :: ") + m_file.errorString());
        stop();
        return;
    }
    m_file.write(m_reply->readAll());
}

void DownloadItem_Presentation::on_finished()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = m_reply->error() == QNetworkReply::NoError && status < 400;
    if (!ok)
        logLine(QStringLiteral("[ERROR] Download Item Presentation :: ") + maskQuery(m_url.toString()) + " :: "
                + m_reply->errorString());
    else
        on_ready_read();
    m_reply->deleteLater();
    m_reply = nullptr;
    end(ok && m_file.isOpen());
}

void DownloadItem_Presentation::end(bool ok)
{
    m_file.close();
    if (ok && (m_hasRecord || !m_expectedSha.isEmpty())) {
        QFile file(m_path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        ok = file.open(QIODevice::ReadOnly) && hash.addData(&file);
        const QString actual = QString::fromLatin1(hash.result().toHex());
        const QString expected = m_hasRecord && !m_record.get_sha256().isEmpty() ? m_record.get_sha256().toLower()
                                                                                 : m_expectedSha;
        if (ok && !expected.isEmpty() && actual != expected) {
            logLine(QStringLiteral("[ERROR] Download Item Presentation :: digest mismatch :: ") + m_path);
            ok = false;
        }
        if (ok && m_hasRecord) {
            DownloadFileRecord record = m_record;
            record.set_sha256(actual);
            JSONparser().log_file_hash(record);
        }
    }
    if (!ok)
        QFile::remove(m_path);
    m_failed = !ok;
    m_done = true;
    WZDownload_log::set_video_downloading(m_path, false);
    emit finished();
}
