#pragma once

#include "folderlisting.h"

#include <QHash>
#include <QString>

// A recordings day read once: the day folder and each of its folders (time
// folders, links to folders included), one listing each. The day index, the
// day's fingerprint and its camera files all work from it.
class DayFolderListing
{
public:
    static DayFolderListing read(const QString &day);

    const FolderListing &day() const { return day_listing; }
    // The listing of the day folder or of one of its folders, by clean path;
    // null for any other folder.
    const FolderListing *folder(const QString &clean_path) const;

    // The day folder's own time read again, after a write of ours in it
    // (index.wznfo) that none of the day's users counts. Only when the time
    // read just before that write was still the listed one: anything else
    // that moved the folder stays seen.
    void retime_after_own_write(qint64 time_before_write);

private:
    FolderListing day_listing;
    QHash<QString, FolderListing> sub;
};
