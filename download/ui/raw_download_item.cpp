#include "raw_download_item.h"

#include "rawfiledownload.h"

Raw_download_item::Raw_download_item() = default;

Raw_download_item::Raw_download_item(const QUrl &url, bool ask_for_name, QWidget *parent, const QString &path)
    : QWidget(parent), m_url(url), m_download(new RawFileDownload(url, path, nullptr, this)),
      m_askForName(ask_for_name)
{
    connect(m_download, &RawFileDownload::opened, this, &Raw_download_item::statusChanged);
    connect(m_download, &RawFileDownload::progress, this, &Raw_download_item::downloadProgress);
    connect(m_download, &RawFileDownload::ended, this, &Raw_download_item::ended);
    m_download->start();
    emit statusChanged();
}

// A running transfer, a child, leaves no temporary file.
Raw_download_item::~Raw_download_item() = default;

void Raw_download_item::set_path(const QString &path)
{
    if (m_download)
        m_download->set_path(path);
}

QString Raw_download_item::path() const
{
    return m_download ? m_download->path() : QString();
}

qint64 Raw_download_item::bytes_received() const
{
    return m_download ? m_download->bytes_received() : 0;
}

qint64 Raw_download_item::bytes_total() const
{
    return m_download ? m_download->bytes_total() : 0;
}

QString Raw_download_item::sha256() const
{
    return completed() ? m_download->outcome().sha256 : QString();
}

bool Raw_download_item::completed() const
{
    return m_download && m_download->outcome().complete();
}

void Raw_download_item::downloadProgress(qlonglong, qlonglong)
{
    emit update_status(m_download ? m_download->rate() : 0);
}

void Raw_download_item::ended(const TransferOutcome &outcome)
{
    if (outcome.kind == TransferOutcome::Kind::OpenFailed)
        emit statusChanged();
    emit download_finished();
}

void Raw_download_item::stop()
{
    if (m_download)
        m_download->stop();
}

void Raw_download_item::tryAgain()
{
    if (!m_download)
        return;
    m_byteFlag = false;
    m_download->try_again();
    emit statusChanged();
}
