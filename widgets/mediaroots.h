#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class QFileSystemWatcher;

// The folders removable media are mounted under, for the sidebars of the
// folder choosers: "/run/media/$USER", "/media/$USER", "/media" and "/mnt".
// Tests point them at a temporary folder with setRoots.
class MediaRoots
{
public:
    // Replaces the roots (empty: the system's own).
    static void setRoots(const QStringList &roots);
    static QStringList roots();
    // The roots that exist now.
    static QStringList existingRoots();
    // The home folder, then every folder under an existing root whose name does
    // not begin with "."; cleaned, absolute, each once.
    static QList<QUrl> sidebarUrls();
    // Makes watcher watch the existing roots alone.
    static void watch(QFileSystemWatcher *watcher);
};
