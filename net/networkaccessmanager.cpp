/*
 * Prepares the network access object and rewrites requests on their way out. The constructor wires
 * the base class signals to the slots, loads the proxy and attaches the disk cache. From then on a
 * get or post reaches createRequest(), which chooses cache policy, headers, trusted authorities
 * and time-out from the manager's flags at that moment, so a flag must be set before the request
 * it is meant for. The authority path and the prompter are statics shared by all managers.
 */
#include "networkaccessmanager.h"

#include "curltls.h"

#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "safeurl.h"
#include "transfertimeout.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslConfiguration>

namespace {
// 1 << 30 is 1,073,741,824 bytes, or 1 GiB; the cast comes before the shift so that the arithmetic
// is done in 64 bits.
const qint64 kCacheSize = qint64(1) << 30;

// Returned by reference so that setCaCertificateFile() can replace the path; the ":/" default is
// read from the resources built into the program.
QString &caFile()
{
    static QString path = QStringLiteral(":/files/tessalyca.crt");
    return path;
}

SslPrompter *g_prompter = nullptr;

} // namespace

NetworkAccessManager::NetworkAccessManager(QObject *parent) : QNetworkAccessManager(parent)
{
    // The slots bear the names of the base class signals. Signatures in this string form are
    // matched at run time: one that no longer fits still compiles but is not connected.
    connect(this, SIGNAL(authenticationRequired(QNetworkReply*,QAuthenticator*)),
            this, SLOT(authenticationRequired(QNetworkReply*,QAuthenticator*)));
    connect(this, SIGNAL(proxyAuthenticationRequired(QNetworkProxy,QAuthenticator*)),
            this, SLOT(proxyAuthenticationRequired(QNetworkProxy,QAuthenticator*)));
    connect(this, SIGNAL(finished(QNetworkReply*)), this, SLOT(requestFinished(QNetworkReply*)));
    // The slot has to run directly, inside Qt's handler, since ignoreSslErrors() has an effect
    // only before that handler goes on.
    connect(this, SIGNAL(sslErrors(QNetworkReply*,QList<QSslError>)),
            this, SLOT(sslErrors(QNetworkReply*,QList<QSslError>)));

    loadSettings();

    m_diskCache = new QNetworkDiskCache(this);
    m_diskCache->setCacheDirectory(cacheDirectory());
    if (m_diskCache->maximumCacheSize() < kCacheSize)
        m_diskCache->setMaximumCacheSize(kCacheSize);
    setCache(m_diskCache);
}

NetworkAccessManager::~NetworkAccessManager() = default;

void NetworkAccessManager::setCaCertificateFile(const QString &path)
{
    caFile() = path;
    CurlTls::set_authority_file(path);  // libcurl transfers trust the same authority
}

// FixedString keeps characters such as * or [ in the path from being read as a pattern. A file
// that cannot be read gives an empty list.
QList<QSslCertificate> NetworkAccessManager::embeddedAuthority()
{
    return QSslCertificate::fromPath(caFile(), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
}

void NetworkAccessManager::setPrompter(SslPrompter *prompter)
{
    g_prompter = prompter;
}

SslPrompter *NetworkAccessManager::prompter()
{
    return g_prompter;
}

QString NetworkAccessManager::cacheDirectory()
{
    Http_singleton *context = Http_singleton::instance();
    // Kiosk mode with an empty user path falls through to the home directory.
    if (context->is_kiosk_mode() && !context->get_user_path().isEmpty())
        return context->get_user_path() + QStringLiteral("/cache");
    // The user's own data directory, never a folder beside the program.
    return QDir::homePath() + QStringLiteral("/.") + Http_singleton::product_label() + QStringLiteral("/cache");
}

QNetworkProxy NetworkAccessManager::configuredProxy()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("proxy"));
    // DefaultProxy defers to the proxy set for the whole application.
    if (!settings.value(QStringLiteral("enabled"), false).toBool())
        return QNetworkProxy(QNetworkProxy::DefaultProxy);
    QNetworkProxy proxy;
    // A missing or non-numeric type reads as 0 and so means SOCKS5; other numbers mean HTTP.
    proxy.setType(settings.value(QStringLiteral("type"), 0).toInt() == 0 ? QNetworkProxy::Socks5Proxy
                                                                           : QNetworkProxy::HttpProxy);
    proxy.setHostName(settings.value(QStringLiteral("hostName")).toString());
    proxy.setPort(quint16(settings.value(QStringLiteral("port"), 1080).toInt()));
    proxy.setUser(settings.value(QStringLiteral("userName")).toString());
    proxy.setPassword(settings.value(QStringLiteral("password")).toString());
    return proxy;
}

void NetworkAccessManager::loadSettings()
{
    // Can be called again after the settings change; requests already sent keep their proxy.
    setProxy(configuredProxy());
}

QByteArray NetworkAccessManager::userAgent() const
{
    return Http_singleton::instance()->get_user_agent(QString(), m_userAgentVpn).toLatin1();
}

QList<QSslCertificate> NetworkAccessManager::requestAuthorities() const
{
    // Once errors are accepted the request goes back to the default authorities, and sslErrors()
    // lets the accepted certificate through by its fingerprint.
    if (m_errorsAccepted || !m_useCa)
        return {};
    const QList<QSslCertificate> authority = embeddedAuthority();
    if (!authority.isEmpty())
        logText("[INFO] Network controller :: set SSL certificate");
    else
        logText("[WARN] Network controller :: no certificat found");
    return authority;
}

bool NetworkAccessManager::isCacheable(Operation op, const QUrl &url)
{
    // A GET of /images/a.png is cacheable; /BIN/a.png is not, since case is ignored. The query is
    // not part of path(), so /a.php?x=1 still ends in .php and is refused.
    if (op != GetOperation)
        return false;
    // API requests, session requests and downloads are answered afresh.
    const QString path = url.path();
    static const char *const dynamicRoots[] = {"/cgi-bin/", "/bin/", "/ctrl/"};
    for (const char *root : dynamicRoots) {
        if (path.startsWith(QLatin1String(root), Qt::CaseInsensitive))
            return false;
    }
    return !path.endsWith(QLatin1String(".php"), Qt::CaseInsensitive);
}

QNetworkReply *NetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    QNetworkRequest copy(request);
    copy.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    if (isCacheable(op, copy.url())) {
        // PreferCache serves a stored copy even when it is stale.
        copy.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        copy.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    } else {
        copy.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        copy.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    copy.setRawHeader("User-Agent", userAgent());
    copy.setRawHeader("Connection", "keep-alive");

    const QList<QSslCertificate> authority = requestAuthorities();
    if (!authority.isEmpty()) {
        // Replaces whatever TLS configuration the caller's request carried.
        QSslConfiguration configuration;
        configuration.setCaCertificates(authority);
        copy.setSslConfiguration(configuration);
    }
    // The transfer time-out is kept here, not by Qt, so that a certificate
    // question can hold it (TransferTimeout).
    const int timeout = copy.transferTimeout();
    copy.setTransferTimeout(0);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, copy, outgoingData);
    if (timeout > 0) {
        // Attached to the reply, where holdTransferTimeouts() finds it later. A request made while
        // a question is open missed that call, so its watch starts held.
        auto *watch = new TransferTimeout(reply, timeout);
        if (isAsking())
            watch->hold();
    }
    return reply;
}

void NetworkAccessManager::requestFinished(QNetworkReply *reply)
{
    // The error code decides: the text of a reply without error is translated
    // ("Erreur inconnue") and would not match an English word.
    if (reply->error() == QNetworkReply::NoError)
        return;
    // Both carry the address, which a page may have made as long as it likes.
    logLine(QStringLiteral("[ERROR] NetworkController :: requestfinished :: ")
            + PageText::for_log(SafeUrl::forLog(reply->url())));
    logLine(QStringLiteral("[ERROR] NetworkController :: requestfinished error string :: ")
            + PageText::for_log(SafeUrl::forLog(reply->errorString())));
}
