/*
 * Reads one folder into a sorted list of its visible entries, with as few system calls as the
 * entry types allow. The folder is opened once, and its time, its entries and their stats all go
 * through that descriptor, so they belong to the same folder even if its path is renamed
 * meanwhile. The final sort is what the binary search in find() relies on.
 */
#include "folderlisting.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What access(R_OK) answers for a file, from the modes its stat gave: the
// owner's, group's or others' read bit for the process's real ids, as the
// kernel takes them (root reads everything). Access lists are not looked at.
bool readable_by_us(const struct stat &st)
{
    // The process's ids are fetched once, at the first call, and kept; a later change of user or
    // groups is not noticed.
    struct Ids
    {
        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        std::vector<gid_t> groups;
        Ids()
        {
            const int n = ::getgroups(0, nullptr);
            if (n > 0) {
                groups.resize(size_t(n));
                groups.resize(size_t(qMax(0, ::getgroups(n, groups.data()))));
            }
        }
    };
    static const Ids ids;
    if (ids.uid == 0)
        return true;
    // The first class that fits decides alone: a file of ours with mode 0044 is unreadable to us
    // although others may read it.
    if (st.st_uid == ids.uid)
        return st.st_mode & S_IRUSR;
    if (st.st_gid == ids.gid || std::find(ids.groups.cbegin(), ids.groups.cend(), st.st_gid) != ids.groups.cend())
        return st.st_mode & S_IRGRP;
    return st.st_mode & S_IROTH;
}

} // namespace

FolderListing FolderListing::read(const QString &path)
{
    FolderListing listing;
    listing.path = QDir::cleanPath(path);
    const int fd = ::open(QFile::encodeName(listing.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    struct stat self;
    // Taken before the entries, so a change made during the reading leaves a newer time on the
    // folder than the listed one, to the second.
    if (::fstat(fd, &self) == 0)
        listing.mtime = qint64(self.st_mtime);
    listing.exists = true;
    // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return listing;
    }
    while (const dirent *found = ::readdir(dir)) {
        if (found->d_name[0] == '.')
            continue;  // hidden, "." and ".."
        Entry entry;
        // File systems that give no type report DT_UNKNOWN, and such folders go through the stat
        // below instead.
        if (found->d_type == DT_DIR) {
            // A folder's time and size belong to its own listing: no stat.
            entry.name = QFile::decodeName(found->d_name);
            entry.dir = true;
            entry.readable = ::faccessat(fd, found->d_name, R_OK | X_OK, 0) == 0;
            listing.entries.append(std::move(entry));
            continue;
        }
        struct stat st;
        // The entry may have vanished since readdir named it; it is then left out.
        if (::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entry.name = QFile::decodeName(found->d_name);
        if (S_ISLNK(st.st_mode)) {
            entry.link = true;
            // The second stat follows the link. When it fails the link dangles or its target
            // cannot be reached, and the entry stays with neither file nor dir set.
            if (::fstatat(fd, found->d_name, &st, 0) != 0) {
                listing.entries.append(std::move(entry));
                continue;
            }
        }
        entry.mtime = qint64(st.st_mtime);
        entry.size = qint64(st.st_size);
        entry.file = S_ISREG(st.st_mode);
        entry.dir = S_ISDIR(st.st_mode);
        // A file's readability comes with its stat; a folder's is asked, once.
        if (!entry.link && entry.file)
            entry.readable = readable_by_us(st);
        else if (!entry.link && entry.dir)
            entry.readable = ::faccessat(fd, found->d_name, R_OK | X_OK, 0) == 0;
        listing.entries.append(std::move(entry));
    }
    ::closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return listing;
}

qint64 FolderListing::own_time(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtime);
}

const FolderListing::Entry *FolderListing::find(QStringView name) const
{
    // Needs entries in the order read() left them; the comparison is exact, case included.
    const auto it = std::lower_bound(entries.cbegin(), entries.cend(), name,
                                     [](const Entry &e, QStringView n) { return QStringView(e.name) < n; });
    return it != entries.cend() && it->name == name ? &*it : nullptr;
}
