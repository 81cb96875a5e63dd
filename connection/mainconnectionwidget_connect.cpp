// The start page's road from a favourite to a checked server address.
#include "mainconnectionwidget.h"

#include "connectiontest.h"
#include "favorismodel.h"
#include "logger.h"
#include "safeurl.h"
#include "serveurconnectionwidget.h"
#include "settings.h"

#include <QUrl>

namespace {

// Scheme, "://" and the authority as written in the address.
QString server_part(const QString &address)
{
    const int schemeEnd = address.indexOf(QStringLiteral("://"));
    if (schemeEnd < 0)
        return QUrl(address).adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    const int start = schemeEnd + 3;
    int end = address.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = address.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    return address.left(end);
}

} // namespace

void MainConnectionWidget::connectFavoris(QModelIndex index, FavorisModel *model)
{
    if (!model)
        return;
    const QString url = model->favoris_url(index);
    m_selected_key = model->favoris_key(index);
    m_selected_id = model->favoris_id(index);
    if (url.isEmpty()) {
        logText("[WARN] Main connection page :: connect favoris :: favoris url is null");
        return;
    }
    logLine(QStringLiteral("[INFO] Main connection page :: connect favoris ") + SafeUrl::forLog(url));
    const FavorisRecord record = Settings().get_favoris(m_selected_key);
    if (m_serveur_widget)
        m_serveur_widget->showInfo(tr("Connexion en cours ..."));
    m_connection_test->set_use_ca_certificate(false);
    m_connection_test->set_ssl_expiration_date(record.ssl_expiration_date);
    const int cut = url.lastIndexOf(QLatin1Char('/'));
    const bool isHttps = (cut >= 0 ? url.left(cut) : url).contains(QLatin1String("https"));
    checkConnect(url, isHttps);
}

void MainConnectionWidget::auto_connect_favoris()
{
    if (!m_serveur_widget || !m_connection_test)
        return;
    FavorisRecord chosen;
    bool found = false;
    {
        Settings settings;
        for (const QString &key : settings.get_favoris_keys()) {
            const FavorisRecord record = settings.get_favoris(key);
            if (!record.url.trimmed().isEmpty() && record.auto_connect.contains(QLatin1String("true"))) {
                chosen = record;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        logText("[WARN] auto connect favoris :: none found");
        return;
    }
    m_serveur_widget->showInfo(tr("Connexion en cours ..."));
    m_connection_test->set_use_ca_certificate(false);
    // A certificate saved for another favourite must not carry over.
    m_connection_test->set_ssl_expiration_date(chosen.ssl_expiration_date.trimmed());
    const QString url = chosen.url.trimmed();
    const bool isHttps = QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    checkConnect(url, isHttps);
}

void MainConnectionWidget::checkConnect(QString serveur, bool isHttps)
{
    const QString url_server = server_part(serveur);
    logLine(QStringLiteral("[INFO] Main connection page :: checkConnect url :: ") + SafeUrl::forLog(url_server));
    using T = ConnectionTest;
    using P = MainConnectionWidget;
    ConnectionTest *test = m_connection_test;
    disconnect(test, qOverload<QString, QString, bool>(&T::connectError), this, qOverload<>(&P::errorsignal));
    connect(test, qOverload<QString, QString, bool>(&T::connectError), this, &P::checkWzapictrlConnect,
            Qt::UniqueConnection);
    connect(test, &T::ssl_error, this, &P::checkConnect, Qt::UniqueConnection);
    connect(test, &T::connectTimeout, this, qOverload<>(&P::errorsignal), Qt::UniqueConnection);
    connect(test, qOverload<QString, QString, bool>(&T::isConnected), this, qOverload<QString, QString, bool>(&P::post),
            Qt::UniqueConnection);
    connect(test, qOverload<QString, QString, bool, QString, bool>(&T::isConnected), this,
            qOverload<QString, QString, bool, QString, bool>(&P::post), Qt::UniqueConnection);
    connect(test, qOverload<QString>(&T::connectError), this, qOverload<QString>(&P::errorsignal),
            Qt::UniqueConnection);
    connect(test, &T::register_ssl_warning, this, &P::do_register_ssl_warning, Qt::UniqueConnection);
    test->setUrls(url_server, serveur);
    test->urlExists(url_server, ConnectionTest::primaryPath(), m_check_timeout, isHttps);
}

void MainConnectionWidget::checkWzapictrlConnect(QString url_server, QString url_connection, bool isHttps)
{
    using T = ConnectionTest;
    using P = MainConnectionWidget;
    disconnect(m_connection_test, qOverload<QString, QString, bool>(&T::connectError), this,
               &P::checkWzapictrlConnect);
    m_connection_test->setUrls(url_server, url_connection);
    connect(m_connection_test, qOverload<QString, QString, bool>(&T::connectError), this,
            qOverload<>(&P::errorsignal), Qt::UniqueConnection);
    m_connection_test->urlExists(url_server, ConnectionTest::fallbackPath(), m_check_timeout, isHttps);
}

void MainConnectionWidget::do_register_ssl_warning(QString expiration_datetime)
{
    if (m_selected_key.isEmpty()) {
        logText("[INFO] Main connection page :: do register ssl warning :: selected favoris is null");
        return;
    }
    Settings().set_favoris_ssl_expiration_date(m_selected_key, expiration_datetime);
}

void MainConnectionWidget::post(QString url_server, QString url_connection, bool is_vpn)
{
    post(url_server, url_connection, is_vpn, QString(), false);
}

void MainConnectionWidget::post(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain)
{
    post(url_server, url_connection, is_vpn, vpn_domain, false);
}

void MainConnectionWidget::post(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                                bool app_protection)
{
    logLine(QStringLiteral("[INFO] Main connection page :: post :: ") + SafeUrl::forLog(url_server));
    if (m_serveur_widget)
        m_serveur_widget->clearMessage();
    if (!vpn_domain.isEmpty())
        emit connection(url_server, url_connection, is_vpn, vpn_domain, app_protection);
    else
        emit connection(url_server, url_connection, is_vpn);
}

void MainConnectionWidget::connect_url(QString url_server, QString url_connection, bool is_vpn)
{
    connect_url(url_server, url_connection, QString(), is_vpn, QString(), false);
}

void MainConnectionWidget::connect_url(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain)
{
    connect_url(url_server, url_connection, QString(), is_vpn, vpn_domain, false);
}

void MainConnectionWidget::connect_url(QString url_server, QString url_connection, bool is_vpn, QString vpn_domain,
                                       bool app_protection)
{
    connect_url(url_server, url_connection, QString(), is_vpn, vpn_domain, app_protection);
}

void MainConnectionWidget::connect_url(QString url_server, QString url_connection, QString url_params, bool is_vpn)
{
    connect_url(url_server, url_connection, url_params, is_vpn, QString(), false);
}

void MainConnectionWidget::connect_url(QString url_server, QString url_connection, QString url_params, bool is_vpn,
                                       QString vpn_domain)
{
    connect_url(url_server, url_connection, url_params, is_vpn, vpn_domain, false);
}

void MainConnectionWidget::connect_url(QString url_server, QString url_connection, QString, bool is_vpn,
                                       QString vpn_domain, bool app_protection)
{
    logLine(QStringLiteral("[INFO] Main connection page :: connect_url :: ") + SafeUrl::forLog(url_server));
    if (!vpn_domain.isEmpty())
        emit connection(url_server, url_connection, is_vpn, vpn_domain, app_protection);
    else
        emit connection(url_server, url_connection, is_vpn);
}

void MainConnectionWidget::errorsignal()
{
    errorsignal(tr("Connexion impossible."));
}

void MainConnectionWidget::errorsignal(QString message)
{
    if (m_serveur_widget)
        m_serveur_widget->showError(message);
    emit stopConnect();
}

void MainConnectionWidget::_begin_connect()
{
    logText("[INFO] Main connection page ::_begin_connect");
    emit beginConnect();
}

void MainConnectionWidget::_stop_connect()
{
    emit stopConnect();
}
