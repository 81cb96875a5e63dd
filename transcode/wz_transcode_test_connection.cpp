#include "wz_transcode_test_connection.h"

#include "http_singleton.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "pagetext.h"
#include "safeurl.h"
#include "transmitanswer.h"
#include "wz_transcode_log.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

std::atomic_int g_default_transfer_timeout{WZ_Transcode_test_connection::TransferTimeoutMs};

} // namespace

void WZ_Transcode_test_connection::set_default_transfer_timeout(int ms)
{
    g_default_transfer_timeout = ms;
}

int WZ_Transcode_test_connection::default_transfer_timeout()
{
    return g_default_transfer_timeout;
}

void WZ_Transcode_test_connection::prepare(NetworkAccessManager *manager, const QUrl &destination)
{
    manager->setUseCaCertificate(true);
    // A certificate accepted once holds for every request to that host and port.
    manager->carryAcceptedFor(destination);
    manager->setPromptAllowed(QCoreApplication::instance()
                              && QThread::currentThread() == QCoreApplication::instance()->thread());
}

WZ_Transcode_test_connection::WZ_Transcode_test_connection(const QString &server, const QString &port,
                                                           const QString &transmit_code)
    : p_server(server), p_port(port), p_transmit_code(transmit_code)
{
    initErrorMessages();
}

WZ_Transcode_test_connection::~WZ_Transcode_test_connection()
{
    release_network();
}

void WZ_Transcode_test_connection::initErrorMessages()
{
    static const char *const table[][2] = {
        {"ERR_SERVER_MAINTENANCE", "Serveur en mode maintenance"},
        {"ERR_APP_AUTH_FAILED", "Application non reconnue"},
        {"ERR_UNSECURE_CONNECTION", "Connexion non sécurisée (HTTPS obligatoire)"},
        {"ERR_NO_VIDEO_STORAGE", "Aucun volume de stockage configuré"},
        {"ERR_BAD_CGI_PARAMS", "Erreur d'envoi des paramètres de transmission"},
        {"ERR_AUTH_FAILED", "Erreur d'authentification, clé de transmission malformée"},
        {"ERR_UNKNOWN_FORMAT", "Format d'importation non reconnu"},
        {"ERR_FRAME_CORRUPTED", "Données transmises corrompues"},
        {"ERR_SYSTEM_FAILURE_DB", "Erreur système base de données"},
        {"ERR_FORBIDDEN_TRANSMIT_TERMINAL", "Application de transmission non autorisée"},
        {"ERR_DISABLED_TRANSMIT_TERMINAL", "Transmission de données désactivée"},
        {"ERR_UNKNOWN_TRANSMIT_CODE", "Erreur d'authentification, clé de transmission inconnue"},
        {"ERR_INVALID_TRANSMISSION_TIME_FUTUR", "Erreur de temps : date/heure d'importation trop récente"},
        {"ERR_INVALID_TIME_STORAGE",
         "Erreur de temps : date/heure d'importation hors quota de stockage du serveur"},
        {"ERR_INVALID_TRANSMISSION_TIME_PAST", "Erreur de temps : date/heure d'importation trop ancienne"},
        {"ERR_DATA_UPLOAD_FAILED", "Erreur d'importation des données"},
        {"ERR_FILE_IMPORT_FAILED", "Erreur d'importation des données dans le stockage du serveur"},
        {"ERR_NO_CAMERA_ASSOCIATED_ALARM",
         "Erreur d'importation des données, aucune caméra associée pour l'alarme"},
        {"ERR_INVALID_TIME_FUTUR", "Erreur de temps : date/heure d'importation située dans le futur"},
        {"ERR_INVALID_TIME_CAMERA",
         "Erreur de temps : date/heure d'importation antérieure aux paramètres de la caméra"},
        {"ERR_INVALID_STARTTIME_CAMERA", "Date/Heure d'importation située avant la période autorisée"},
        {"ERR_INVALID_ENDTIME_CAMERA", "Date/Heure d'importation située après la période autorisée"},
    };
    for (const auto &row : table)
        p_error_messages.insert(QString::fromLatin1(row[0]), QString::fromUtf8(row[1]));
}

QString WZ_Transcode_test_connection::message_for(const QString &code) const
{
    QString message = p_error_messages.contains(code) ? p_error_messages.value(code) + " (" + code + ")" : code;
    return message.isEmpty() ? general_failure() : message;
}

QUrl WZ_Transcode_test_connection::destination_url(const QString &server, const QString &port, const QString &path)
{
    bool ok = false;
    const int number = port.toInt(&ok);
    if (!ok || number < 1 || number > 65535 || server.isEmpty())
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(server, QUrl::StrictMode);
    if (url.host().isEmpty() || !url.isValid())
        return QUrl();
    url.setPort(number);
    url.setPath(path);
    return url.isValid() ? url : QUrl();
}

void WZ_Transcode_test_connection::test_connection()
{
    p_starttime.clear();
    p_connection_type = false;
    api_check();
}

void WZ_Transcode_test_connection::test_connection(const QString &starttime, const QString &filename)
{
    p_starttime = starttime;
    p_filename = filename;
    api_check();
}

void WZ_Transcode_test_connection::fail(const QString &message)
{
    if (done)
        return;
    done = true;
    emit test_error(message, p_filename);
    release_network();
}

void WZ_Transcode_test_connection::release_network()
{
    if (p_reply) {
        p_reply->disconnect(this);
        p_reply->deleteLater();
    }
    if (api_manager) {
        api_manager->disconnect(this);
        api_manager->release();
        api_manager = nullptr;
    }
    if (key_manager) {
        key_manager->disconnect(this);
        key_manager->release();
        key_manager = nullptr;
    }
}

void WZ_Transcode_test_connection::api_check()
{
    const QUrl url = destination_url(p_server, p_port, QStringLiteral("/cgi-bin/wzapictrl"));
    if (!url.isValid()) {
        logText("[ERROR] Transcode Test connect :: api_check :: invalid server or port");
        // Reported once the caller's call has returned, as a network answer would be.
        QTimer::singleShot(0, this, [this] { fail(general_failure()); });
        return;
    }
    logLine("[INFO] Transcode Test connect :: api_check :: url_str " + url.toString());
    const QByteArray body = SafeUrl::query(
        {{QStringLiteral("key"), Http_singleton::api_key()}, {QStringLiteral("wzctrl"), QStringLiteral("apicheck")}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(transfer_timeout_ms);
    logLine("[INFO] Transcode Test connect :: api_check :: request " + url.toString());
    api_manager = new NetworkAccessManager();
    prepare(api_manager, url);
    connect(api_manager, &QNetworkAccessManager::finished, this, &WZ_Transcode_test_connection::get_response);
    api_manager->post(request, body);
}

void WZ_Transcode_test_connection::get_response(QNetworkReply *reply)
{
    const TransmitAnswer::ApiCheck answer = TransmitAnswer::api_check(reply->readAll());
    const bool network_error = reply->error() != QNetworkReply::NoError;
    reply->deleteLater();
    if (answer.refused()) {
        // "failure", "failed" or any other complaint: the server refuses.
        logLine("[INFO] Transcode Test connect :: get_response :: korvane_err " + PageText::for_log(answer.error));
        fail(general_failure());
        return;
    }
    logLine("[INFO] Transcode Test Connect :: get_response JSON connection_type "
            + PageText::for_log(answer.connection_type));
    if (network_error) {
        fail(general_failure());
        return;
    }
    check_key(answer.connection_flag);
}

void WZ_Transcode_test_connection::check_key(bool connection_type)
{
    const QUrl url = destination_url(p_server, p_port, QStringLiteral("/cgi-bin/wzrecimport"));
    if (!url.isValid()) {
        QTimer::singleShot(0, this, [this] { fail(general_failure()); });
        return;
    }
    SafeUrl::Items fields{{QStringLiteral("action"), QStringLiteral("checkkey")}};
    if (!p_starttime.isEmpty())
        fields.append({QStringLiteral("starttime"), p_starttime});
    const QByteArray tail = '&' + SafeUrl::query(fields);
    const QByteArray body = SafeUrl::query({{QStringLiteral("key"), p_transmit_code}}) + tail;
    logLine("[INFO] Transcode Test connect :: check_key :: request " + url.toString());
    logLine("[INFO] Transcode Test connect :: check_key :: params  key=***" + QString::fromUtf8(tail));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(transfer_timeout_ms);
    key_manager = new NetworkAccessManager();
    prepare(key_manager, url);
    key_manager->setUserAgentVpn(connection_type);
    p_connection_type = connection_type;
    p_reply = key_manager->post(request, body);
    connect(p_reply, &QNetworkReply::finished, this, &WZ_Transcode_test_connection::request_finished);
}

void WZ_Transcode_test_connection::request_finished()
{
    if (!p_reply)
        return;
    const QString code = TransmitAnswer::key_check(p_reply->readAll());
    logLine("[INFO] Transcode Test connect :: slot_finished :: JSON "
            + PageText::for_log(WZ_Transcode_log::mask(code, p_transmit_code)));
    if (TransmitAnswer::accepted(code)) {
        if (done)
            return;
        done = true;
        emit test_ok(p_connection_type);
        release_network();
        return;
    }
    fail(message_for(code));
}
