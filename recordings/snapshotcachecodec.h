#pragma once

#include "snapshotentry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The bytes of a snapshot cache file: a Qt data stream of version 19,
// big-endian: "WZID", version 1, the entry count, then per entry the path
// (text), the digest (byte array), mtime (64 bits), file and folder counts.
//
// The file is outside input: the count must fit the file's size, a digest must
// be 32 bytes and a path at most 64 KiB; anything else is a corrupt cache.
class SnapshotCacheCodec
{
public:
    static constexpr quint32 Magic = 0x575A4944;  // "WZID"
    static constexpr qint32 Version = 1;
    static constexpr quint32 MaxPathBytes = 64 * 1024;

    enum class Result { Ok, BadHeader, Corrupt };

    static QByteArray encode(const QHash<QString, SnapshotEntry> &entries);
    // Entries go into *entries (replacing equal paths, whose keys are cleaned);
    // on any failure *entries holds what it held before.
    static Result decode(const QByteArray &bytes, QHash<QString, SnapshotEntry> *entries);
};
