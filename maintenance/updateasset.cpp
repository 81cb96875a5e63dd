/*
 * Turns JSON entries and version texts into UpdateAsset fields and orders the results. Parsing is
 * lenient: a missing or mistyped JSON value becomes empty text or a zero size, and a text without
 * a version gives a null version with stamp -1. fromJsonEntry fills only the raw fields; the
 * version fields need a later applyVersionText or deriveVersionFromName, and assetOrderKey reads
 * what those leave, together with releasedAt.
 */
#include "updateasset.h"

#include "updaterules.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

UpdateAsset UpdateAsset::fromJsonEntry(const QJsonObject &o)
{
    UpdateAsset a;
    a.name = jsonText(o, "name");
    a.url = urlOf(jsonText(o, "url"));
    a.size = jsonSize(o.value(QLatin1String("size")));
    a.arch = jsonText(o, "arch");
    a.sha256 = jsonText(o, "sha256");
    a.id = jsonText(o, "id");
    a.idSha256 = jsonText(o, "id_sha256");
    return a;
}

QString UpdateAsset::jsonText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

qint64 UpdateAsset::jsonSize(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range stays just inside qint64, since converting a larger double is undefined; NaN
        // fails the comparison and gives 0. Fractions are cut: 1.9 becomes 1.
        return d >= -9.2e18 && d <= 9.2e18 ? qint64(d) : 0;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

QUrl UpdateAsset::urlOf(const QString &text)
{
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::TolerantMode);
}

QString UpdateAsset::suffixOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "app.tar.GZ" gives "gz"; a trailing dot gives an empty suffix.
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

void UpdateAsset::applyVersionText(const QString &text)
{
    // Anchored at the start only, with an optional tail: "1.2.3-rc1" still yields 1.2.3, while
    // "v1.2.3" does not match.
    static const QRegularExpression release(
        QStringLiteral("^(\\d+\\.\\d+\\.\\d+)(?:-(dev|testing|proto)\\.\\d{8}(?:\\.\\d{4})?(?:\\.[0-9A-Za-z]+)?|"
                       "\\.DEV\\d{12})?"),
        QRegularExpression::CaseInsensitiveOption);
    versionText = text;
    const QRegularExpressionMatch m = release.match(text);
    if (m.hasMatch()) {
        version = QVersionNumber::fromString(m.captured(1));
        buildStamp = UpdateRules::buildStampFromText(text);
        stamped = buildStamp >= 0;
    } else {
        version = QVersionNumber();
        buildStamp = -1;
        stamped = false;
    }
}

void UpdateAsset::deriveVersionFromName()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+\\.\\d+\\.\\d+)(?:\\.DEV(\\d{12}))?"));
    static const QRegularExpression lts(QStringLiteral("(\\d{2})LTS"));
    const QRegularExpressionMatch byName = pattern.match(name);
    const QRegularExpressionMatch byId = pattern.match(id);
    // The name wins for version and versionText, but the stamp falls back to the id on its own:
    // name "app_1.2.3.deb" with id "app_1.2.3.DEV123456789012" gives versionText "1.2.3" and
    // buildStamp 123456789012.
    if (byName.hasMatch() || byId.hasMatch()) {
        const QRegularExpressionMatch &m = byName.hasMatch() ? byName : byId;
        versionText = m.captured(0);
        version = QVersionNumber::fromString(m.captured(1));
        if (byName.hasMatch() && !byName.captured(2).isEmpty())
            buildStamp = byName.captured(2).toLongLong();
        else if (byId.hasMatch() && !byId.captured(2).isEmpty())
            buildStamp = byId.captured(2).toLongLong();
        else
            buildStamp = -1;
        stamped = buildStamp >= 0;
    } else {
        version = QVersionNumber();
        buildStamp = -1;
        versionText.clear();
    }
    // "app_22LTS.deb" gives 22; the id is not consulted.
    const QRegularExpressionMatch d = lts.match(name);
    distroRelease = d.hasMatch() ? d.captured(1).toInt() : -1;
}

AssetOrderKey assetOrderKey(const UpdateAsset &asset)
{
    return {asset.version, UpdateRules::releaseTimeKey(asset.releasedAt, asset.buildStamp)};
}

bool assetKeyGreater(const AssetOrderKey &a, const AssetOrderKey &b)
{
    // Versions compare by number, so 1.10.0 beats 1.9.9; equal keys give false both ways, as a
    // sort predicate requires.
    if (a.first != b.first)
        return a.first > b.first;
    return a.second > b.second;
}
