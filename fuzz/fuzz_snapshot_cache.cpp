// Arbitrary bytes as a snapshot cache file: the reader must refuse or accept
// without reading past the input or allocating more than it holds, every
// accepted digest is 32 bytes, and what it accepts reads back the same once
// written again.
#include "snapshotcachecodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QHash<QString, SnapshotEntry> entries;
    if (SnapshotCacheCodec::decode(bytes, &entries) != SnapshotCacheCodec::Result::Ok)
        return 0;
    for (const SnapshotEntry &e : std::as_const(entries)) {
        if (e.digest.size() != 32)
            __builtin_trap();
    }
    QHash<QString, SnapshotEntry> again;
    if (SnapshotCacheCodec::decode(SnapshotCacheCodec::encode(entries), &again) != SnapshotCacheCodec::Result::Ok
        || again.size() != entries.size())
        __builtin_trap();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const SnapshotEntry other = again.value(it.key());
        if (other.digest != it->digest || other.mtime != it->mtime || other.fileCount != it->fileCount
            || other.dirCount != it->dirCount)
            __builtin_trap();
    }
    return 0;
}
