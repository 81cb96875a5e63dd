/*
 * Fetches one day as a chain of callbacks: request_list() sends the request, the reply's bytes are
 * queued to list_received(), and fetch_from_index() starts a file whose end comes back through
 * file_ended(), which moves on to the next. So at most one file is in transfer. Receivers of the
 * signals may call stop(), so m_ended is tested again after listed() and file_done(). All endings
 * go through end().
 */
#include "rawdaydownload.h"

#include "http_singleton.h"
#include "jsonparser.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "raw_video_files.h"
#include "rawdownloadrequest.h"
#include "rawfiledownload.h"

#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>

RawDayDownload::RawDayDownload(const QString &server_url, const QString &key, bool vpn, const QString &day,
                               const QString &target_folder, QObject *parent)
    : QObject(parent), m_server_url(server_url), m_key(key), m_vpn(vpn),
      m_vpn_domain(Http_singleton::instance()->get_vpn_domain()), m_day(day), m_target_folder(target_folder),
      m_current_folder(target_folder), m_video_files(new Raw_video_files(this))
{
}

// The file in transfer, a child, leaves no temporary file.
RawDayDownload::~RawDayDownload() = default;

int RawDayDownload::file_count() const
{
    return int(m_video_files->files().size());
}

QNetworkAccessManager *RawDayDownload::network()
{
    // Made at the first file and kept for the rest of the day. It is separate from the object
    // request_list() makes, which belongs to the thread that sends the list request.
    if (!m_network) {
        auto *network = new NetworkAccessManager(this);
        network->setPromptAllowed(false);
        network->carryAcceptedFor(QUrl(m_server_url));
        m_network = network;
    }
    return m_network;
}

std::unique_ptr<QNetworkAccessManager> RawDayDownload::request_list()
{
    // mkdir makes one level only; mkpath in list_received() later makes whatever is still missing.
    if (!m_target_folder.isEmpty() && !QDir(m_target_folder).exists())
        QDir().mkdir(m_target_folder);
    auto network = std::make_unique<NetworkAccessManager>();
    network->setPromptAllowed(false);
    network->carryAcceptedFor(QUrl(m_server_url));
    if (!RawDownloadRequest::is_day(m_day)) {
        // Not a calendar day: nothing is asked, the day ends empty.
        logLine(QStringLiteral("Download Files :: refused day ") + m_day);
        // Queued, so the empty day is handled on this object's thread and not inside this call.
        QMetaObject::invokeMethod(this, [this] { list_received(QByteArray()); }, Qt::QueuedConnection);
    } else if (!m_stopped) {
        const RawDownloadRequest requests(m_server_url, m_key, m_vpn, m_vpn_domain);
        QNetworkRequest request(requests.files(m_day));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = network->get(request);
        // With the network object as context the lambda runs on the sending thread, where the
        // reply lives, and is dropped if the caller destroys that object first. Only the bytes
        // cross to the other thread.
        connect(reply, &QNetworkReply::finished, network.get(), [this, reply]() {
            const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
            reply->deleteLater();
            QMetaObject::invokeMethod(this, [this, body] { list_received(body); }, Qt::QueuedConnection);
        });
    }
    return network;
}

void RawDayDownload::read_list(QNetworkReply *reply)
{
    // The reply remains the caller's: it is read but not deleted, and null does nothing.
    if (reply)
        list_received(reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray());
}

void RawDayDownload::list_received(const QByteArray &body)
{
    if (m_stopped || m_ended)
        return;
    JSONparser parser;
    parser.get_files(parser.parse_json_object(QString::fromUtf8(body)), m_video_files);
    m_index = 0;
    emit listed(file_count());
    if (m_ended)
        return;
    // A day that is no calendar day names no folder.
    if (!RawDownloadRequest::is_day(m_day)) {
        end(End::Empty);
        return;
    }
    if (!m_current_folder.isEmpty()) {
        // For target "raw" and day "2024-03-05" this gives "raw/2024-03-05". Entries are still
        // joined to m_target_folder, so a file lands in the day folder only if its entry begins
        // with the day.
        m_current_folder += QLatin1Char('/') + m_day;
        QDir().mkpath(m_current_folder);
    }
    if (file_count() == 0) {
        end(End::Empty);
        return;
    }
    fetch_from_index();
}

void RawDayDownload::fetch_from_index()
{
    const QStringList files = m_video_files->files();
    const RawDownloadRequest requests(m_server_url, m_key, m_vpn, m_vpn_domain);
    // The loop turns only for refused entries; a started file leaves it, and file_ended() comes
    // back here. With three entries, the second refused: the first ends (done 1, index 1), the
    // second is skipped (done 2, index 2), the third ends (done 3, index 3), and the loop falls
    // through to Finished.
    while (m_index < files.size()) {
        const QString entry = files.at(m_index);
        const QString target = RawDownloadRequest::target_path(m_target_folder, entry);
        // An empty target folder refuses every entry, so such a day finishes with all counted and
        // none fetched.
        if (target.isEmpty()) {
            logLine(QStringLiteral("Download Files :: refused entry ") + entry);
            emit file_done(++m_done);
            if (m_ended)
                return;
            ++m_index;
            continue;
        }
        auto *file = new RawFileDownload(requests.file(entry), target, network(), this);
        m_file = file;
        connect(file, &RawFileDownload::ended, this, &RawDayDownload::file_ended);
        connect(file, &RawFileDownload::progress, this, [this, file] { emit rate(file->rate()); });
        file->start();
        return;
    }
    end(End::Finished);
}

void RawDayDownload::file_ended()
{
    if (RawFileDownload *file = m_file) {
        m_file = nullptr;
        file->disconnect(this);
        // Deleted later because this slot runs inside a signal of that same file.
        file->deleteLater();
    }
    if (m_stopped || m_ended)
        return;
    emit file_done(++m_done);
    if (m_ended)
        return;
    ++m_index;
    fetch_from_index();
}

void RawDayDownload::stop()
{
    if (m_ended)
        return;
    // Set before end(), so receivers of ended() already see stopped() as true; it also keeps a
    // request_list() that has not yet sent from asking.
    m_stopped = true;
    end(End::Stopped);
    // The day's end is told before the file in transfer stops.
    if (RawFileDownload *file = m_file) {
        m_file = nullptr;
        // Disconnected first, so the end caused by stop() does not come back into file_ended().
        file->disconnect(this);
        file->stop();
        file->deleteLater();
    }
}

void RawDayDownload::end(End end)
{
    if (m_ended)
        return;
    // Set before the signal, so a receiver that calls stop() cannot cause a second end.
    m_ended = true;
    emit ended(end);
}
