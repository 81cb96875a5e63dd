#pragma once

#include "snapshotentry.h"

class DayFolderListing;

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// One SHA-256 for a directory tree, from metadata only: per kept file its path
// relative to the root, its modification time and size; per kept folder its
// path and digest. Each folder's digest is cached with its stamp (own mtime,
// kept file and folder counts) in <root>/.wzindex/wzindex_cache.v1.bin.
//
// twoPhase first compares the stamp of every folder the cache holds for the
// root (one listing each, no file contents), re-hashes the subtrees whose
// stamp moved and every folder above them, then takes the rest from the
// cache. So a file added to an existing sub-folder is seen; a file changed in
// place, whose folder keeps its stamp, is not.
//
// Hidden entries, symbolic links, unreadable and special files, the folders
// .git .svn .locks .wzindex, and files ending in .json or .wznfo never count.
// One instance per call and thread; the cache file carries what is known.
class WZDirectorySnapshot
{
public:
    using ProgressCallback = std::function<void(const QString &dir, int done, int total)>;

    // The 64 lower-case hex digits, or a null text when the folder does not
    // exist or the snapshot was cancelled. deepVerified receives every folder
    // walked again from disk: the moved subtrees and the folders above them.
    QString twoPhase(const QString &path, QStringList *deepVerified, bool useCache);
    // One pass without the stamp check.
    QString snapshot(const QString &path, bool trustCache, bool useCache);

    bool loadCache();
    bool saveCache();
    bool prepareCache(const QString &root);
    static QString cacheFilePath(const QString &root);
    QByteArray hashDirectory(const QString &root, const QString &directory, bool trustCache);
    void quickCheck(const QString &directory, QStringList *changed);

    bool isIgnoredDir(const QString &name) const;
    bool isIgnoredFile(const QString &name) const;

    void clear();
    void setIgnoredDirNames(const QStringList &names) { ignoredDirNames = names; }
    void setIgnoredExtensions(const QStringList &extensions);
    void setCancelFlag(const std::atomic_bool *flag) { cancelFlag = flag; }
    void setProgressCallback(ProgressCallback callback) { progressCallback = std::move(callback); }
    // Folders of this listing are taken from it instead of read again; it
    // must outlive the calls that use it.
    void setSharedListing(const DayFolderListing *listing) { sharedListing = listing; }

    const QHash<QString, SnapshotEntry> &entries() const { return cache; }

private:
    struct Listing
    {
        struct File
        {
            QString name;
            qint64 mtime = 0;
            qint64 size = 0;
        };
        QList<File> files;
        QStringList dirs;
        qint64 mtime = 0;
        bool exists = false;
    };

    Listing list(const QString &directory) const;
    bool cancelled() const { return cancelFlag && cancelFlag->load(); }
    void progress(const QString &dir, int done, int total) const;
    bool bind(const QString &root, bool useCache, const char *step);

    QHash<QString, SnapshotEntry> cache;
    QString rootPath;
    QString cachePath;
    bool dirty = false;
    QStringList ignoredDirNames;
    QStringList ignoredExtensions;
    const std::atomic_bool *cancelFlag = nullptr;
    ProgressCallback progressCallback;
    const DayFolderListing *sharedListing = nullptr;
};
