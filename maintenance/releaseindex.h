#pragma once

#include "updateasset.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

// The update server's files: the track listing of a product (an HTML index
// or an object-store listing), a track's release index "index.json" (array or
// object form) and its major-upgrade marker "upgrade.json"; and the choice of
// the package for this platform. Pure, Qt Core only: bytes and records in,
// records out.
class ReleaseIndex
{
public:
    static QList<UpdateAsset> parseIndex(const QByteArray &body);
    static QUrl changelogUrlFromIndex(const QByteArray &body);

    // Tracks in listing order, unfiltered duplicates included.
    static QStringList parseTrackListing(const QString &body);
    // Duplicates removed (first stays), sorted by track value.
    static QStringList sortedTracks(const QStringList &tracks);
    static QString chooseTrack(const QStringList &sorted, const QString &own);
    // The listed, newer track the marker names, else empty.
    static QString readUpgradeMarker(const QByteArray &body, const QStringList &tracks, const QString &ownTrack);

    // The package for the platform, or an empty record (invalid url).
    // lts: this build's distribution release; packetType: the command line's.
    static UpdateAsset chooseAsset(const QList<UpdateAsset> &list, const QRegularExpression &filter, int lts,
                                   const QString &packetType);
    // The first asset with the greatest order key; an empty record for none.
    static UpdateAsset newest(const QList<UpdateAsset> &list);
};
