/*
 * Reads a day folder, then each folder directly in it, and serves lookups by path from that one
 * reading. Keys are the day's cleaned path plus the entry's name, so folder() finds nothing for
 * another spelling.
 */
#include "dayfolderlisting.h"

DayFolderListing DayFolderListing::read(const QString &day)
{
    DayFolderListing listing;
    listing.day_listing = FolderListing::read(day);
    const QString &base = listing.day_listing.path;
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    for (const FolderListing::Entry &entry : std::as_const(listing.day_listing.entries)) {
        if (!entry.dir)
            continue;
        const QString path = prefix + entry.name;
        listing.sub.insert(path, FolderListing::read(path));
    }
    return listing;
}

const FolderListing *DayFolderListing::folder(const QString &clean_path) const
{
    if (clean_path == day_listing.path)
        return &day_listing;
    const auto it = sub.constFind(clean_path);
    // The pointer leads into this object and is valid only while it lives unchanged.
    return it == sub.constEnd() ? nullptr : &*it;
}

void DayFolderListing::retime_after_own_write(qint64 time_before_write)
{
    if (!day_listing.exists || time_before_write != day_listing.mtime)
        return;
    const qint64 now = FolderListing::own_time(day_listing.path);
    // A failed reading gives -1 and keeps the listed time.
    if (now >= 0)
        day_listing.mtime = now;
}
