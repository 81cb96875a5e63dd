/*
 * Reduces a directory tree to one SHA-256 built from names, times and sizes, and keeps each
 * folder's digest so that unchanged subtrees need no new hashing. twoPhase and snapshot are the
 * ways in: each turns its path into a clean absolute root, lets bind attach the cache to that
 * root, runs hashDirectory and saves the cache if it became dirty. Cache keys are clean absolute
 * folder paths, so lookups depend on the same cleaning. The cancel flag is polled between steps,
 * and an empty digest then means "cancelled" and must not be stored or hashed.
 */
#include "wzdirectorysnapshot.h"

#include "logger.h"
#include "dayfolderlisting.h"
#include "filebytes.h"
#include "snapshotcachecodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Expects path to be the root or to lie below it; nothing checks this. With root "/data",
// "/data/a/b" loses 6 characters and gives "a/b"; with root "/", "/a" loses only 1 and gives "a".
QString relative_to(const QString &root, const QString &path)
{
    if (path == root)
        return QString();
    return path.mid(root.size() + (root.endsWith(QLatin1Char('/')) ? 0 : 1));
}

// For the file system root a plain join would give "//a", and relative_to would then return "/a"
// instead of "a".
QString child_of(const QString &dir, const QString &name)
{
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

} // namespace

bool WZDirectorySnapshot::isIgnoredDir(const QString &name) const
{
    static const QStringList builtin{QStringLiteral("."),    QStringLiteral(".."),    QStringLiteral(".git"),
                                     QStringLiteral(".svn"), QStringLiteral(".locks"), QStringLiteral(".wzindex")};
    // Built-in names match in exact case, configured ones in any case. The cache itself lives in
    // .wzindex, so counting that folder would make a saved cache alter the tree it describes.
    if (builtin.contains(name))
        return true;
    return ignoredDirNames.contains(name, Qt::CaseInsensitive);
}

bool WZDirectorySnapshot::isIgnoredFile(const QString &name) const
{
    if (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".wznfo"), Qt::CaseInsensitive))
        return true;
    // Only the part after the last dot is looked up, in lower case: "clip.tar.GZ" is sought as
    // "gz". An entry set with a leading dot therefore never matches, nor does a name without a
    // dot.
    if (!ignoredExtensions.isEmpty() && name.contains(QLatin1Char('.')))
        return ignoredExtensions.contains(name.section(QLatin1Char('.'), -1).toLower());
    return false;
}

void WZDirectorySnapshot::setIgnoredExtensions(const QStringList &extensions)
{
    // Replaces the former list. The entries are lowered because isIgnoredFile lowers the name's
    // ending before an exact comparison.
    ignoredExtensions.clear();
    for (const QString &e : extensions)
        ignoredExtensions.append(e.toLower());
}

void WZDirectorySnapshot::clear()
{
    // The root and cache path stay bound, so a later prepareCache for the same root keeps this
    // empty cache and does not read the file again.
    cache.clear();
    dirty = false;
}

void WZDirectorySnapshot::progress(const QString &dir, int done, int total) const
{
    if (progressCallback)
        progressCallback(dir, done, total);
}

// Regular files and folders, no links, no hidden or unreadable entries, each
// list by name in character code order; the filters applied. A folder of the
// day listing given is not read again.
WZDirectorySnapshot::Listing WZDirectorySnapshot::list(const QString &directory) const
{
    const FolderListing *shared = sharedListing ? sharedListing->folder(directory) : nullptr;
    // Must live as long as the reference below, which points to it when the shared listing does
    // not know the folder.
    const FolderListing read = shared ? FolderListing() : FolderListing::read(directory);
    const FolderListing &folder = shared ? *shared : read;
    Listing listing;
    listing.mtime = folder.mtime;
    listing.exists = folder.exists;
    for (const FolderListing::Entry &entry : folder.entries) {
        // Links go first, before the type is looked at, so a link to a folder cannot lead the
        // recursion out of the tree or into a cycle.
        if (entry.link || !entry.readable)
            continue;
        if (entry.file && !isIgnoredFile(entry.name))
            listing.files.append({entry.name, entry.mtime, entry.size});
        else if (entry.dir && !isIgnoredDir(entry.name))
            listing.dirs.append(entry.name);
    }
    return listing;
}

// Works depth first: a folder's digest takes in its files, then the digest of each sub-folder, so
// a change deep down alters every digest above it. The root serves only to shorten paths, so the
// same tree under another root gives the same result.
QByteArray WZDirectorySnapshot::hashDirectory(const QString &root, const QString &directory, bool trustCache)
{
    if (cancelled())
        return QByteArray();
    const QString dir = QDir::cleanPath(directory);
    const Listing listing = list(dir);
    const qint32 file_count = qint32(listing.files.size());
    const qint32 dir_count = qint32(listing.dirs.size());
    const int total = file_count + dir_count;
    progress(dir, 0, total);

    if (trustCache) {
        const auto it = cache.constFind(dir);
        // A match answers for the whole subtree without opening any sub-folder. That holds only if
        // deeper changes were dealt with before, which is what phase one of twoPhase does.
        if (it != cache.constEnd() && it->same_stamp(listing.mtime, file_count, dir_count)) {
            progress(dir, total, total);
            return it->digest;
        }
    }

    QCryptographicHash hash(QCryptographicHash::Sha256);
    int n = 0;
    // Each file's relative path is the folder's and its name: the folder's part
    // is made once, and one buffer takes every file's bytes.
    const QString relative_dir = relative_to(root, dir);
    QByteArray record = relative_dir.toUtf8();
    if (!relative_dir.isEmpty())
        record += '/';
    const qsizetype prefix = record.size();
    for (const Listing::File &file : listing.files) {
        record.truncate(prefix);
        record += file.name.toUtf8();
        // The zero byte ends the name, which cannot contain one, so name and numbers cannot run
        // into each other.
        record += '\0';
        char numbers[16];
        for (int i = 0; i < 8; ++i) {
            // Fixed width, highest byte first, so the digest does not depend on the machine's byte
            // order. A size of 258 ends in the bytes 1 and 2.
            numbers[i] = char(quint64(file.mtime) >> (56 - 8 * i));
            numbers[8 + i] = char(quint64(file.size) >> (56 - 8 * i));
        }
        record.append(numbers, 16);
        hash.addData(record);
        progress(dir, ++n, total);
        if (cancelled())
            return QByteArray();
    }
    for (const QString &name : listing.dirs) {
        if (cancelled())
            return QByteArray();
        const QString sub = child_of(dir, name);
        const QByteArray digest = hashDirectory(root, sub, trustCache);
        // A cancelled child returns an empty digest; without this check it would be hashed here
        // and a false result cached for this folder.
        if (cancelled())
            return QByteArray();
        hash.addData(relative_to(root, sub).toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(digest);
        hash.addData(QByteArrayView("\0", 1));
        progress(dir, ++n, total);
    }
    const QByteArray result = hash.result();
    // Reached only when the whole subtree was hashed. The stamp is the one read before hashing, so
    // a folder whose time moves meanwhile fails the next comparison.
    cache.insert(dir, SnapshotEntry{result, listing.mtime, file_count, dir_count});
    dirty = true;
    return result;
}

// Looks at one folder without descending and leaves the cache as it is. A folder with no entry
// counts as moved.
void WZDirectorySnapshot::quickCheck(const QString &directory, QStringList *changed)
{
    if (cancelled())
        return;
    const QString dir = QDir::cleanPath(directory);
    const Listing listing = list(dir);
    const qint32 file_count = qint32(listing.files.size());
    const qint32 dir_count = qint32(listing.dirs.size());
    const int total = file_count + dir_count;
    const auto it = cache.constFind(dir);
    const bool moved = it == cache.constEnd() || !it->same_stamp(listing.mtime, file_count, dir_count);
    progress(dir, total, total);
    if (moved && changed)
        changed->append(dir);
}

QString WZDirectorySnapshot::cacheFilePath(const QString &root)
{
    const QString folder = QDir::cleanPath(root) + QStringLiteral("/.wzindex");
    // Asking for the path creates the folder. That can move the root's own time, and bind does it
    // before the root is hashed.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/wzindex_cache.v1.bin");
}

bool WZDirectorySnapshot::prepareCache(const QString &root)
{
    const QString clean = QDir::cleanPath(root);
    // After a run without a cache file the root may be the same while the path is empty; the file
    // must then still be loaded.
    if (clean == rootPath && !cachePath.isEmpty())
        return true;
    cache.clear();
    dirty = false;
    rootPath = clean;
    cachePath = cacheFilePath(clean);
    return loadCache();
}

bool WZDirectorySnapshot::loadCache()
{
    QFile file(cachePath);
    // No file yet is a normal first run, not a failure.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: loadCache :: open failed: ") + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    switch (SnapshotCacheCodec::decode(bytes, &cache)) {
    case SnapshotCacheCodec::Result::Ok:
        return true;
    case SnapshotCacheCodec::Result::BadHeader:
        logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: loadCache :: invalid header/version"));
        break;
    case SnapshotCacheCodec::Result::Corrupt:
        logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: loadCache :: truncated/corrupt"));
        break;
    }
    // Drops whatever a rejected file left behind, so the digests are simply made again.
    cache.clear();
    return false;
}

// Does not touch dirty: the callers clear it on success only, so after a failed write the next
// cached call for the same root tries again.
bool WZDirectorySnapshot::saveCache()
{
    // Read back through its checks: a rename without a flush to the disk will do.
    QString error;
    switch (replace_file(cachePath, SnapshotCacheCodec::encode(cache), &error)) {
    case ReplaceResult::Replaced:
        return true;
    case ReplaceResult::OpenFailed:
        logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: saveCache :: open failed: ") + error);
        break;
    case ReplaceResult::WriteFailed:
        logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: saveCache :: write error"));
        break;
    case ReplaceResult::RenameFailed:
        logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: saveCache :: commit failed: ") + error);
        break;
    }
    return false;
}

bool WZDirectorySnapshot::bind(const QString &root, bool useCache, const char *step)
{
    if (useCache) {
        if (!prepareCache(root))
            logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: %1 :: cache load failed (will rebuild)")
                        .arg(QLatin1String(step)));
    } else if (root != rootPath) {
        // Digests of another root must not mix in. The empty path makes a later call with useCache
        // load the file.
        cache.clear();
        dirty = false;
        rootPath = root;
        cachePath.clear();
    }
    return !cancelled();
}

QString WZDirectorySnapshot::twoPhase(const QString &path, QStringList *deepVerified, bool useCache)
{
    if (!QFileInfo(path).isDir()) {
        logLine(QStringLiteral("[WARNING] WZDirectorySnapshot :: twoPhase :: Directory does not exist: ") + path);
        return QString();
    }
    // One absolute, cleaned spelling, so "day/" and "./day" find the same cache entries.
    const QString root = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!bind(root, useCache, "twoPhase"))
        return QString();

    // Phase one: the stamp of every folder known for this root.
    QStringList changed;
    if (!cache.contains(root)) {
        // Without an entry the root is reported as moved, so the whole tree is hashed from disk.
        quickCheck(root, &changed);
    } else {
        // The closing slash keeps "/rec/day10" out when the root is "/rec/day1".
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        QStringList known;
        for (auto it = cache.constBegin(); it != cache.constEnd(); ++it) {
            if (it.key() == root || it.key().startsWith(prefix))
                known.append(it.key());
        }
        // A parent sorts before everything below it, and the search for tops relies on meeting it
        // first.
        std::sort(known.begin(), known.end());
        for (const QString &dir : std::as_const(known)) {
            if (cancelled())
                return QString();
            // A folder that is gone moved its parent's stamp already.
            const FolderListing *listed = sharedListing ? sharedListing->folder(dir) : nullptr;
            if (listed ? !listed->exists : !QFileInfo(dir).isDir())
                continue;
            quickCheck(dir, &changed);
        }
        // Only the top of each moved subtree is walked again.
        QStringList tops;
        // If "/r/a", "/r/a/x" and "/r/b" moved, the tops are "/r/a" and "/r/b": walking "/r/a"
        // covers "/r/a/x".
        for (const QString &dir : std::as_const(changed)) {
            const bool inside = std::any_of(tops.cbegin(), tops.cend(), [&](const QString &top) {
                return dir.startsWith(top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/'));
            });
            if (!inside)
                tops.append(dir);
        }
        changed = tops;
    }
    if (cancelled())
        return QString();

    QStringList rehashed = changed;
    for (const QString &dir : std::as_const(changed)) {
        if (cancelled())
            return QString();
        hashDirectory(root, dir, false);
        if (cancelled())
            return QString();
        // Every folder above holds the old digest: drop it, phase two redoes it.
        QString up = dir;
        // A change in "/r/a/x" need not move the stamps of "/r/a" or "/r", so phase two would
        // return their old digests if these entries stayed. Tops never nest, so no digest just
        // made is dropped here.
        while (up != root && up.startsWith(root)) {
            up = QFileInfo(up).path();
            cache.remove(up);
            if (!rehashed.contains(up))
                rehashed.append(up);
        }
    }
    if (deepVerified)
        *deepVerified = rehashed;
    if (cancelled())
        return QString();

    // Folders dropped above are hashed again and the others answer from the cache. If nothing
    // moved, the root's entry answers at once.
    const QByteArray digest = hashDirectory(root, root, true);
    if (cancelled())
        return QString();
    // Nothing hashed means nothing dirty, so an unchanged tree leaves the cache file unwritten.
    if (useCache && dirty) {
        if (saveCache())
            dirty = false;
        else
            logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: twoPhase :: cache save failed"));
    }
    return QString::fromLatin1(digest.toHex());
}

// With trustCache a matching root stamp ends the work before deeper folders are looked at; without
// it every folder is read again and its entry renewed.
QString WZDirectorySnapshot::snapshot(const QString &path, bool trustCache, bool useCache)
{
    if (!QFileInfo(path).isDir()) {
        logLine(QStringLiteral("[WARNING] WZDirectorySnapshot :: snapshot :: Directory does not exist: ") + path);
        return QString();
    }
    const QString root = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!bind(root, useCache, "snapshot"))
        return QString();
    const QByteArray digest = hashDirectory(root, root, trustCache);
    if (cancelled())
        return QString();
    if (useCache && dirty) {
        if (saveCache())
            dirty = false;
        else
            logLine(QStringLiteral("[WARN] WZDirectorySnapshot :: snapshot :: cache save failed"));
    }
    return QString::fromLatin1(digest.toHex());
}
