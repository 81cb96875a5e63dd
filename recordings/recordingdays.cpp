/*
 * Lists the days of a root and the recordings and camera files of a day, from folder listings
 * taken once per call. Names are chosen by the layout rules or by suffix, and paths are built from
 * the listing's own cleaned path. That matters for the day's folders, which are looked up by the
 * same path they were stored under. Folders that cannot be opened simply add nothing.
 */
#include "recordingdays.h"

#include "dayfolderlisting.h"
#include "recordinglayout.h"

#include <algorithm>

namespace {

QString child(const QString &folder, const QString &name)
{
    // A root of "/" already ends with a slash; a second one would make a path that matches no
    // stored key.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool ends_with_one(const QString &name, const QStringList &suffixes)
{
    // An empty list of suffixes matches no name.
    return std::any_of(suffixes.cbegin(), suffixes.cend(),
                       [&](const QString &s) { return name.endsWith(s, Qt::CaseInsensitive); });
}

// Entries in name order ignoring case, as QDir::IgnoreCase gives them.
QList<const FolderListing::Entry *> ignoring_case(const FolderListing &folder)
{
    // Holds pointers into the folder's entries, so the folder must outlive the list and stay
    // unchanged.
    QList<const FolderListing::Entry *> out;
    out.reserve(folder.entries.size());
    for (const FolderListing::Entry &entry : folder.entries)
        out.append(&entry);
    // Stable, so names that differ only in case keep their character order: "A" stays before "a".
    std::stable_sort(out.begin(), out.end(), [](const FolderListing::Entry *a, const FolderListing::Entry *b) {
        return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

} // namespace

QList<QFileInfo> RecordingDays::days(const QString &root)
{
    QList<QFileInfo> out;
    const FolderListing folder = FolderListing::read(QFileInfo(root).absoluteFilePath());
    // Day names are digits and dashes: character order is date order.
    for (const FolderListing::Entry &entry : folder.entries) {
        // A link to a folder has dir set too, which is why links are tested apart below.
        if (!entry.dir || !RecordingLayout::is_day_name(entry.name))
            continue;
        const QString path = child(folder.path, entry.name);
        // A link that leads out of the root names no day of it.
        if (entry.link && !RecordingLayout::is_inside(path, folder.path))
            continue;
        out.append(QFileInfo(path));
    }
    return out;
}

QList<QFileInfo> RecordingDays::recordings(const QString &day, const QStringList &suffixes)
{
    QList<QFileInfo> out;
    const DayFolderListing listing = DayFolderListing::read(QFileInfo(day).absoluteFilePath());
    for (const FolderListing::Entry &entry : listing.day().entries) {
        // Time names are six digits, so the listing's character order is also the order of the
        // times.
        if (!entry.dir || !RecordingLayout::is_time_name(entry.name))
            continue;
        const FolderListing *time = listing.folder(child(listing.day().path, entry.name));
        if (!time)
            continue;
        for (const FolderListing::Entry &file : time->entries) {
            // A link to a regular file counts as a file here; a dangling one does not.
            if (file.file && ends_with_one(file.name, suffixes))
                out.append(QFileInfo(child(time->path, file.name)));
        }
    }
    return out;
}

QList<QFileInfo> RecordingDays::camera_files(const QString &day)
{
    // The temporary listing lives until the call returns, and the result holds paths of its own,
    // so nothing points back into it.
    return camera_files(DayFolderListing::read(QFileInfo(day).absoluteFilePath()));
}

QList<QFileInfo> RecordingDays::camera_files(const DayFolderListing &listing)
{
    QList<QFileInfo> out;
    for (const FolderListing::Entry *entry : ignoring_case(listing.day())) {
        if (!entry->dir)
            continue;
        const FolderListing *folder = listing.folder(child(listing.day().path, entry->name));
        if (!folder)
            continue;
        for (const FolderListing::Entry *file : ignoring_case(*folder)) {
            // A folder with this suffix is listed as well; only entries that are neither, such as
            // dangling links, are dropped.
            if ((file->file || file->dir) && file->name.endsWith(QLatin1String(".wznfo"), Qt::CaseInsensitive))
                out.append(QFileInfo(child(folder->path, file->name)));
        }
    }
    return out;
}
