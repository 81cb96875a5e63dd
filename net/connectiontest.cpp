#include "connectiontest.h"

#include "http_singleton.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "safeurl.h"
#include "servercheckreply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

ConnectionTest::ConnectionTest() : QObject(nullptr) {}

ConnectionTest::~ConnectionTest()
{
    releaseManager();
}

QString ConnectionTest::api_key()
{
    return Http_singleton::api_key();
}

void ConnectionTest::set_api_key(const QString &key)
{
    Http_singleton::set_api_key(key);
}

void ConnectionTest::setUrls(const QString &url_server, const QString &url_connection)
{
    // User information is neither logged nor handed on to the owner's next step.
    m_urlServer = SafeUrl::withoutUserInfo(url_server);
    m_urlConnection = SafeUrl::withoutUserInfo(url_connection);
    logLine(QStringLiteral("[INFO] Test connection :: set urls :: url_server :: ") + SafeUrl::forLog(m_urlServer));
    logLine(QStringLiteral("[INFO] Test connection :: set urls :: url_auto_connect :: ")
            + SafeUrl::forLog(m_urlConnection));
}

void ConnectionTest::deleteTimer()
{
    if (m_timer) {
        // Deferred: this may run inside the timer's own signal.
        m_timer->stop();
        m_timer->disconnect(this);
        m_timer->deleteLater();
        m_timer = nullptr;
    }
}

void ConnectionTest::releaseManager()
{
    if (!m_manager)
        return;
    // A replaced manager may still finish its reply: nothing of it reaches us.
    disconnect(m_manager, nullptr, this, nullptr);
    // Never deleted here: its reply may be inside Qt's handler under a
    // certificate question that is still open.
    m_manager->release();
    m_manager = nullptr;
    m_reply = nullptr;
}

void ConnectionTest::urlExists(const QString &url, const QString &path, int timeout_ms, bool https)
{
    m_https = https;
    m_tlsRefused = false;
    m_path = path;
    logLine(QStringLiteral("[INFO] Test connection :: urlExists :: url :: ") + SafeUrl::forLog(url));
    logLine(QStringLiteral("[INFO] Test connection :: urlExists :: url API :: ") + path);

    // The root: scheme, host and port; the user information never goes out.
    const QString root = SafeUrl::serverRoot(url);
    logLine(QStringLiteral("[INFO] Test connection :: urlExists :: url server :: ") + root);

    deleteTimer();

    const QString address = root + path;
    const QByteArray body = SafeUrl::query({{QStringLiteral("key"), api_key()}, {QStringLiteral("wzctrl"), QStringLiteral("apicheck")}});
    logLine(QStringLiteral("[INFO] Test connection :: url_send :: ") + SafeUrl::forLog(address));

    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));

    bool accepted = false;
    if (m_manager) {
        accepted = m_manager->sslErrorsAccepted();
        releaseManager();
    }

    logText("[INFO] Test connection :: create NetworkAccessManager");
    m_manager = new NetworkAccessManager(nullptr);
    connect(m_manager, &QNetworkAccessManager::finished, this, &ConnectionTest::get_response);
    connect(m_manager, &NetworkAccessManager::ssl_fail, this, &ConnectionTest::sslFail);
    connect(m_manager, &NetworkAccessManager::stop_timer, this, &ConnectionTest::stop_timer);
    connect(m_manager, &NetworkAccessManager::restart_timer, this, &ConnectionTest::restart_timer);
    connect(m_manager, &NetworkAccessManager::register_ssl_warning, this, &ConnectionTest::do_register_ssl_warning);

    m_manager->setUseCaCertificate(m_useCa);
    m_manager->setRegisteredExpiry(m_registered);
    m_manager->setOfferSave(m_offerSave);
    m_manager->setSslErrorsAccepted(accepted);
    // Later requests to this server (workspace, registration) carry the same text.
    if (!m_registered.isEmpty())
        NetworkAccessManager::rememberRegisteredText(QUrl(root), m_registered);
    // A certificate the operator accepted for this server during the run is not asked about again.
    m_manager->carryAcceptedFor(QUrl(root));

    m_reply = m_manager->post(request, body);

    m_timeoutMs = timeout_ms;
    armTimer();
}

void ConnectionTest::armTimer()
{
    if (m_timeoutMs <= 0)
        return;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ConnectionTest::timeout);
    m_timer->start(m_timeoutMs);
}

void ConnectionTest::get_response(QNetworkReply *reply)
{
    // Only the answer of the current request counts.
    if (!reply || reply != m_reply)
        return;

    deleteTimer();

    const ServerCheckReply answer = ServerCheckReply::read(reply->readAll());
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorString = SafeUrl::forLog(reply->errorString());

    logLine(QStringLiteral("[INFO] Test connection :: get response :: origin  ") + SafeUrl::forLog(reply->url()));

    if (answer.empty) {
        if (error == QNetworkReply::NoError) {
            logText("[INFO] Test connection :: get response :: Connection error : response empty");
            // The message is for the user only once no other path is left to try.
            if (m_path != primaryPath()) {
                emit connectError(QStringLiteral("Connexion impossible"));
                emit connectError(m_urlServer, m_urlConnection, m_https);
            } else {
                emit connectError(m_urlServer, m_urlConnection, m_https);
            }
            return;
        }
        logLine(QStringLiteral("[INFO] Test connection :: get response :: Connection error :: ") + errorString);
        if (m_tlsRefused) {
            emit connectError(QStringLiteral("Echec de connexion sécurisée"));
        } else if (error == QNetworkReply::SslHandshakeFailedError) {
            sslErrors();
        } else {
            logText("[INFO] Test connection :: get response :: Connection error :: emit connect error");
            emit connectError(m_urlServer, m_urlConnection, m_https);
        }
        return;
    }

    const QString &korvaneErr = answer.korvane_err;
    if (!korvaneErr.isEmpty()) {
        if (korvaneErr.contains(QLatin1String("failure")) || korvaneErr.contains(QLatin1String("failed"))) {
            logText("[INFO] Test connection :: get response :: Connection success");
            emit isConnected(m_urlServer, m_urlConnection, false);
        } else if (korvaneErr.contains(QLatin1String("denied"))) {
            logText("[INFO] Test connection :: get response :: Connection error : connection denied");
            emit connectError(m_urlServer, m_urlConnection, m_https);
        } else {
            // An answer of no known kind ends the attempt rather than leaving the owner waiting.
            logLine(QStringLiteral("[INFO] Test connection :: get response :: Connection error : unknown answer :: ")
                    + korvaneErr);
            emit connectError(m_urlServer, m_urlConnection, m_https);
        }
        return;
    }

    logLine(QStringLiteral("[INFO] Test connection :: get response :: JSON connection_type :: ")
            + answer.connection_type);
    if (!answer.vpn_domain.isEmpty())
        logLine(QStringLiteral("[INFO] Test connection :: get response :: vpn domain :: ") + answer.vpn_domain);
    if (!answer.state.isEmpty())
        logLine(QStringLiteral("[INFO] Test connection :: get response :: state :: ") + answer.state);
    const bool vpn = answer.vpn();
    const bool protection = answer.app_protection();
    const QString &vpnDomain = answer.vpn_domain;

    if (error != QNetworkReply::NoError) {
        logLine(QStringLiteral("[INFO] Test connection :: get response :: Connection error :: ") + errorString);
        emit connectError(m_urlServer, m_urlConnection, m_https);
        return;
    }
    // The VPN facts of the application come only from an answer that succeeded.
    if (vpn)
        Http_singleton::instance()->set_vpn(true, true);
    logText("[INFO] Test connection :: get response :: Connection success");
    if (!vpnDomain.isEmpty())
        emit isConnected(m_urlServer, m_urlConnection, true, vpnDomain, protection);
    else
        emit isConnected(m_urlServer, m_urlConnection, vpn);
}

void ConnectionTest::sslErrors()
{
    logText("[INFO] Test connection :: ssl errors");
    if (m_useCa) {
        // Already retried with the embedded authority: this attempt failed.
        logText("[INFO] Test connection :: ssl errors :: handshake failed with the embedded authority");
        emit connectError(m_urlServer, m_urlConnection, m_https);
        return;
    }
    m_useCa = true;
    emit ssl_error(m_urlConnection, m_https);
}

void ConnectionTest::sslFail()
{
    logText("[INFO] Test connection :: sslFail");
    m_tlsRefused = true;
}

void ConnectionTest::stop_timer()
{
    deleteTimer();
}

void ConnectionTest::restart_timer()
{
    // The certificate question was answered: the request still pending gets the
    // whole time-out again, so a server that then holds it cannot hang the check.
    if (!m_reply || m_reply->isFinished())
        return;
    deleteTimer();
    armTimer();
}

void ConnectionTest::timeout()
{
    logText("[INFO] Test connection :: timeout");
    deleteTimer();
    releaseManager();
    emit connectTimeout(m_urlServer, m_urlConnection, m_https);
}

void ConnectionTest::do_register_ssl_warning(QString text)
{
    emit register_ssl_warning(text);
}
