/*
 * Turns the map of hashed directories into the cache file's bytes and back. Encoding streams each
 * entry in the map's iteration order, which is not fixed. Decoding reads lengths by hand and
 * checks them before allocating, gathers entries in a local map and hands them over at the end.
 */
#include "snapshotcachecodec.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>

namespace {

// The smallest entry: null path, 32-byte digest, mtime and two counts.
constexpr qint64 kSmallestEntry = 4 + (4 + 32) + 8 + 4 + 4;
// Magic, version and count, four bytes each.
constexpr qint64 kHeader = 12;

} // namespace

QByteArray SnapshotCacheCodec::encode(const QHash<QString, SnapshotEntry> &entries)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(Magic) << qint32(Version) << qint32(entries.size());
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        out << it.key() << it->digest << qint64(it->mtime) << qint32(it->fileCount) << qint32(it->dirCount);
    return bytes;
}

SnapshotCacheCodec::Result SnapshotCacheCodec::decode(const QByteArray &bytes, QHash<QString, SnapshotEntry> *entries)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 magic = 0;
    qint32 version = 0;
    qint32 count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version)
        return Result::BadHeader;
    // A negative count becomes a huge unsigned one and fails the size test below. The smallest
    // entry takes 56 bytes, so a 124-byte file has room for (124 - 12) / 56 = 2 entries, and a
    // count of 3 is refused before anything is reserved.
    const quint32 n = quint32(count);
    if (qint64(n) > (bytes.size() - kHeader) / kSmallestEntry)
        return Result::Corrupt;

    QHash<QString, SnapshotEntry> read;
    read.reserve(qsizetype(n));
    for (quint32 i = 0; i < n; ++i) {
        quint32 path_bytes = 0;
        in >> path_bytes;
        QString path;
        // This length is how a Qt stream writes a null string; the path then stays null.
        if (path_bytes != 0xFFFFFFFFu) {
            if (path_bytes > MaxPathBytes || path_bytes % 2 != 0)
                return Result::Corrupt;
            QByteArray raw(qsizetype(path_bytes), Qt::Uninitialized);
            if (in.readRawData(raw.data(), int(path_bytes)) != int(path_bytes))
                return Result::Corrupt;
            path.resize(qsizetype(path_bytes / 2));
            // Text is stored as big-endian UTF-16: the bytes 00 41 give 0x0041, "A".
            for (quint32 c = 0; c < path_bytes / 2; ++c)
                path[qsizetype(c)] = QChar(char16_t((quint8(raw.at(2 * c)) << 8) | quint8(raw.at(2 * c + 1))));
        }
        quint32 digest_bytes = 0;
        in >> digest_bytes;
        if (digest_bytes != 32)
            return Result::Corrupt;
        SnapshotEntry entry;
        entry.digest.resize(32);
        if (in.readRawData(entry.digest.data(), 32) != 32)
            return Result::Corrupt;
        in >> entry.mtime >> entry.fileCount >> entry.dirCount;
        if (in.status() != QDataStream::Ok)
            return Result::Corrupt;
        // Spellings such as "a//b" and "a/b" share one key, and the later entry wins.
        read.insert(QDir::cleanPath(path), entry);
    }
    for (auto it = read.constBegin(); it != read.constEnd(); ++it)
        entries->insert(it.key(), it.value());
    return Result::Ok;
}
