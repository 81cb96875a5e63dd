/*
 * Looks for a newer package on the update server through a chain of asynchronous requests.
 * checkForUpdates() fetches the track listing, then the index of one channel after another until
 * one offers an update. finishPhase() stores that result and may probe an upgrade marker, which
 * starts a second phase on another track; emitCheckResult() then reports one outcome.
 * m_currentReply holds the request under way and m_phase tells whether a failure ends the check
 * (0) or only the major upgrade search (1). Each reply must pass through limitReply() right after
 * it is created, since readBounded() fails without it.
 */
#include "downloadbinary.h"

#include "boundedread.h"
#include "http_singleton.h"
#include "logger.h"
#include "networkaccessmanager.h"
#include "pagetext.h"
#include "releaseindex.h"
#include "updaterules.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslCertificate>
#include <QTimeZone>

namespace {

constexpr int kCheckTimeoutMs = 15000;
constexpr int kMarkerTimeoutMs = 8000;
constexpr char kBuildTime[] = "2026-09-14T09:02:09Z";

// Appends to the path whether or not the base ends in a slash: "/apps" and "/apps/" with the tail
// "x/" both give "/apps/x/". The tail is taken as decoded text, so a "%" in it is encoded, not
// read as an escape.
QUrl withPath(const QUrl &base, const QString &tail)
{
    QUrl url = base;
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + tail, QUrl::DecodedMode);
    return url;
}

} // namespace

DownloadBinary::DownloadBinary(QString versionText, QObject *parent) : QObject(parent)
{
    setCurrentVersionText(versionText);
    init();
}

// The given id replaces the product name when checkForUpdates() builds the listing address.
DownloadBinary::DownloadBinary(QString versionText, QString appId, QObject *parent) : QObject(parent)
{
    setCurrentVersionText(versionText);
    init();
    m_appId = appId;
}

void DownloadBinary::init()
{
    m_buildTime = buildTime();
    m_network = new QNetworkAccessManager(this);
}

DownloadBinary::~DownloadBinary()
{
    abortDownload();
    closeProgressDialog();
    // Replies still under way go with the network object, after this one:
    // none of them reaches a step of a checker that is gone.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        disconnect(reply, nullptr, this, nullptr);
}

QDateTime DownloadBinary::buildTime()
{
    QDateTime t = QDateTime::fromString(QLatin1String(kBuildTime), Qt::ISODate);
    return t.toUTC();
}

// Version and build stamp are both derived from this text, so the three change together only here.
void DownloadBinary::setCurrentVersionText(const QString &text)
{
    m_currentVersionText = text;
    m_currentVersion = UpdateRules::versionFromText(text);
    m_currentBuildStamp = UpdateRules::buildStampFromText(text);
}

// The additional authorities are added to the system's, not put in their place.
QSslConfiguration DownloadBinary::tlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The maker's embedded authority signs its servers' and recorders' certificates.
    QList<QSslCertificate> authorities = tls.caCertificates() + NetworkAccessManager::embeddedAuthority();
    const QString extra = Http_singleton::get_maker_ca_file();
    // FixedString keeps characters such as "*" or "[" in the file's path from being read as a
    // wildcard.
    if (!extra.isEmpty())
        authorities += QSslCertificate::fromPath(extra, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    tls.setCaCertificates(authorities);
    return tls;
}

// The host must be that of the index that named the package or that of the configured apps
// address. An https address on the index's host passes; the same one over http, or on a third
// host, does not. Ports are not compared.
bool DownloadBinary::packageAddressAllowed(const QUrl &package, const QUrl &source)
{
    if (!package.isValid() || package.scheme() != QLatin1String("https") || package.host().isEmpty())
        return false;
    const QString host = package.host();
    return host.compare(source.host(), Qt::CaseInsensitive) == 0
           || host.compare(QUrl::fromUserInput(Http_singleton::get_apps_url()).host(), Qt::CaseInsensitive) == 0;
}

// Keeps the order of the list. However many addresses are refused, one line is logged with their
// count and the first of them: three refusals give "3" and one address.
QList<UpdateAsset> DownloadBinary::offeredPackages(const QList<UpdateAsset> &assets, const QUrl &source) const
{
    QList<UpdateAsset> offered;
    int refused = 0;
    QString first;
    for (const UpdateAsset &a : assets) {
        if (packageAddressAllowed(a.url, source)) {
            offered.append(a);
        } else if (refused++ == 0) {
            first = a.url.toString();
        }
    }
    if (refused > 0)
        logLine(QStringLiteral("[WARN] Auto Update :: %1 package address(es) refused, https from %2 only :: %3")
                    .arg(QString::number(refused), source.host(), PageText::for_log(maskToken(first))));
    return offered;
}

// The reader is a child of the reply and is freed with it, which is why no pointer is kept;
// BoundedRead::of() finds it again.
void DownloadBinary::limitReply(QNetworkReply *reply)
{
    new BoundedRead(reply, MaxIndexBytes);
}

// An empty text means the reply was not refused. tooLarge() first reads what is still buffered, so
// a reply that has already finished is measured as well.
QString DownloadBinary::refusal(QNetworkReply *reply)
{
    BoundedRead *read = BoundedRead::of(reply);
    if (!read || !read->tooLarge())
        return QString();
    logLine(QStringLiteral("[WARN] Auto Update :: reply refused, over %1 bytes :: %2")
                .arg(QString::number(read->cap()), maskToken(reply->url().toString())));
    return tr("Réponse du serveur trop volumineuse (plus de %1).").arg(UpdateRules::formatByteSize(read->cap()));
}

// The size refusal is looked at before the network error: refusing aborts the reply, and the error
// text of that abort would hide the real reason.
bool DownloadBinary::readBounded(QNetworkReply *reply, QByteArray *body, QString *failure)
{
    const QString refused = refusal(reply);
    BoundedRead *read = BoundedRead::of(reply);
    *body = read ? read->body() : QByteArray();
    if (!refused.isEmpty()) {
        *failure = refused;
        return false;
    }
    if (!read || reply->error() != QNetworkReply::NoError) {
        *failure = reply->errorString();
        return false;
    }
    return true;
}

// A refused address becomes an empty one, so the check goes on and only the changelog is lost. An
// invalid address is returned unchanged and without a log line.
QUrl DownloadBinary::changelogAddress(const QUrl &address, const QUrl &index)
{
    if (!address.isValid() || packageAddressAllowed(address, index))
        return address;
    logLine(QStringLiteral("[WARN] Auto Update :: changelog address refused, https from %1 only :: %2")
                .arg(index.host(), PageText::for_log(maskToken(address.toString()))));
    return QUrl();
}

// Meaningful once a result has been emitted: during a check m_latestAsset can hold a candidate
// that has not been compared yet.
bool DownloadBinary::hasPendingUpdate() const
{
    return m_latestAsset && m_latestAsset->url.isValid();
}

QString DownloadBinary::currentStageSuffix() const
{
    return UpdateRules::stageSuffix(m_currentVersionText, m_currentBuildStamp);
}

QString DownloadBinary::currentVersionLabel() const
{
    return m_currentVersion.toString() + currentStageSuffix();
}

// Channel and build date are added only when known: version 5.2.0 from STABLE without a stamp
// reads "version 5.2.0 stable", translated.
QString DownloadBinary::updateSummary() const
{
    if (m_remoteVersion.isNull())
        return QString();
    QString summary = tr("version %1").arg(m_remoteVersion.toString());
    if (!m_channel.isEmpty())
        summary += QLatin1Char(' ') + m_channel.toLower();
    if (m_latestAsset && m_latestAsset->buildStamp > 0)
        summary += QStringLiteral(" (") + UpdateRules::formatDateNumber(m_latestAsset->buildStamp) + QLatin1Char(')');
    return summary;
}

UpdateAsset DownloadBinary::chooseAsset(const QList<UpdateAsset> &list) const
{
    return ReleaseIndex::chooseAsset(list, m_assetFilter, UpdateRules::ltsReleaseFromText(Http_singleton::app_version()),
                                     Http_singleton::instance()->get_packet_type());
}

QNetworkRequest DownloadBinary::checkRequest(const QUrl &url, int timeoutMs) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("AutoUpdate/%1").arg(m_currentVersionText));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    request.setSslConfiguration(tlsConfiguration());
    return request;
}

// Runs slot once, whichever comes first: the finished signal, or the test below for a reply that
// ended before the connection was made. The mark is set before slot() runs, so a finished signal
// that arrives meanwhile is ignored.
void DownloadBinary::callOnce(QNetworkReply *reply, std::function<void()> slot)
{
    reply->setProperty("handled", false);
    connect(reply, &QNetworkReply::finished, this, [reply, slot] {
        if (reply->property("handled").toBool())
            return;
        reply->setProperty("handled", true);
        slot();
    });
    if (reply->isFinished() && !reply->property("handled").toBool()) {
        reply->setProperty("handled", true);
        slot();
    }
}

// Called from the reply's own finished handler, hence deleteLater(). m_currentReply is cleared
// only if it still is this reply, because advanceChannel() may already have stored the next one
// there.
void DownloadBinary::releaseReply(QNetworkReply *r)
{
    r->deleteLater();
    if (m_currentReply == r)
        m_currentReply.clear();
}

void DownloadBinary::checkForUpdates()
{
    // The folder is the first five hex digits of the code's MD5, "_" and the code without spaces:
    // "My App" is looked up under a name ending in "_MyApp/".
    QString code = m_appId.isEmpty() ? Http_singleton::product_name() : m_appId;
    code.remove(QLatin1Char(' '));
    const QString prefix =
        QString::fromLatin1(QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Md5).toHex().left(5));
    m_listingUrl = withPath(QUrl::fromUserInput(Http_singleton::get_apps_url()),
                            prefix + QLatin1Char('_') + code + QLatin1Char('/'));
    resetCheckState();
    abortDownload();

    emit updateCheckStarted(m_listingUrl);
    QNetworkReply *reply = m_network->get(checkRequest(m_listingUrl, kCheckTimeoutMs));
    m_currentReply = reply;
    limitReply(reply);
    connect(reply, &QNetworkReply::errorOccurred, this, [] {});
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadBinary::handleSslErrors);
    callOnce(reply, [this, reply] { onTrackListFinished(reply); });
}

void DownloadBinary::resetCheckState()
{
    m_track.clear();
    m_channelList.clear();
    m_channelIndex = 0;
    m_channel.clear();
    m_trackList.clear();
    m_testingAllowed = false;
    m_devAllowed = false;
    m_phase = 0;
    m_latestFound = false;
    m_majorFound = false;
    m_normalAsset.reset();
    m_normalVersion = QVersionNumber();
    m_normalChannel.clear();
    m_normalChangelogUrl = QUrl();
    m_majorAsset.reset();
    m_majorVersion = QVersionNumber();
    m_majorChannel.clear();
    m_majorChangelogUrl = QUrl();
}

// The order is the search order: STABLE is asked first, and the others only while no update has
// been found.
void DownloadBinary::buildChannelList()
{
    m_channelList = {QStringLiteral("STABLE")};
    if (m_testingAllowed)
        m_channelList << QStringLiteral("TESTING");
    if (m_devAllowed)
        m_channelList << QStringLiteral("DEV");
    m_channelIndex = 0;
}

QUrl DownloadBinary::indexUrl(const QString &track, const QString &channel) const
{
    return withPath(m_listingUrl, track + QLatin1Char('/') + channel + QStringLiteral("/index.json"));
}

void DownloadBinary::onTrackListFinished(QNetworkReply *r)
{
    QByteArray body;
    QString error;
    if (!readBounded(r, &body, &error)) {
        releaseReply(r);
        emit updateCheckFailed(error);
        return;
    }
    const QStringList tracks = ReleaseIndex::sortedTracks(ReleaseIndex::parseTrackListing(QString::fromUtf8(body)));
    // The installed version's own track guides the choice; the whole list is kept because the
    // upgrade marker is later read against it.
    const QString own = UpdateRules::trackOfVersion(m_currentVersion);
    m_track = ReleaseIndex::chooseTrack(tracks, own);
    m_trackList = tracks;

    const QString appVersion = Http_singleton::app_version();
    // A build stamp or either mark in the program's version opens TESTING; DEV needs "-dev." in
    // one of the two version texts.
    m_testingAllowed = m_currentBuildStamp > 0 || appVersion.contains(QLatin1String(".DEV"))
                       || appVersion.contains(QLatin1String(".patch"));
    m_devAllowed = m_currentVersionText.contains(QLatin1String("-dev."), Qt::CaseInsensitive)
                   || appVersion.contains(QLatin1String("-dev."), Qt::CaseInsensitive);
    buildChannelList();
    m_channel = m_channelList.first();
    requestIndex(indexUrl(m_track, m_channel));
    r->deleteLater();
}

void DownloadBinary::requestIndex(const QUrl &url)
{
    // Drops the previous request first, so only one reply at a time can drive the check.
    abortDownload();
    m_indexUrl = url;
    emit updateCheckStarted(url);
    QNetworkReply *reply = m_network->get(checkRequest(url, kCheckTimeoutMs));
    m_currentReply = reply;
    limitReply(reply);
    connect(reply, &QNetworkReply::errorOccurred, this, [] {});
    connect(reply, &QNetworkReply::sslErrors, this, &DownloadBinary::handleSslErrors);
    callOnce(reply, [this, reply] { onMetaJsonFinished(reply); });
}

// Returns false when no channel is left, and the caller must then end the phase. With STABLE and
// TESTING, the first call requests TESTING and the second returns false.
bool DownloadBinary::advanceChannel()
{
    ++m_channelIndex;
    if (m_channelIndex >= m_channelList.size())
        return false;
    m_channel = m_channelList.at(m_channelIndex);
    requestIndex(indexUrl(m_track, m_channel));
    return true;
}

// In phase 1 a failure only means that no major upgrade was found, so the result of the first
// phase is still delivered.
void DownloadBinary::failPhase(const QString &error)
{
    if (m_phase == 1)
        finishPhase(false);
    else
        emit updateCheckFailed(error);
}

// An index that can't be read, is empty or has no package for this platform moves on to the next
// channel; the phase fails only when none is left. releaseReply() comes last on each path, after
// the reply's url has been used.
void DownloadBinary::onMetaJsonFinished(QNetworkReply *r)
{
    QByteArray body;
    QString error;
    if (!readBounded(r, &body, &error)) {
        if (!advanceChannel())
            failPhase(error);
        releaseReply(r);
        return;
    }
    m_changelogUrl = changelogAddress(ReleaseIndex::changelogUrlFromIndex(body), r->url());
    const QList<UpdateAsset> assets = ReleaseIndex::parseIndex(body);
    if (assets.isEmpty()) {
        if (!advanceChannel()) {
            if (m_phase == 0)
                m_latestAsset.reset();
            failPhase(tr("JSON vide ou invalide (aucun asset)."));
        }
        releaseReply(r);
        return;
    }
    const UpdateAsset chosen = chooseAsset(offeredPackages(assets, r->url()));
    if (!chosen.url.isValid()) {
        if (!advanceChannel())
            failPhase(tr("Aucun binaire compatible pour cette plateforme."));
        releaseReply(r);
        return;
    }
    // The offer is the package of this platform, decided and labelled by its
    // own version: another platform's newer build offers nothing here.
    m_latestAsset = chosen;
    m_remoteVersion = chosen.version;
    m_packageSource = r->url();

    bool update = false;
    // With testing allowed, a STABLE package of the same version replaces a stamped build: 5.2.0
    // with a stamp is offered the stable 5.2.0, while without a stamp the search goes on. In the
    // other cases equal versions are decided by release time, and a tie is no update.
    if (m_testingAllowed && m_channel == QLatin1String("STABLE")) {
        update = chosen.version > m_currentVersion || (chosen.version == m_currentVersion && m_currentBuildStamp > 0);
    } else {
        const qint64 installed = UpdateRules::releaseTimeKey(m_buildTime, m_currentBuildStamp);
        update = chosen.version > m_currentVersion
                 || (chosen.version == m_currentVersion
                     && UpdateRules::releaseTimeKey(chosen.releasedAt, chosen.buildStamp) > installed);
    }
    if (update)
        finishPhase(true);
    else if (!advanceChannel())
        finishPhase(false);
    releaseReply(r);
}

void DownloadBinary::finishPhase(bool found)
{
    // The second phase ends here and never probes again, so a check follows at most one marker.
    if (m_phase == 1) {
        m_majorFound = found;
        if (found) {
            m_majorAsset = m_latestAsset;
            m_majorVersion = m_remoteVersion;
            m_majorChannel = m_channel;
            m_majorChangelogUrl = m_changelogUrl;
        }
        emitCheckResult();
        return;
    }
    m_latestFound = found;
    if (found) {
        // Copied aside because a second phase overwrites m_latestAsset, m_remoteVersion, m_channel
        // and m_changelogUrl.
        m_normalAsset = m_latestAsset;
        m_normalVersion = m_remoteVersion;
        m_normalChannel = m_channel;
        m_normalChangelogUrl = m_changelogUrl;
    }
    if (!m_majorUpgradeProbe || !m_network || m_listingUrl.isEmpty() || m_trackList.isEmpty()) {
        emitCheckResult();
        return;
    }
    const QUrl marker = withPath(m_listingUrl, m_track + QStringLiteral("/upgrade.json"));
    QNetworkRequest request = checkRequest(marker, kMarkerTimeoutMs);
    // Asks the server itself, so that a cached marker can't decide.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    logLine(QStringLiteral("[INFO] Auto Update :: sonde marqueur :: GET %1").arg(marker.toString()));
    QNetworkReply *reply = m_network->get(request);
    m_currentReply = reply;
    limitReply(reply);
    const QString ownTrack = m_track;
    // No sslErrors slot is connected here: a TLS error fails the reply, and the handler treats
    // that like a missing marker.
    callOnce(reply, [this, reply, ownTrack] { onUpgradeMarkerFinished(reply, ownTrack); });
}

void DownloadBinary::onUpgradeMarkerFinished(QNetworkReply *r, QString ownTrack)
{
    QByteArray body;
    QString error;
    // A failed read and a marker that names no target both give an empty text, which ends the
    // check with the first phase's result.
    const QString target =
        readBounded(r, &body, &error) ? ReleaseIndex::readUpgradeMarker(body, m_trackList, ownTrack) : QString();
    if (target.isEmpty()) {
        releaseReply(r);
        emitCheckResult();
        return;
    }
    logLine(QStringLiteral("[INFO] Auto Update :: montée majeure autorisée :: %1 -> %2").arg(ownTrack, target));
    // The phase is switched before the request, so each later failure is handled as one of the
    // major search.
    m_phase = 1;
    m_track = target;
    buildChannelList();
    m_channel = m_channelList.first();
    if (m_currentReply == r)
        m_currentReply.clear();
    r->deleteLater();
    requestIndex(indexUrl(m_track, m_channel));
}

void DownloadBinary::emitCheckResult()
{
    // An update on the own track wins over a major one. The fields are restored from the saved
    // copies because they may still describe the last package read, not the one being offered.
    if (m_latestFound) {
        m_latestAsset = m_normalAsset;
        m_remoteVersion = m_normalVersion;
        m_channel = m_normalChannel;
        m_changelogUrl = m_normalChangelogUrl;
    } else if (m_majorFound) {
        m_latestAsset = m_majorAsset;
        m_remoteVersion = m_majorVersion;
        m_channel = m_majorChannel;
        m_changelogUrl = m_majorChangelogUrl;
    }
    if ((m_latestFound || m_majorFound) && m_latestAsset) {
        emit updateAvailable(m_currentVersion, m_remoteVersion, QString(), m_latestAsset->url, m_latestAsset->sha256);
        return;
    }
    // The package read last is no offer: nothing is pending after "none".
    m_latestAsset.reset();
    emit noUpdateAvailable(m_currentVersion);
}

// Cancels the request under way without reporting anything. The reply is disconnected before
// abort(), which emits finished at once and would otherwise run the next step of the check.
void DownloadBinary::abortDownload()
{
    ++m_downloadTicket;
    if (QNetworkReply *reply = m_currentReply.data()) {
        m_currentReply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    discardSaveFile();
    m_digest.reset();
}

// A QSaveFile writes beside its target until it is committed, so cancelling leaves an existing
// target file as it was.
void DownloadBinary::discardSaveFile()
{
    if (m_saveFile) {
        m_saveFile->cancelWriting();
        delete m_saveFile;
        m_saveFile = nullptr;
    }
}

void DownloadBinary::closeProgressDialog()
{
    // The prompter's window closes with its handle.
    m_progress.reset();
}

// Errors are never ignored: the request is dropped and its finished handler cut off, so the
// outcome is reported here, once.
void DownloadBinary::handleSslErrors(QList<QSslError> errors)
{
    if (errors.isEmpty())
        return;
    const QString message = tr("Erreur SSL: %1").arg(errors.first().errorString());
    if (QNetworkReply *reply = m_currentReply.data()) {
        m_currentReply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    // Read before discardSaveFile() clears the pointer: an open save file is what tells a download
    // from a check.
    const bool downloading = m_saveFile != nullptr;
    discardSaveFile();
    if (downloading)
        emit downloadFailed(message);
    else if (m_phase == 1)
        finishPhase(false);
    else
        emit updateCheckFailed(message);
    closeProgressDialog();
}
