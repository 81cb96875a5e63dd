#include "releaseindex.h"

#include "updaterules.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace {

QString textOf(const QJsonObject &o, const char *key)
{
    return UpdateAsset::jsonText(o, key);
}

QUrl urlOf(const QString &text)
{
    return UpdateAsset::urlOf(text);
}

QString typeOf(const QJsonObject &o)
{
    return textOf(o, "type").toLower();
}

bool readDocument(const QByteArray &body, QJsonDocument *document)
{
    QJsonParseError error{};
    *document = QJsonDocument::fromJson(body, &error);
    return error.error == QJsonParseError::NoError;
}

} // namespace

QList<UpdateAsset> ReleaseIndex::parseIndex(const QByteArray &body)
{
    QList<UpdateAsset> assets;
    QJsonDocument document;
    if (!readDocument(body, &document))
        return assets;

    if (document.isObject()) {
        const QJsonObject o = document.object();
        UpdateAsset a;
        a.name = textOf(o, "name");
        a.url = urlOf(textOf(o, "url"));
        a.sha256 = textOf(o, "sha256");
        const QString file = !a.name.isEmpty() ? a.name : QFileInfo(a.url.path(QUrl::FullyDecoded)).fileName();
        a.packageType = UpdateAsset::suffixOf(file);
        a.versionText = textOf(o, "version");
        a.version = UpdateRules::versionFromText(a.versionText);
        a.buildStamp = UpdateRules::buildStampFromText(a.versionText);
        assets.append(a);
        return assets;
    }
    if (!document.isArray())
        return assets;

    const QJsonArray array = document.array();
    QString releaseVersion;
    QDateTime releasedAt;
    for (const QJsonValue &v : array) {
        if (v.isObject() && typeOf(v.toObject()) == QLatin1String("metadata")) {
            const QJsonObject meta = v.toObject();
            releaseVersion = textOf(meta, "version");
            releasedAt = QDateTime::fromString(textOf(meta, "released_at"), Qt::ISODate);
            break;
        }
    }
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QString type = typeOf(o);
        if (type == QLatin1String("metadata") || type == QLatin1String("changelog"))
            continue;
        UpdateAsset a = UpdateAsset::fromJsonEntry(o);
        a.packageType = UpdateAsset::suffixOf(a.name);
        const QString slug = textOf(o, "slug");
        if (!slug.isEmpty()) {
            if (a.arch.isEmpty())
                a.arch = UpdateRules::platformTagFromSlug(slug);
            if (a.distroRelease < 0)
                a.distroRelease = UpdateRules::ubuntuReleaseFromSlug(slug);
            if (a.id.isEmpty())
                a.id = slug;
        }
        if (!releaseVersion.isEmpty())
            a.applyVersionText(releaseVersion);
        else
            a.deriveVersionFromName();
        if (releasedAt.isValid())
            a.releasedAt = releasedAt;
        if (a.url.isValid())
            assets.append(a);
    }
    return assets;
}

QUrl ReleaseIndex::changelogUrlFromIndex(const QByteArray &body)
{
    QJsonDocument document;
    if (!readDocument(body, &document) || !document.isArray())
        return QUrl();
    const QJsonArray array = document.array();
    for (const QJsonValue &v : array) {
        if (v.isObject() && typeOf(v.toObject()) == QLatin1String("metadata")) {
            const QUrl u = urlOf(textOf(v.toObject(), "changelog_url"));
            if (u.isValid())
                return u;
            break;
        }
    }
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        if (typeOf(o) != QLatin1String("changelog")
            && textOf(o, "name").compare(QLatin1String("CHANGELOG.md"), Qt::CaseInsensitive) != 0)
            continue;
        const QUrl u = urlOf(textOf(o, "url"));
        if (u.isValid())
            return u;
    }
    return QUrl();
}

QStringList ReleaseIndex::parseTrackListing(const QString &body)
{
    static const QRegularExpression href(QStringLiteral("href=['\"](\\d+\\.\\d+)/['\"]"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anchor(QStringLiteral(">(\\d+\\.\\d+)/<"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression key(QStringLiteral("<Key>(\\d+\\.\\d+)/</Key>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList tracks;
    for (const QRegularExpression *re : {&href, &anchor, &key}) {
        QRegularExpressionMatchIterator it = re->globalMatch(body);
        while (it.hasNext())
            tracks.append(it.next().captured(1));
    }
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                [](const QString &t) { return !UpdateRules::isTrackText(t); }),
                 tracks.end());
    return tracks;
}

QStringList ReleaseIndex::sortedTracks(const QStringList &tracks)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &t : tracks) {
        if (!seen.contains(t)) {
            seen.insert(t);
            unique.append(t);
        }
    }
    std::sort(unique.begin(), unique.end(), UpdateRules::trackLessThan);
    return unique;
}

QString ReleaseIndex::chooseTrack(const QStringList &sorted, const QString &own)
{
    if (sorted.isEmpty() || sorted.contains(own))
        return own;
    const QVersionNumber ownValue = UpdateRules::trackValue(own);
    QString best;
    for (const QString &t : sorted) {
        const QVersionNumber v = UpdateRules::trackValue(t);
        if (v > ownValue)
            continue;
        if (best.isEmpty() || v > UpdateRules::trackValue(best))
            best = t;
    }
    return best.isEmpty() ? sorted.last() : best;
}

QString ReleaseIndex::readUpgradeMarker(const QByteArray &body, const QStringList &tracks, const QString &ownTrack)
{
    QJsonDocument document;
    if (!readDocument(body, &document) || !document.isObject())
        return QString();
    const QString target = document.object().value(QLatin1String("upgrade_to")).toString().trimmed();
    if (!UpdateRules::isTrackText(target) || !tracks.contains(target))
        return QString();
    if (!(UpdateRules::trackValue(target) > UpdateRules::trackValue(ownTrack)))
        return QString();
    return target;
}

UpdateAsset ReleaseIndex::chooseAsset(const QList<UpdateAsset> &list, const QRegularExpression &filter, int lts,
                                      const QString &packetType)
{
    QList<UpdateAsset> platform;
    for (const UpdateAsset &a : list) {
        if (a.arch.compare(UpdateRules::platformTag(), Qt::CaseInsensitive) == 0)
            platform.append(a);
    }
    if (platform.isEmpty())
        return UpdateAsset();

    if (filter.isValid() && !filter.pattern().isEmpty()) {
        QList<UpdateAsset> matching;
        for (const UpdateAsset &a : platform) {
            if (filter.match(a.name).hasMatch() || filter.match(a.id).hasMatch())
                matching.append(a);
        }
        if (!matching.isEmpty())
            platform = matching;
    }
    if (lts > 0) {
        QList<UpdateAsset> distro;
        for (const UpdateAsset &a : platform) {
            if (a.distroRelease == lts)
                distro.append(a);
        }
        if (!distro.isEmpty())
            platform = distro;
    }

    const QString type = packetType.trimmed().toLower();
    QList<UpdateAsset> candidates;
    if (type == QLatin1String("rpm") || type == QLatin1String("deb")) {
        for (const UpdateAsset &a : platform) {
            if (a.packageType.compare(type, Qt::CaseInsensitive) == 0)
                candidates.append(a);
        }
    }
    if (candidates.isEmpty()) {
        for (const UpdateAsset &a : platform) {
            if (a.packageType.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0)
                candidates.append(a);
        }
    }
    if (candidates.isEmpty())
        candidates = platform;

    UpdateAsset best = candidates.first();
    for (const UpdateAsset &c : std::as_const(candidates)) {
        const bool cMatches = c.distroRelease == lts;
        const bool bestMatches = best.distroRelease == lts;
        if (lts <= 0 || cMatches == bestMatches) {
            if (assetKeyGreater(assetOrderKey(c), assetOrderKey(best)))
                best = c;
        } else if (cMatches) {
            best = c;
        }
    }
    return best;
}

UpdateAsset ReleaseIndex::newest(const QList<UpdateAsset> &list)
{
    if (list.isEmpty())
        return UpdateAsset();
    UpdateAsset best = list.first();
    for (const UpdateAsset &a : list) {
        if (assetKeyGreater(assetOrderKey(a), assetOrderKey(best)))
            best = a;
    }
    return best;
}
