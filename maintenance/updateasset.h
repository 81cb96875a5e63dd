#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <utility>

class QJsonObject;
class QJsonValue;

// One installable package, read from a release index of the update server or
// from a recorder's application list.
struct UpdateAsset
{
    QString name;
    QUrl url;
    qint64 size = 0;
    QString arch;        // platform tag, e.g. "linux/64"
    QString sha256;      // the digest the download verifies
    QString id;
    QString idSha256;
    QString versionText;
    QVersionNumber version;
    qint64 buildStamp = -1;
    int distroRelease = -1;  // two-digit Ubuntu release, -1: none
    QString packageType;     // lower-case suffix of the file name
    bool stamped = false;
    QDateTime releasedAt;

    // Version fields from the release's version text (distroRelease unchanged).
    void applyVersionText(const QString &text);
    // Version fields from the package's name, else its id; distroRelease from the name.
    void deriveVersionFromName();

    // An entry of a release index or an application list: name, url, size,
    // arch, sha256, id and id_sha256 (the other fields stay as they are).
    static UpdateAsset fromJsonEntry(const QJsonObject &o);
    // The key's text; empty when it is missing or not a text.
    static QString jsonText(const QJsonObject &o, const char *key);
    // A number or a decimal text; 0 for anything else.
    static qint64 jsonSize(const QJsonValue &v);
    // The text as a URL read tolerantly; empty text, empty URL.
    static QUrl urlOf(const QString &text);
    // Lower-case suffix of a file name, empty without a dot.
    static QString suffixOf(const QString &fileName);
};

// (version, release time): versions first, then the later release.
using AssetOrderKey = std::pair<QVersionNumber, qint64>;
AssetOrderKey assetOrderKey(const UpdateAsset &asset);
bool assetKeyGreater(const AssetOrderKey &a, const AssetOrderKey &b);
