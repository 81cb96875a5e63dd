#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One reading of a folder: its own modification time and every entry that is
// not hidden (no name beginning with "."), by name in character code order.
// A symbolic link is listed with what its target is; a dangling one is
// neither a file nor a folder.
class FolderListing
{
public:
    struct Entry
    {
        QString name;
        qint64 mtime = 0;        // whole seconds; the target's for a link; 0 for a folder
        qint64 size = 0;         // the target's for a link; 0 for a folder
        bool link = false;
        bool file = false;       // a regular file, or a link to one
        bool dir = false;        // a folder, or a link to one
        bool readable = false;   // not a link, and readable (a folder: searchable too)
    };

    static FolderListing read(const QString &path);
    // The folder's own modification time, or -1 when it cannot be read.
    static qint64 own_time(const QString &path);

    const Entry *find(QStringView name) const;

    QString path;               // as given to read, cleaned
    bool exists = false;        // the folder could be opened
    qint64 mtime = 0;           // read before the entries
    QList<Entry> entries;
};
