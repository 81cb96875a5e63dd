/*
 * Turns the current server session into a stored favourite through a chain of asynchronous steps.
 * get_favorite_informations() posts systemversion; its answer leads either straight to the name
 * question or to a second request, getuserkey. On each route m_favourite_url, m_address and the
 * login must be filled in before show_name_question(), because set_favorite() runs inside that
 * dialog and stores what the fields then hold. The pass ends in finish(), which deletes the
 * object, so an object used this way must be created with new. set_manual_favorite() stands apart
 * and stores its arguments at once.
 */
#include "favorisregister.h"

#include "dialogplacement.h"
#include "favorispopup.h"
#include "favorisregisterreply.h"
#include "http_singleton.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "safeurl.h"
#include "settings.h"
#include "wztheme.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

FavorisRegister::FavorisRegister() = default;

// With a login and password64, the systemversion answer leads to a login URL. m_session_auto_key
// and m_server_hostname stay empty, so ask_save_favorite() keeps that URL and proposes the address
// as the name.
FavorisRegister::FavorisRegister(const QString &scheme, const QString &address, const QString &port,
                                 const QString &session_id, const QString &vpn_domain, const QString &login,
                                 const QString &password64)
    : m_server_url(make_server_url(scheme, address, port)), m_session_id(session_id), m_login(login),
      m_password64(password64), m_vpn_domain(vpn_domain)
{
}

// m_login and m_password64 stay empty here, so the favourite is stored without a password and
// under m_user_login. A non-empty session_auto_key decides the URL in ask_save_favorite().
FavorisRegister::FavorisRegister(const QString &scheme, const QString &address, const QString &port,
                                 const QString &session_id, const QString &vpn_domain,
                                 const QString &session_auto_key, const QString &server_hostname,
                                 const QString &user_login)
    : m_server_url(make_server_url(scheme, address, port)), m_session_id(session_id), m_vpn_domain(vpn_domain),
      m_session_auto_key(session_auto_key), m_server_hostname(server_hostname), m_user_login(user_login)
{
}

QString FavorisRegister::make_server_url(const QString &scheme, const QString &address, const QString &port)
{
    // An address that already carries its port, such as srv:8443 with port 8443, must not get it
    // twice, so an empty port is passed on. An empty port counts as contained too.
    return SafeUrl::serverRoot(scheme, address, address.contains(port) ? QString() : port);
}

QString FavorisRegister::hub_start_url(const QString &server_url, const QString &www_index)
{
    // Only a page of the same server: the answer never sends the card elsewhere.
    const QUrl server(server_url);
    const QUrl index(www_index.trimmed(), QUrl::StrictMode);
    // A full URL is not relative, and //other/page has a host of its own, so both fall back to
    // /index.php. path() is decoded, which lets the test for .. catch %2e%2e as well.
    if (index.isValid() && index.isRelative() && index.host().isEmpty() && !index.path().isEmpty()
        && !index.path().contains(QLatin1String(".."))) {
        QString path = index.path();
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        // Scheme, host and port come from the server's URL; only path and query are taken from the
        // answer, and a fragment is dropped. hub.html?a=1 ends up as /hub.html?a=1 on that server.
        QUrl page(server);
        page.setPath(path);
        page.setQuery(index.query());
        if (page.isValid() && page.host() == server.host() && page.port() == server.port())
            return page.toString();
    }
    return server_url + QStringLiteral("/index.php");
}

QByteArray FavorisRegister::request_body(const QString &session_id, const QString &wzctrl, const QString &vpn_domain)
{
    SafeUrl::Items items{{QStringLiteral("key"), session_id}, {QStringLiteral("wzctrl"), wzctrl}};
    if (!vpn_domain.isEmpty())
        items.append({QStringLiteral("wzvpndomain"), vpn_domain});
    return SafeUrl::query(items);
}

QString FavorisRegister::key_url(const QString &server_url, const QString &key)
{
    return SafeUrl::withQuery(server_url + QStringLiteral("/index.php"), {{QStringLiteral("key"), key}});
}

// Each request gets its own manager, a child of this object, so destroying the registration also
// ends a request under way. The slot connected to finished must call deleteLater() on the reply,
// which releases the manager too.
QNetworkReply *FavorisRegister::send(const QString &wzctrl)
{
    QNetworkRequest request(QUrl(m_server_url + QStringLiteral("/cgi-bin/wzapictrl")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Connection", "keep-alive");
    request.setRawHeader("User-Agent", Http_singleton::instance()->get_user_agent(QString(), false).toLatin1());
    auto *manager = new NetworkAccessManager(this);
    manager->carryAcceptedFor(QUrl(m_server_url));
    QNetworkReply *reply = manager->post(request, request_body(m_session_id, wzctrl, m_vpn_domain));
    // The manager goes with its reply.
    connect(reply, &QObject::destroyed, manager, &QObject::deleteLater);
    return reply;
}

void FavorisRegister::get_favorite_informations()
{
    m_self_deleting = true;
    logText("[INFO] Favoris Register :: Favoris informations");
    logLine(QStringLiteral("[INFO] Favoris Register :: url :: ")
            + SafeUrl::forLog(m_server_url + QStringLiteral("/cgi-bin/wzapictrl")));
    logText("[INFO] Favoris Register :: requête systemversion (paramètres masqués)");
    QNetworkReply *reply = send(QStringLiteral("systemversion"));
    connect(reply, &QNetworkReply::finished, this, &FavorisRegister::get_favorite_informations_response);
}

void FavorisRegister::register_favorite(bool repeat)
{
    m_self_deleting = true;
    logLine(QStringLiteral("[INFO] Favoris Register :: url + ")
            + SafeUrl::forLog(m_server_url + QStringLiteral("/cgi-bin/wzapictrl")));
    logText("[INFO] Favoris Register :: requête getuserkey (paramètres masqués)");
    QNetworkReply *reply = send(QStringLiteral("getuserkey"));
    // The flag travels on the reply itself, so get_favorite_response() can tell the second attempt
    // from the first.
    reply->setProperty("repeat", repeat);
    connect(reply, &QNetworkReply::finished, this, &FavorisRegister::get_favorite_response);
}

void FavorisRegister::get_favorite_informations_response()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const FavorisRegisterReply::SystemVersion answer = FavorisRegisterReply::system_version(reply->readAll());
    reply->deleteLater();
    logLine(QStringLiteral("[INFO] Favoris Register :: Version + ") + answer.version);
    logLine(QStringLiteral("[INFO] Favoris Register :: OS + ") + answer.os);
    // Page credentials win over the answer: they are enough to build the URL whatever the server
    // returned. Otherwise a VPN domain together with a start page gives the hub's page, and an
    // answer lacking either one leads to the getuserkey request.
    if (!m_login.isEmpty() && !m_password64.isEmpty()) {
        logText("[INFO] Favoris Register :: register HUB with login / pwd");
        // The card logs in with the page's credentials, as a manual favourite does.
        m_favourite_url = m_server_url
                          + FavorisPopup::login_suffix(
                              FavorisPopup::login_token(FavorisPopup::make_nonce(), m_login, m_password64));
        ask_save_favorite();
    } else if (!answer.vpn_domain.isEmpty() && !answer.index.isEmpty()) {
        logText("[INFO] Favoris Register :: register empty HUB");
        // The card opens the hub's own start page.
        m_favourite_url = hub_start_url(m_server_url, answer.index);
        ask_save_favorite();
    } else {
        register_favorite(false);
    }
}

void FavorisRegister::get_favorite_response()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const bool repeated = reply->property("repeat").toBool();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    const FavorisRegisterReply::UserKey answer = FavorisRegisterReply::user_key(body);
    const QString userKey = answer.key;
    m_user_login = answer.login;
    // The name question runs a nested event loop in which this object can be deleted; the guard is
    // tested before any member is used again.
    QPointer<FavorisRegister> self(this);
    if (!userKey.isEmpty() && !m_user_login.isEmpty()) {
        logText("[INFO] Favoris Register :: clé utilisateur et identifiant reçus (masqués)");
        logLine(QStringLiteral("[INFO] Favoris Register :: _url_server +  ") + SafeUrl::forLog(m_server_url));
        m_favourite_url = key_url(m_server_url, userKey);
        set_address();
        show_name_question(m_address);
    } else if (body.contains("korvane_err")) {
        logLine(QStringLiteral("[INFO] Favoris Register :: _url_server +  ") + SafeUrl::forLog(m_server_url));
        // Reached without a complete pair of key and login, so the favourite gets the plain start
        // page with no key in its URL.
        m_favourite_url = m_server_url + QStringLiteral("/index.php");
        set_address();
        show_name_question(m_address);
    }
    if (!self)
        return;
    // The same request again once: the server may not have the key ready yet.
    if (body.contains("404 - Not Found") && !repeated) {
        // Returning without finish() keeps the object alive for the second answer. That one has
        // repeated set, so the chain stops after two getuserkey requests at most.
        register_favorite(true);
        return;
    }
    finish();
}

void FavorisRegister::ask_save_favorite(const QString &, const QString &)
{
    m_self_deleting = true;
    logLine(QStringLiteral("[INFO] Favoris Register :: server URL :: ") + SafeUrl::forLog(m_server_url));
    set_address();
    const QString proposed = m_server_hostname.isEmpty() ? m_address : m_server_hostname;
    // The session key replaces a URL set by get_favorite_informations_response(); without a key
    // that URL stands.
    if (!m_session_auto_key.isEmpty()) {
        logLine(QStringLiteral("[INFO] Favoris Register :: _url_server +  ") + SafeUrl::forLog(m_server_url));
        m_favourite_url = key_url(m_server_url, m_session_auto_key);
    }
    QPointer<FavorisRegister> self(this);
    show_name_question(proposed);
    // Cancelling the question ends the pass as well: nothing is stored, but the object still goes.
    if (self)
        finish();
}

void FavorisRegister::set_address()
{
    m_address = m_server_url;
    m_address.remove(QStringLiteral("http://"));
    m_address.remove(QStringLiteral("https://"));
}

void FavorisRegister::show_name_question(const QString &proposed)
{
    QInputDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setStyleSheet(WzTheme::dialogStyleSheet());
    dialog.setWindowTitle(tr("Nouvelle connexion."));
    dialog.setLabelText(tr("Souhaitez vous l'enregistrer en favoris ?"));
    dialog.setTextValue(proposed);
    DialogPlacement::over_main_window(&dialog);
    // textValueSelected comes only on acceptance and before exec() returns, so set_favorite() has
    // already stored the favourite and emitted reload_favoris() when the caller goes on.
    connect(&dialog, &QInputDialog::textValueSelected, this, &FavorisRegister::set_favorite);
    dialog.exec();
}

void FavorisRegister::set_favorite(QString label)
{
    {
        // The inner block destroys Settings before reload_favoris() is emitted, so directly
        // connected slots run without this instance open.
        Settings settings;
        if (!m_login.isEmpty() && !m_password64.isEmpty())
            settings.add_favoris(label, m_address, m_login, m_favourite_url, m_password64);
        else
            settings.add_favoris(label, m_address, m_user_login, m_favourite_url, QString());
    }
    emit reload_favoris();
}

bool FavorisRegister::set_manual_favorite(const QString &name, const QString &login, const QString &url,
                                          const QString &url_suffix)
{
    {
        Settings settings;
        const bool hasScheme = url.contains(QLatin1String("https://")) || url.contains(QLatin1String("http://"));
        // Without a scheme in the given text, https is assumed for the URL to open, while the
        // address is stored as given. The suffix is appended with no separator added.
        const QString base = hasScheme ? url : SafeUrl::serverRoot(QStringLiteral("https"), url, QString());
        settings.add_favoris(name, url, login, base + url_suffix, QString());
    }
    emit reload_favoris();
    return true;
}

void FavorisRegister::finish()
{
    // Deletion is deferred because the callers are still running inside a method of this object.
    if (m_self_deleting)
        deleteLater();
}
