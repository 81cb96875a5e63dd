#include "downloadbinary.h"

#include "applistreply.h"
#include "http_singleton.h"
#include "logger.h"
#include "lumora_build_config.h"
#include "pagetext.h"

#include <QCryptographicHash>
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

// One application-list request for one stage; a second one with "STABLE"
// when the first gave nothing and may fall back.
struct DownloadBinary::AppListJob
{
    QUrl url;
    QString appId;
    QString appVersion;
    QString stage;
    int timeoutMs = 0;
    bool platformFilter = false;
    bool addToken = false;
    bool fallbackToStable = false;
    AppPackages done;
    // What the last request kept, index-aligned, and its token.
    QList<UpdateAsset> entries;
    QStringList links;
    QList<QUrl> urls;
    QString token;
};

void DownloadBinary::fetchAppListFromUrl(const QString &urlText, bool platformFilter, bool addToken,
                                         bool fallbackToStable, int timeoutMs)
{
    fetchAppPackageUrls(QUrl::fromUserInput(urlText), platformFilter, addToken, fallbackToStable, timeoutMs);
}

void DownloadBinary::fetchAppPackageUrls(const QUrl &url, bool platformFilter, bool addToken, bool fallbackToStable,
                                         int timeoutMs)
{
    listAppPackages(url, platformFilter, addToken, fallbackToStable, timeoutMs,
                    [this](const QList<QUrl> &addresses, const QList<UpdateAsset> &entries) {
                        emit appPackagesReady(addresses, entries);
                    });
}

void DownloadBinary::listAppPackages(const QUrl &url, bool platformFilter, bool addToken, bool fallbackToStable,
                                     int timeoutMs, AppPackages done)
{
    auto job = std::make_shared<AppListJob>();
    job->url = url;
    job->appId = appIdText();
    job->appVersion = appVersionText();
    job->stage = m_currentBuildStamp > 0 ? QStringLiteral("TESTING") : QStringLiteral("STABLE");
    job->timeoutMs = timeoutMs;
    job->platformFilter = platformFilter;
    job->addToken = addToken;
    job->fallbackToStable = fallbackToStable;
    job->done = std::move(done);
    postAppList(job);
}

void DownloadBinary::postAppList(const std::shared_ptr<AppListJob> &job)
{
    job->entries.clear();
    job->links.clear();
    job->urls.clear();
    job->token = profileToken(job->appId, job->appVersion, job->stage);

    QUrl requestUrl = job->url;
    QUrlQuery query(job->url);
    query.addQueryItem(QStringLiteral("app_id"), job->appId);
    query.addQueryItem(QStringLiteral("app_version"), job->appVersion);
    query.addQueryItem(QStringLiteral("app_stage"), job->stage);
    query.addQueryItem(QStringLiteral("token"), job->token);
    requestUrl.setQuery(query);
    const QByteArray body = query.query(QUrl::FullyEncoded).toUtf8();

    logLine(QStringLiteral("[INFO] Download Binary :: wzapps list :: send POST %1 :: %2 -- %3")
                .arg(job->stage, maskToken(requestUrl.toString()), maskToken(QString::fromUtf8(body))));

    QNetworkRequest request(requestUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("AutoUpdate/%1").arg(m_currentVersionText));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(job->timeoutMs);
    request.setSslConfiguration(tlsConfiguration());

    QNetworkReply *reply = m_network->post(request, body);
    limitReply(reply);
    callOnce(reply, [this, reply, job] { onAppListFinished(reply, job); });
}

void DownloadBinary::onAppListFinished(QNetworkReply *reply, const std::shared_ptr<AppListJob> &job)
{
    const QString &stage = job->stage;
    QByteArray bytes;
    QString errorText;
    const bool read = readBounded(reply, &bytes, &errorText);
    reply->deleteLater();

    logLine(QStringLiteral("[INFO] Download Binary :: wzapps list :: POST %1 :: body %2")
                .arg(stage, PageText::for_log(maskToken(QString::fromUtf8(bytes)))));

    bool found = false;
    if (!read) {
        logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: error %2").arg(stage, errorText));
    } else {
        AppListReply list;
        switch (AppListReply::read(bytes, job->platformFilter, &list)) {
        case AppListReply::Outcome::EmptyBody:
            logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: empty body").arg(stage));
            break;
        case AppListReply::Outcome::InvalidJson:
            logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: invalid JSON").arg(stage));
            break;
        case AppListReply::Outcome::ReturnCode:
            logLine(QStringLiteral("[WARN] Download Binary :: wzapps list :: POST %1 :: wzreturncode != 0").arg(stage));
            break;
        case AppListReply::Outcome::Read:
            job->entries = list.entries;
            job->links = list.links;
            job->urls = list.urls;
            found = !job->entries.isEmpty();
            break;
        }
    }
    if (!found && stage == QLatin1String("TESTING") && job->fallbackToStable) {
        job->stage = QStringLiteral("STABLE");
        postAppList(job);
        return;
    }
    if (!found) {
        job->done({}, {});
        return;
    }
    resolveAppPackages(job);
}

void DownloadBinary::resolveAppPackages(const std::shared_ptr<AppListJob> &job)
{
    const QUrl &url = job->url;
    QUrl base = url;
    base.setPath(QString());
    base.setQuery(QString());
    base.setFragment(QString());

    QList<QUrl> addresses;
    QList<UpdateAsset> kept;
    QSet<QString> seen;
    for (int i = 0; i < job->entries.size(); ++i) {
        QUrl candidate;
        if (!job->links.at(i).isEmpty())
            candidate = base.resolved(QUrl(job->links.at(i), QUrl::TolerantMode));
        if (!candidate.isValid())
            candidate = job->urls.at(i);
        if (!candidate.isValid() || candidate.scheme().isEmpty())
            continue;
        // The token leaves the list's own server only over verified https.
        const bool sameServer = candidate.scheme() == url.scheme() && candidate.host() == url.host()
                                && candidate.port(-1) == url.port(-1);
        if (job->addToken && (sameServer || candidate.scheme() == QLatin1String("https"))) {
            QUrlQuery q(candidate);
            if (!q.hasQueryItem(QStringLiteral("token"))) {
                q.addQueryItem(QStringLiteral("token"), job->token);
                candidate.setQuery(q);
            }
        }
        const QString identity = candidate.toString(QUrl::FullyEncoded);
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        addresses.append(candidate);
        kept.append(job->entries.at(i));
    }
    if (addresses.isEmpty())
        kept.clear();
    job->done(addresses, kept);
}
