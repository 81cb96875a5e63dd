/*
 * Offers a package from a server's own list for installation, and separately publishes the newest
 * stable packages of the online listing. The first path runs from checkServerAppUpdate through the
 * user's answer to downloadServerPackage, and it closes with serverAppUpdateEnded when nothing is
 * offered, the user declines or the download is over. The second makes two GETs through
 * fetchBytes, the track listing and then the index, and reports through onlineListReady, with an
 * empty list on failure. Both take the running version from m_currentVersion.
 */
#include "downloadbinary.h"

#include "http_singleton.h"
#include "logger.h"
#include "pagetext.h"
#include "releaseindex.h"
#include "updateprompter.h"
#include "updaterules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

constexpr int kRecorderListTimeoutMs = 2000;
constexpr int kOnlineGetTimeoutMs = 15000;

// The slash keeps the last segment of base: /apps with the tail x/ gives /apps/x/. Reading and
// writing the path decoded lets setPath encode it once, so an escaped space in base does not end
// up escaped twice.
QUrl withPath(const QUrl &base, const QString &tail)
{
    QUrl url = base;
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + tail, QUrl::DecodedMode);
    return url;
}

bool sameEntry(const UpdateAsset &a, const UpdateAsset &b)
{
    // The first identifier that a carries decides alone: if a has an id and b has none, they
    // differ, even with equal addresses.
    if (!a.id.isEmpty())
        return a.id == b.id;
    if (!a.idSha256.isEmpty())
        return a.idSha256 == b.idSha256;
    return a.url == b.url && a.sha256 == b.sha256 && a.name == b.name;
}

} // namespace

void DownloadBinary::checkServerAppUpdate(const QUrl &appListUrl)
{
    Http_singleton::instance()->set_update_available(true);
    listAppPackages(appListUrl, true, true, true, kRecorderListTimeoutMs,
                    [this, appListUrl](const QList<QUrl> &found, const QList<UpdateAsset> &listed) {
                        offerServerPackage(appListUrl, found, listed);
                    });
}

void DownloadBinary::offerServerPackage(const QUrl &appListUrl, const QList<QUrl> &found,
                                        const QList<UpdateAsset> &listed)
{
    // Only what this list may offer: https, from the recorder or the maker's server.
    QList<UpdateAsset> entries;
    QList<QUrl> addresses;
    int refused = 0;
    // found and listed are parallel, address i belonging to entry i. The shorter one bounds the
    // loop, and both results grow together so their indexes still match below.
    for (int i = 0; i < found.size() && i < listed.size(); ++i) {
        if (packageAddressAllowed(found.at(i), appListUrl)) {
            addresses.append(found.at(i));
            entries.append(listed.at(i));
        } else if (refused++ == 0) {
            logLine(QStringLiteral("[WARN] Auto Update :: package address refused, https from %1 only :: %2")
                        .arg(appListUrl.host(), PageText::for_log(maskToken(found.at(i).toString()))));
        }
    }
    if (addresses.isEmpty() || entries.isEmpty()) {
        logText("[INFO] Auto Update :: no update available (wzapps)");
        emit serverAppUpdateEnded();
        return;
    }
    const UpdateAsset newest = ReleaseIndex::newest(entries);
    const AssetOrderKey newestKey = assetOrderKey(newest);
    const AssetOrderKey current{m_currentVersion, UpdateRules::releaseTimeKey(m_buildTime, m_currentBuildStamp)};
    // Strictly greater is required, so a package with the same key as the running build is not
    // offered.
    if (!assetKeyGreater(newestKey, current)) {
        logLine(QStringLiteral("[INFO] Auto Update :: wzapps :: remote <= current ") + QChar(0x2192)
                + QStringLiteral(" skip"));
        emit serverAppUpdateEnded();
        return;
    }
    // Several entries can share the newest key. chooseAsset sees only those, so an older entry
    // cannot win.
    QList<UpdateAsset> candidates;
    for (const UpdateAsset &e : std::as_const(entries)) {
        if (assetOrderKey(e) == newestKey)
            candidates.append(e);
    }
    const UpdateAsset chosen = chooseAsset(candidates);
    // chooseAsset returns an entry without its index, so the entry is looked up again to find the
    // address that passed the check above; a match at index 2 takes addresses.at(2).
    QUrl address = addresses.first();
    for (int i = 0; i < entries.size() && i < addresses.size(); ++i) {
        if (sameEntry(chosen, entries.at(i))) {
            address = addresses.at(i);
            break;
        }
    }
    m_latestAsset = chosen;
    m_remoteVersion = newest.version;
    m_channel.clear();
    m_changelogUrl = QUrl();
    m_packageSource = appListUrl;

    UpdatePrompter::InstallQuestion question;
    question.title = tr("Mise à jour disponible");
    question.informative = tr("Télécharger et installer maintenant ?");
    QString available = newest.version.toString();
    if (chosen.buildStamp > 0)
        available += QStringLiteral(" ( ") + UpdateRules::formatDateNumber(chosen.buildStamp) + QLatin1Char(')');
    question.text = tr("Version actuelle : %1\nVersion disponible : %2").arg(currentVersionLabel(), available);
    // An unnamed entry shows the last segment of its URL: /apps/tool.pkg gives tool.pkg. If that
    // is empty too, the line is left out.
    const QString file = !chosen.name.isEmpty() ? chosen.name : QFileInfo(chosen.url.path()).fileName();
    if (!file.isEmpty())
        question.text += tr("\nFichier : %1").arg(file);
    question.text += tr("\nTaille : %1").arg(chosen.size > 0 ? UpdateRules::formatByteSize(chosen.size) : tr("inconnue"));
    if (!chosen.arch.isEmpty())
        question.text += tr("\nPlateforme : %1").arg(chosen.arch);
    if (!chosen.sha256.isEmpty())
        question.detailed = tr("SHA-256 : %1").arg(chosen.sha256);

    // The answer may come after this object is gone; the guard is then null and nothing is
    // emitted. address and sha256 are captured by value because the locals end with this call.
    QPointer<DownloadBinary> self(this);
    const QString sha256 = chosen.sha256;
    UpdatePrompter::current()->askInstall(question, [self, address, sha256](bool yes) {
        if (!self)
            return;
        if (!yes) {
            emit self->serverAppUpdateEnded();
            return;
        }
        self->downloadServerPackage(address, sha256);
    });
}

void DownloadBinary::downloadServerPackage(const QUrl &address, const QString &sha256)
{
    // The run ends with the download: failed, unverified, or handed to the
    // desktop (a refusal is told first). Its connections go with it.
    auto *run = new QObject(this);
    // Disconnecting before the signal makes the first outcome the only one that ends the run. run
    // is the context of the slot being executed, hence deleteLater and not delete.
    auto end = [this, run] {
        disconnect(this, nullptr, run, nullptr);
        run->deleteLater();
        emit serverAppUpdateEnded();
    };
    connect(this, &DownloadBinary::downloadFailed, run, end);
    connect(this, &DownloadBinary::verificationFailed, run, end);
    connect(this, &DownloadBinary::installerLaunched, run, end);
    connect(this, &DownloadBinary::installerLaunchFailed, run, [end](const QString &notOpened) {
        UpdatePrompter::current()->inform(tr("Mise à jour téléchargée"), notOpened);
        end();
    });
    // Started after the connections, so a failure reported during this call still ends the run.
    startAssetDownload(address, QString(), sha256, true, true, true);
}

// done gets either the body with an empty error, or an empty body with the failure text. A partial
// body is dropped, so callers need only test the body for emptiness.
void DownloadBinary::fetchBytes(const QUrl &url, Fetched done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("AutoUpdate/%1").arg(QCoreApplication::applicationVersion()));
    // An https request may not be redirected to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Counts time without any bytes moving, not the length of the whole transfer.
    request.setTransferTimeout(kOnlineGetTimeoutMs);
    request.setSslConfiguration(tlsConfiguration());
    QNetworkReply *reply = m_network->get(request);
    limitReply(reply);
    callOnce(reply, [reply, done] {
        QByteArray bytes;
        QString failure;
        if (!readBounded(reply, &bytes, &failure))
            bytes.clear();
        else
            failure.clear();
        reply->deleteLater();
        done(bytes, failure);
    });
}

void DownloadBinary::fetchOnlineList()
{
    const QUrl listing = withPath(QUrl::fromUserInput(Http_singleton::get_apps_url()), appIdText() + QLatin1Char('/'));
    logLine(QStringLiteral("[INFO] Download Binary :: online list :: GET %1").arg(listing.toString()));
    fetchBytes(listing, [this, listing](const QByteArray &body, const QString &error) {
        onOnlineListing(listing, body, error);
    });
}

void DownloadBinary::onOnlineListing(const QUrl &listing, const QByteArray &body, const QString &error)
{
    if (body.isEmpty()) {
        logLine(QStringLiteral("[WARN] Download Binary :: online list :: listing vide :: %1").arg(error));
        emit onlineListReady({});
        return;
    }
    const QStringList tracks = ReleaseIndex::sortedTracks(ReleaseIndex::parseTrackListing(QString::fromUtf8(body)));
    const QString track = ReleaseIndex::chooseTrack(tracks, UpdateRules::trackOfVersion(m_currentVersion));
    if (track.isEmpty()) {
        logText("[WARN] Download Binary :: online list :: aucun track utilisable");
        emit onlineListReady({});
        return;
    }
    // The address builds on the listing's own: track T gives T/STABLE/index.json below it. The
    // track is passed along for the log lines of the next step.
    fetchBytes(withPath(listing, track + QStringLiteral("/STABLE/index.json")),
               [this, track](const QByteArray &index, const QString &indexError) {
                   onOnlineIndex(track, index, indexError);
               });
}

void DownloadBinary::onOnlineIndex(const QString &track, const QByteArray &index, const QString &error)
{
    if (index.isEmpty()) {
        logLine(QStringLiteral("[WARN] Download Binary :: online list :: index STABLE vide :: %1").arg(error));
        emit onlineListReady({});
        return;
    }
    const QList<UpdateAsset> assets = ReleaseIndex::parseIndex(index);
    if (assets.isEmpty()) {
        logLine(QStringLiteral("[WARN] Download Binary :: online list :: pas d'assets STABLE pour track %1").arg(track));
        emit onlineListReady({});
        return;
    }
    // The newest key is taken over all assets, before the filter. If the newest release has no
    // usable address the result is empty; older packages do not take its place.
    const AssetOrderKey newestKey = assetOrderKey(ReleaseIndex::newest(assets));
    QList<UpdateAsset> kept;
    for (const UpdateAsset &a : assets) {
        if (a.name.compare(QLatin1String("CHANGELOG.md"), Qt::CaseInsensitive) != 0 && assetOrderKey(a) == newestKey
            && a.url.isValid())
            kept.append(a);
    }
    if (kept.isEmpty()) {
        logText("[WARN] Download Binary :: online list :: aucune URL valide pour la dernière version");
        emit onlineListReady({});
        return;
    }
    logLine(QStringLiteral("[INFO] Download Binary :: online list :: %1 asset(s) version %2 (track %3)")
                .arg(QString::number(kept.size()), kept.first().versionText, track));
    emit onlineListReady(kept);
}
