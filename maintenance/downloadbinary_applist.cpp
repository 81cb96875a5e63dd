#include "downloadbinary.h"

#include "applistreply.h"
#include "http_singleton.h"
#include "logger.h"
#include "lumora_build_config.h"
#include "pagetext.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

QString DownloadBinary::appIdText() const
{
    QString identifier = m_appId.isEmpty() ? Http_singleton::product_name() : m_appId;
    identifier.remove(QLatin1Char(' '));
    const QByteArray digest = QCryptographicHash::hash(identifier.toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(digest.left(5)) + QLatin1Char('_') + identifier;
}

QString DownloadBinary::appVersionText() const
{
    const QVersionNumber &v = m_currentVersion;
    return QString::number(v.majorVersion()) + QLatin1Char('.') + QString::number(v.minorVersion());
}

QString DownloadBinary::profileToken(const QString &appId, const QString &appVersion, const QString &stage)
{
    const QString text = QStringLiteral(LUMORA_APPS_SALT) + appId + appVersion + stage;
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString DownloadBinary::maskToken(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("(token=[0-9a-fA-F]{8})[0-9a-fA-F]+"));
    QString masked = text;
    masked.replace(token, QStringLiteral("\\1") + QChar(0x2026));
    return masked;
}

bool DownloadBinary::fetchAppList(const QUrl &url, const QString &appId, const QString &appVersion,
                                  const QString &stage, int timeoutMs, bool platformFilter,
                                  QList<UpdateAsset> *entries, QStringList *links, QList<QUrl> *urls,
                                  QString *token)
{
    entries->clear();
    links->clear();
    urls->clear();
    *token = profileToken(appId, appVersion, stage);

    QUrl requestUrl = url;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("app_id"), appId);
    query.addQueryItem(QStringLiteral("app_version"), appVersion);
    query.addQueryItem(QStringLiteral("app_stage"), stage);
    query.addQueryItem(QStringLiteral("token"), *token);
    requestUrl.setQuery(query);
    const QByteArray body = query.query(QUrl::FullyEncoded).toUtf8();

    logLine(QStringLiteral("[INFO] Download Binary :: wzapps list :: send POST %1 :: %2 -- %3")
                .arg(stage, maskToken(requestUrl.toString()), maskToken(QString::fromUtf8(body))));

    QNetworkRequest request(requestUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("AutoUpdate/%1").arg(m_currentVersionText));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    request.setSslConfiguration(tlsConfiguration());

    QNetworkReply *reply = m_network->post(request, body);
    limitReply(reply);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    QByteArray bytes;
    QString errorText;
    const bool read = readBounded(reply, &bytes, &errorText);
    reply->deleteLater();

    logLine(QStringLiteral("[INFO] Download Binary :: wzapps list :: POST %1 :: body %2")
                .arg(stage, PageText::for_log(maskToken(QString::fromUtf8(bytes)))));

    if (!read) {
        logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: error %2").arg(stage, errorText));
        return false;
    }
    AppListReply reply_list;
    switch (AppListReply::read(bytes, platformFilter, &reply_list)) {
    case AppListReply::Outcome::EmptyBody:
        logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: empty body").arg(stage));
        return false;
    case AppListReply::Outcome::InvalidJson:
        logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: invalid JSON").arg(stage));
        return false;
    case AppListReply::Outcome::ReturnCode:
        logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: wzreturncode != 0").arg(stage));
        return false;
    case AppListReply::Outcome::Read:
        break;
    }
    *entries = reply_list.entries;
    *links = reply_list.links;
    *urls = reply_list.urls;
    return !entries->isEmpty();
}

std::optional<QList<QUrl>> DownloadBinary::fetchAppListFromUrl(const QString &urlText, QList<UpdateAsset> *entries,
                                                               bool platformFilter, bool addToken,
                                                               bool fallbackToStable, int timeoutMs)
{
    return fetchAppPackageUrls(QUrl::fromUserInput(urlText), entries, platformFilter, addToken, fallbackToStable,
                               timeoutMs);
}

std::optional<QList<QUrl>> DownloadBinary::fetchAppPackageUrls(const QUrl &url, QList<UpdateAsset> *entries,
                                                               bool platformFilter, bool addToken,
                                                               bool fallbackToStable, int timeoutMs)
{
    const QString appId = appIdText();
    const QString appVersion = appVersionText();
    QString stage = m_currentBuildStamp > 0 ? QStringLiteral("TESTING") : QStringLiteral("STABLE");

    QList<UpdateAsset> found;
    QStringList links;
    QList<QUrl> urls;
    QString token;
    bool ok = fetchAppList(url, appId, appVersion, stage, timeoutMs, platformFilter, &found, &links, &urls, &token);
    if (!ok && stage == QLatin1String("TESTING") && fallbackToStable) {
        stage = QStringLiteral("STABLE");
        ok = fetchAppList(url, appId, appVersion, stage, timeoutMs, platformFilter, &found, &links, &urls, &token);
    }
    if (!ok)
        return std::nullopt;

    QUrl base = url;
    base.setPath(QString());
    base.setQuery(QString());
    base.setFragment(QString());

    QList<QUrl> addresses;
    QList<UpdateAsset> kept;
    QSet<QString> seen;
    for (int i = 0; i < found.size(); ++i) {
        QUrl candidate;
        if (!links.at(i).isEmpty())
            candidate = base.resolved(QUrl(links.at(i), QUrl::TolerantMode));
        if (!candidate.isValid())
            candidate = urls.at(i);
        if (!candidate.isValid() || candidate.scheme().isEmpty())
            continue;
        // The token leaves the list's own server only over verified https.
        const bool sameServer = candidate.scheme() == url.scheme() && candidate.host() == url.host()
                                && candidate.port(-1) == url.port(-1);
        if (addToken && (sameServer || candidate.scheme() == QLatin1String("https"))) {
            QUrlQuery q(candidate);
            if (!q.hasQueryItem(QStringLiteral("token"))) {
                q.addQueryItem(QStringLiteral("token"), token);
                candidate.setQuery(q);
            }
        }
        const QString identity = candidate.toString(QUrl::FullyEncoded);
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        addresses.append(candidate);
        kept.append(found.at(i));
    }
    if (addresses.isEmpty())
        return std::nullopt;
    if (entries)
        *entries = kept;
    return addresses;
}

