/*
 * Works out which mount folders exist and offers their subfolders as sidebar entries, or has a
 * watcher follow them. All of it goes through one process-wide list of roots, which replaces the
 * built-in ones while it is not empty.
 */
#include "mediaroots.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {
QStringList &injected_roots()
{
    static QStringList roots;
    return roots;
}
}

void MediaRoots::setRoots(const QStringList &roots)
{
    injected_roots() = roots;
}

QStringList MediaRoots::roots()
{
    if (!injected_roots().isEmpty())
        return injected_roots();
    const QString user = qEnvironmentVariable("USER");
    return {QStringLiteral("/run/media/") + user, QStringLiteral("/media/") + user, QStringLiteral("/media"),
            QStringLiteral("/mnt")};
}

QStringList MediaRoots::existingRoots()
{
    QStringList existing;
    for (const QString &root : roots()) {
        if (QFileInfo::exists(root))
            existing.append(root);
    }
    return existing;
}

QList<QUrl> MediaRoots::sidebarUrls()
{
    QList<QUrl> urls{QUrl::fromLocalFile(QDir::cleanPath(QDir::homePath()))};
    for (const QString &root : existingRoots()) {
        const QFileInfoList entries =
            QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &entry : entries) {
            if (entry.fileName().startsWith(QLatin1Char('.')) || !entry.exists())
                continue;
            // Paths are cleaned before comparison so that one folder has one URL. A home folder
            // such as "/mnt/ann" keeps its first place and is not listed again.
            const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(entry.absoluteFilePath()));
            if (!urls.contains(url))
                urls.append(url);
        }
    }
    return urls;
}

// Only the roots themselves are watched, so a root created later is missed until this runs again.
// The emptiness checks avoid handing the watcher empty lists, which it warns about.
void MediaRoots::watch(QFileSystemWatcher *watcher)
{
    if (!watcher->directories().isEmpty())
        watcher->removePaths(watcher->directories());
    if (!watcher->files().isEmpty())
        watcher->removePaths(watcher->files());
    const QStringList existing = existingRoots();
    if (!existing.isEmpty())
        watcher->addPaths(existing);
}
