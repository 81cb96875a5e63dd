#pragma once

#include <QByteArray>
#include <QtGlobal>

// One hashed directory: its digest and the stamp that says whether the digest
// still holds (its own modification time and its kept entry counts).
struct SnapshotEntry
{
    QByteArray digest;   // raw SHA-256, 32 bytes
    qint64 mtime = 0;    // seconds since the epoch
    qint32 fileCount = 0;
    qint32 dirCount = 0;

    bool same_stamp(qint64 m, qint32 files, qint32 dirs) const
    {
        return mtime == m && fileCount == files && dirCount == dirs;
    }
};
