#pragma once

#include <QString>

struct archive;
struct archive_entry;

// What one extraction lets through of an archive's entries, decided from the
// entry headers before a byte is written: regular files only, each under the
// destination root, outside the staging folder and with no symbolic link on
// the way; and the bytes that the entries declare (a sparse one by the size it
// unpacks to) or that their blocks reach, all entries together, under the
// ceiling. No file is written here.
class ArchiveEntryFilter
{
public:
    enum class Verdict { Write, NotRegular, Outside, TooBig };

    // root: the clean absolute destination; staging: its staging folder.
    ArchiveEntryFilter(const QString &root, const QString &staging, qint64 ceiling);

    // A reader that takes every format and filter libarchive knows.
    static struct archive *new_reader();

    // The entry's fate; with Write, *target is where it goes and the size it
    // declares is counted.
    Verdict check(struct archive_entry *entry, QString *target);
    // The size the last written entry declared.
    qint64 declared() const { return m_declared; }
    // A block of that entry ends at end: false once the bytes pass the ceiling.
    bool add_block(qint64 end);

    qint64 ceiling() const { return m_ceiling; }
    qint64 total() const { return m_total; }

private:
    QString m_root;
    QString m_staging;
    qint64 m_ceiling;
    qint64 m_total = 0;    // bytes the entries so far declare or wrote, whichever is more
    qint64 m_declared = 0;
    qint64 m_counted = 0;  // of the current entry
};
