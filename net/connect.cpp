#include "connect.h"

#include "connectiontest.h"
#include "logger.h"
#include "safeurl.h"


namespace {
bool isDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}
} // namespace

Connect::Connect(QObject *parent) : QObject(parent), m_test(new ConnectionTest())
{
    m_test->set_offer_save_certificate(false);
}

Connect::~Connect()
{
    delete m_test;
}

QString Connect::makeUrl(const QString &address, const QString &port, bool https, bool *httpsOut)
{
    QString host = address;
    QString thePort = port;
    if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        https = true;
        host.remove(0, 8);
    } else if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        https = false;
        host.remove(0, 7);
    }
    // The address names a server: path, query, fragment and user information go.
    host = SafeUrl::hostAndPort(host);
    // A port typed with the address.
    if (host.startsWith(QLatin1Char('['))) {
        const int close = host.indexOf(QLatin1Char(']'));
        if (close > 0 && host.mid(close + 1).startsWith(QLatin1Char(':'))) {
            const QString typed = host.mid(close + 2);
            if (isDigits(typed))
                thePort = typed;
            host.truncate(close + 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        const int colon = host.indexOf(QLatin1Char(':'));
        const QString typed = host.mid(colon + 1);
        if (isDigits(typed) || typed.isEmpty()) {
            if (!typed.isEmpty())
                thePort = typed;
            host.truncate(colon);
        }
    }
    if (httpsOut)
        *httpsOut = https;
    // The ":" stays without a port: the check then refuses the address.
    return SafeUrl::serverRoot(https ? QStringLiteral("https") : QStringLiteral("http"), host, QString())
           + QLatin1Char(':') + thePort;
}

void Connect::goConnect(QString _serveur, QString _port, QString _login, QString _password, bool isHttps)
{
    logText("[INFO] Connect :: goConnect");

    disconnect(m_test, nullptr, this, nullptr);
    connect(m_test, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
            &Connect::checkWzapictrlConnect);
    connect(m_test, &ConnectionTest::ssl_error, this, &Connect::checkConnect);
    connect(m_test, &ConnectionTest::connectTimeout, this, [this] { errorsignal(); });
    connect(m_test, qOverload<QString, QString, bool>(&ConnectionTest::isConnected), this,
            [this](QString server, QString connection, bool vpn) { post(server, connection, vpn); });
    connect(m_test, qOverload<QString, QString, bool, QString, bool>(&ConnectionTest::isConnected), this,
            [this](QString server, QString connection, bool vpn, QString domain, bool protection) {
                post(server, connection, vpn, domain, protection);
            });
    connect(m_test, qOverload<QString>(&ConnectionTest::connectError), this,
            qOverload<QString>(&Connect::errorsignal));

    bool https = isHttps;
    const QString url = makeUrl(_serveur, _port, isHttps, &https);
    setServeur(_serveur);
    setPort(_port);
    setLogin(_login);
    setPassword(_password);
    setHttps(https);
    m_error.clear();
    m_ended = false;

    m_test->set_use_ca_certificate(false);
    checkConnect(url, https);
}

void Connect::checkConnect(QString url, bool https)
{
    if (m_ended)
        return;
    logLine(QStringLiteral("[INFO] Connect :: Check Connect ") + SafeUrl::forLog(url));
    m_test->setUrls(url, url);
    m_test->urlExists(url, ConnectionTest::primaryPath(), m_timeoutMs, https);
}

void Connect::checkWzapictrlConnect(QString url_server, QString url_connection, bool https)
{
    if (m_ended)
        return;
    disconnect(m_test, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
               &Connect::checkWzapictrlConnect);
    m_test->setUrls(url_server, url_connection);
    connect(m_test, qOverload<QString, QString, bool>(&ConnectionTest::connectError), this,
            [this] { errorsignal(); });
    m_test->urlExists(url_server, ConnectionTest::fallbackPath(), m_timeoutMs, https);
}

void Connect::post(QString url_server, QString url_connection, bool flag, QString vpn_domain, bool app_protection)
{
    if (m_ended)
        return;
    m_ended = true;
    if (vpn_domain.isEmpty())
        emit server_connection(url_server, url_connection, flag);
    else
        emit server_connection(url_server, url_connection, flag, vpn_domain, app_protection);
}

void Connect::errorsignal(QString text)
{
    if (m_ended)
        return;
    m_ended = true;
    m_error = text;
    emit error();
}

void Connect::errorsignal()
{
    errorsignal(QStringLiteral("Serveur injoignable, connexion impossible."));
}
