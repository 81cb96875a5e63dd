#include "raw_download_item.h"

#include "logger.h"
#include "networkaccessmanager.h"

#include <QNetworkRequest>

namespace {
QNetworkAccessManager *new_manager(QObject *parent, const QUrl &url)
{
    auto *manager = new NetworkAccessManager(parent);
    manager->setPromptAllowed(false);
    manager->carryAcceptedFor(url);
    return manager;
}

// The raw files are written as they come: any answer is the file, an empty
// one an empty file.
constexpr FileTransfer::Policy kRawPolicy{false, false};
}

Raw_download_item::Raw_download_item() = default;

Raw_download_item::Raw_download_item(const QUrl &url, bool ask_for_name, QWidget *parent, const QString &path)
    : QWidget(parent), m_url(url), m_askForName(ask_for_name), m_path(path)
{
    begin();
    emit statusChanged();
}

Raw_download_item::~Raw_download_item()
{
    // A running transfer leaves no temporary file.
    delete m_transfer;
}

void Raw_download_item::begin()
{
    delete m_transfer;
    m_byteFlag = false;
    m_completed = false;
    m_sha256.clear();
    m_transfer = new FileTransfer(m_path, kRawPolicy, this);
    connect(m_transfer, &FileTransfer::opened, this, &Raw_download_item::statusChanged);
    connect(m_transfer, &FileTransfer::progress, this, &Raw_download_item::downloadProgress);
    connect(m_transfer, &FileTransfer::ended, this, &Raw_download_item::ended);
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_transfer->start(new_manager(this, m_url), request);
}

void Raw_download_item::downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    const qint64 elapsed = m_transfer ? m_transfer->elapsed_ms() : 0;
    // No time elapsed yet: no rate to tell.
    const double rate = elapsed > 0 ? double(bytesReceived) * 1000.0 / double(elapsed) : 0.0;
    emit update_status(rate >= 2147483647.0 ? 2147483647 : int(rate));
}

void Raw_download_item::ended(const TransferOutcome &outcome)
{
    using K = TransferOutcome::Kind;
    switch (outcome.kind) {
    case K::Complete:
        m_completed = true;
        m_sha256 = outcome.sha256;
        logLine(QStringLiteral("Download ITEM :: Finished ") + m_path + QStringLiteral(" sha256 ") + m_sha256);
        break;
    case K::Stopped:
        break;
    case K::NetworkError:
        logLine(QStringLiteral("Download ITEM :: error ") + outcome.cause);
        break;
    case K::OpenFailed:
        // Never buffer a whole recording in memory: the transfer ends here.
        logLine(QStringLiteral("Download ITEM :: open failed ") + part_path(m_path) + QStringLiteral(" : ")
                + outcome.cause);
        emit statusChanged();
        break;
    case K::WriteFailed:
        logLine(QStringLiteral("Download ITEM :: write failed ") + part_path(m_path) + QStringLiteral(" : ")
                + outcome.cause);
        break;
    case K::Incomplete:
        logLine(QStringLiteral("Download ITEM :: incomplete ") + m_path + QStringLiteral(" : ") + outcome.cause
                + QStringLiteral(" bytes"));
        break;
    default:
        logLine(QStringLiteral("Download ITEM :: rename failed ") + m_path);
        break;
    }
    emit download_finished();
}

void Raw_download_item::stop()
{
    logText("Download ITEM :: Stop");
    if (m_transfer)
        m_transfer->stop();
}

void Raw_download_item::tryAgain()
{
    QFile::remove(m_path);
    begin();
    emit statusChanged();
}
