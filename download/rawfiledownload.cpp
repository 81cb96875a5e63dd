/*
 * Drives one file's GET through a FileTransfer child. start() and try_again() differ in their
 * request and meet in send(), which clears the last outcome and rate before the transfer starts.
 * Its signals return through on_progress() and on_ended(), which store the figures, log how the
 * try ended and pass the news on. The transfer and the network access object are kept between
 * tries.
 */
#include "rawfiledownload.h"

#include "logger.h"
#include "networkaccessmanager.h"

#include <QNetworkRequest>

namespace {
// The raw files are written as they come: any answer is the file, an empty
// one an empty file.
constexpr FileTransfer::Policy kRawPolicy{false, false};
}

RawFileDownload::RawFileDownload(const QUrl &url, const QString &path, QNetworkAccessManager *network,
                                 QObject *parent)
    : QObject(parent), m_url(url), m_path(path), m_network(network)
{
}

// A running transfer leaves no temporary file (the transfer is a child).
RawFileDownload::~RawFileDownload() = default;

QNetworkAccessManager *RawFileDownload::network()
{
    // Reached only when the creator passed no network access object; the one made here is a child
    // and serves later tries as well.
    if (!m_network) {
        auto *own = new NetworkAccessManager(this);
        own->setPromptAllowed(false);
        own->carryAcceptedFor(m_url);
        m_network = own;
    }
    return m_network;
}

void RawFileDownload::start()
{
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    send(request);
}

void RawFileDownload::try_again()
{
    // Removes whatever lies under the current path, which after set_path() is the new one, before
    // the request goes out.
    QFile::remove(m_path);
    send(QNetworkRequest(m_url));
}

void RawFileDownload::send(const QNetworkRequest &request)
{
    // One transfer for every try, made again only for another path.
    if (m_transfer && m_transfer->path() != m_path) {
        // A transfer is made with its path, so one changed through set_path() needs a new
        // transfer.
        delete m_transfer;
        m_transfer = nullptr;
    }
    if (!m_transfer) {
        m_transfer = new FileTransfer(m_path, kRawPolicy, this);
        connect(m_transfer, &FileTransfer::opened, this, &RawFileDownload::opened);
        connect(m_transfer, &FileTransfer::progress, this, &RawFileDownload::on_progress);
        connect(m_transfer, &FileTransfer::ended, this, &RawFileDownload::on_ended);
    }
    // While the try runs, outcome() returns this default value and not the end of the try before.
    m_outcome = TransferOutcome();
    m_rate = 0;
    m_transfer->start(network(), request);
}

void RawFileDownload::on_progress(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    const qint64 elapsed = m_transfer ? m_transfer->elapsed_ms() : 0;
    // No time elapsed yet: no rate to tell.
    const double rate = elapsed > 0 ? double(received) * 1000.0 / double(elapsed) : 0.0;
    // Converting a double beyond the int range is undefined, so the rate is capped at the largest
    // int. In the usual case 3000000 bytes after 1500 ms give 2000000.
    m_rate = rate >= 2147483647.0 ? 2147483647 : int(rate);
    emit progress(received, total);
}

void RawFileDownload::on_ended(const TransferOutcome &outcome)
{
    // Stored before ended() is emitted, so a receiver that asks outcome() gets this end.
    m_outcome = outcome;
    using K = TransferOutcome::Kind;
    const QString part = FileTransfer::part_path(m_path);
    switch (outcome.kind) {
    case K::Complete:
        logLine(QStringLiteral("Download ITEM :: Finished ") + m_path + QStringLiteral(" sha256 ") + outcome.sha256);
        break;
    case K::Stopped:
        // Nothing is logged here, as stop() writes its own line.
        break;
    case K::NetworkError:
        logLine(QStringLiteral("Download ITEM :: error ") + outcome.cause);
        break;
    case K::OpenFailed:
        // Never buffer a whole recording in memory: the transfer ends here.
        logLine(QStringLiteral("Download ITEM :: open failed ") + part + QStringLiteral(" : ") + outcome.cause);
        break;
    case K::WriteFailed:
        logLine(QStringLiteral("Download ITEM :: write failed ") + part + QStringLiteral(" : ") + outcome.cause);
        break;
    case K::Incomplete:
        logLine(QStringLiteral("Download ITEM :: incomplete ") + m_path + QStringLiteral(" : ") + outcome.cause
                + QStringLiteral(" bytes"));
        break;
    // Each kind without a case above is logged as a failed rename.
    default:
        logLine(QStringLiteral("Download ITEM :: rename failed ") + m_path);
        break;
    }
    emit ended(outcome);
}

void RawFileDownload::stop()
{
    // Logged even when no transfer exists; in that case no ended() follows.
    logText("Download ITEM :: Stop");
    if (m_transfer)
        m_transfer->stop();
}
