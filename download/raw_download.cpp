/*
 * Asks for the day list from the constructor and turns the one reply into entries of the
 * Raw_video_files child. The manager's finished signal reports the replies of other requests too,
 * so m_reply decides which one get_response() reads. Clearing m_reply after that match means
 * download_finished() comes at most once.
 */
#include "raw_download.h"

#include "http_singleton.h"
#include "jsonparser.h"
#include "networkaccessmanager.h"
#include "raw_video_files.h"
#include "rawdownloadrequest.h"

#include <QNetworkReply>
#include <QNetworkRequest>

Raw_download::Raw_download() = default;

Raw_download::Raw_download(QNetworkAccessManager *manager, const QString &key, const QString &server_url,
                           QObject *parent)
    : QObject(parent), m_key(key), m_server_url(server_url), m_manager(manager),
      m_video_files(new Raw_video_files(this))
{
    m_video_files->set_server_address(server_url);
    // Without a manager nothing is sent and download_finished() never comes; video_files() then
    // holds only the server address.
    if (!m_manager)
        return;
    const RawDownloadRequest requests(server_url, key, uses_vpn(manager), Http_singleton::instance()->get_vpn_domain());
    QNetworkRequest request(requests.days());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    connect(m_manager, &QNetworkAccessManager::finished, this, &Raw_download::get_response);
    m_reply = m_manager->get(request);
}

Raw_download::~Raw_download()
{
    if (m_reply)
        m_reply->deleteLater();
}

bool Raw_download::uses_vpn(QNetworkAccessManager *manager)
{
    if (!Http_singleton::instance()->get_vpn_domain().isEmpty())
        return true;
    // A plain QNetworkAccessManager, or null, casts to null and counts as unmarked.
    const auto *own = qobject_cast<NetworkAccessManager *>(manager);
    return own && own->userAgentVpn();
}

void Raw_download::get_response(QNetworkReply *reply)
{
    if (!reply || reply != m_reply)
        return;
    disconnect(m_manager, &QNetworkAccessManager::finished, this, &Raw_download::get_response);
    m_reply = nullptr;
    // A failed request (network or HTTP error) reads as an empty reply.
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    JSONparser parser;
    // An empty body is parsed too, so listeners get download_finished() after a failed request as
    // well.
    parser.get_raw_video_status(parser.parse_json_object(QString::fromUtf8(body)), m_video_files);
    emit download_finished();
}
