// Arbitrary update-server files: the index reader, the changelog address,
// the track listing and the marker never fail, and the package choice only
// returns a package of this platform.
#include "releaseindex.h"
#include "updaterules.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QList<UpdateAsset> assets = ReleaseIndex::parseIndex(bytes);
    ReleaseIndex::changelogUrlFromIndex(bytes);
    for (const QString &type : {QString(), QStringLiteral("deb"), QStringLiteral("rpm")}) {
        const UpdateAsset chosen = ReleaseIndex::chooseAsset(assets, QRegularExpression(), 22, type);
        if (chosen.url.isValid() && chosen.arch.compare(UpdateRules::platformTag(), Qt::CaseInsensitive) != 0)
            __builtin_trap();
    }
    ReleaseIndex::newest(assets);
    const QString text = QString::fromUtf8(bytes);
    const QStringList tracks = ReleaseIndex::sortedTracks(ReleaseIndex::parseTrackListing(text));
    for (const QString &t : tracks) {
        if (!UpdateRules::isTrackText(t))
            __builtin_trap();
    }
    const QString target = ReleaseIndex::readUpgradeMarker(bytes, tracks, QStringLiteral("3.5"));
    if (!target.isEmpty() && !tracks.contains(target))
        __builtin_trap();
    UpdateRules::versionFromText(text);
    UpdateRules::buildStampFromText(text);
    UpdateRules::stageSuffix(text, UpdateRules::buildStampFromText(text));
    return 0;
}
