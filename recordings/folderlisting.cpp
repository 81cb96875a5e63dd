#include "folderlisting.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderListing FolderListing::read(const QString &path)
{
    FolderListing listing;
    listing.path = QDir::cleanPath(path);
    const int fd = ::open(QFile::encodeName(listing.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    struct stat self;
    if (::fstat(fd, &self) == 0)
        listing.mtime = qint64(self.st_mtime);
    listing.exists = true;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return listing;
    }
    while (const dirent *found = ::readdir(dir)) {
        if (found->d_name[0] == '.')
            continue;  // hidden, "." and ".."
        Entry entry;
        if (found->d_type == DT_DIR) {
            // A folder's time and size belong to its own listing: no stat.
            entry.name = QFile::decodeName(found->d_name);
            entry.dir = true;
            entry.readable = ::faccessat(fd, found->d_name, R_OK | X_OK, 0) == 0;
            listing.entries.append(std::move(entry));
            continue;
        }
        struct stat st;
        if (::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entry.name = QFile::decodeName(found->d_name);
        if (S_ISLNK(st.st_mode)) {
            entry.link = true;
            if (::fstatat(fd, found->d_name, &st, 0) != 0) {
                listing.entries.append(std::move(entry));
                continue;
            }
        }
        entry.mtime = qint64(st.st_mtime);
        entry.size = qint64(st.st_size);
        entry.file = S_ISREG(st.st_mode);
        entry.dir = S_ISDIR(st.st_mode);
        if (!entry.link && (entry.file || entry.dir))
            entry.readable = ::faccessat(fd, found->d_name, entry.dir ? R_OK | X_OK : R_OK, 0) == 0;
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
    const auto it = std::lower_bound(entries.cbegin(), entries.cend(), name,
                                     [](const Entry &e, QStringView n) { return QStringView(e.name) < n; });
    return it != entries.cend() && it->name == name ? &*it : nullptr;
}
